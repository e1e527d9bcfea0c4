// The factory values of "filters" and "documentClasses", built from bundles made in private
// temporary folders, and from the test program's own main bundle as the build fills it.
#include <document/preferences/ListFactoryValues.h>

#include <platform/core/system/Bundle.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using core::Ref;

namespace factorylists {

// Also creates missing parent folders, so a test can name "deep/er/x" directly. A failed open
// leaves this helper, and the calling test goes on.
void write(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    file.close();
    // Sets the permissions outright instead of leaving them to the umask, so whether the file
    // counts as a program depends on `executable` alone.
    file.setPermissions(executable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner
                                   : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// "name:kind" for each entry ("name:-" without kind).
std::vector<std::string> summary(const core::Array &list)
{
    // A kind of 0 and a missing kind must stay apart, hence "Book:0" but "Notes:-". The order of
    // the list is kept, so comparing summaries also compares order.
    std::vector<std::string> out;
    for (const core::Id &item : list.items()) {
        const auto entry = core::cast<core::Dictionary>(item);
        const auto kind = core::cast<core::Number>(entry->objectForKey("kind"));
        out.push_back(entry->objectForKey("name")->description().toStdString() + ":" +
                      (kind ? std::to_string(kind->intValue()) : std::string("-")));
    }
    return out;
}

// Each case fills an empty folder, opens it as a bundle and compares names, kinds and order with
// the expected list. The names and kinds belong to the two fixed program names; the files'
// contents play no part.
TEST(ListFactoryValues, FiltersKeepOnlyExecutablePrograms)
{
    const struct
    {
        const char *name;
        std::function<void(const QString &)> setUp;
        std::vector<std::string> expected;
    } cases[] = {
        {"only generatePDF",
         [](const QString &b) { write(b + "/generatePDF", "#!/bin/sh\n", true); },
         {"Generate PDF and open:0"}},
        {"both, in order",
         [](const QString &b) {
             // Written in the opposite order to the expected list, so the result cannot simply
             // follow the order in which the files were made.
             write(b + "/generatePostScript", "#!/bin/sh\n", true);
             write(b + "/generatePDF", "#!/bin/sh\n", true);
         },
         {"Generate PDF and open:0", "Generate PostScript:1"}},
        {"generatePDF not executable",
         [](const QString &b) {
             write(b + "/generatePDF", "#!/bin/sh\n", false);
             write(b + "/generatePostScript", "#!/bin/sh\n", true);
         },
         {"Generate PostScript:1"}},
        {"a folder is no program",
         [](const QString &b) {
             // A folder with the execute right passes a bare test for executability, so the
             // function must also ask whether the entry is a file.
             QDir(b).mkpath("generatePDF");
             QFile::setPermissions(b + "/generatePDF", QFileDevice::ReadOwner |
                                                           QFileDevice::WriteOwner |
                                                           QFileDevice::ExeOwner);
         },
         {}},
        {"none", [](const QString &) {}, {}},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        c.setUp(dir.path());
        // Opened after setUp, so the bundle is first seen with its final contents.
        const auto bundle = core::Bundle::bundleWithPath(dir.path());
        const auto filters = tessaline::filtersFactoryValue(*bundle);
        EXPECT_EQ(summary(*filters), c.expected) << c.name;
        for (const core::Id &item : filters->items()) {
            const QString path =
                core::cast<core::Dictionary>(item)->objectForKey("path")->description();
            // The stored path must be the full one inside this bundle, ready to be launched, and
            // not just the program's name.
            EXPECT_TRUE(path.startsWith(dir.path()) && QFileInfo(path).isExecutable()) << c.name;
        }
        // The pages' check applies the same rule.
        EXPECT_TRUE(tessaline::checkedFilters(*filters)->isEqual(filters.get())) << c.name;
    }
}

// The six items cover a good program, a file without the execute right, a missing file, an entry
// without a path, an item that is not a dictionary, and a second entry for the same good program.
// The first and the last survive, so sharing a path is no reason to be dropped.
TEST(ListFactoryValues, CheckedFiltersDropWhatCannotRun)
{
    QTemporaryDir dir;
    write(dir.filePath("run"), "#!/bin/sh\n", true);
    write(dir.filePath("text"), "#!/bin/sh\n", false);
    const auto entry = [](const QString &name, const QString &path) -> core::Id {
        auto d = core::MutableDictionary::with({{"name", core::str(name)}});
        // A null path leaves the key out altogether, as for "d"; this is not the same as storing
        // an empty text.
        if (!path.isNull())
            d->setObjectForKey(core::str(path), QStringLiteral("path"));
        return d;
    };
    const auto list =
        core::Array::with({entry("a", dir.filePath("run")), entry("b", dir.filePath("text")),
                           entry("c", dir.filePath("missing")), entry("d", {}),
                           core::str("not an entry"), entry("e", dir.filePath("run"))});
    const auto checked = tessaline::checkedFilters(*list);
    // Asserted, because the next lines index into the result.
    ASSERT_EQ(checked->count(), 2);
    EXPECT_EQ(checked->objectAtIndex(0), list->objectAtIndex(0));
    EXPECT_EQ(checked->objectAtIndex(1), list->objectAtIndex(5));
}

// One folder holds every kind of file that the walk has to accept or pass over, and the single
// expected list below then covers all the rules together, including the sort order.
TEST(ListFactoryValues, DocumentClassesAreTheStyleFilesBesideTheIcon)
{
    // These two files can be reached from the bundle through symbolic links alone. Neither may
    // turn up in the list, so links to folders and links to files are both left out.
    QTemporaryDir outside;
    write(outside.filePath("lib/Outside.style"), "\\documentclass{article}\n");
    write(outside.filePath("Linked.style"), "\\documentclass{article}\n");

    QTemporaryDir dir;
    const QString b = dir.path();
    // The icon tells the function which folder to walk, so the style files have to lie beside or
    // below it.
    write(b + "/AppIcon.icns", "icns\0\0\0\x08");
    // The bytes c3 a9 are "é" in UTF-8. They show that the preamble is decoded as UTF-8 when it
    // comes back unchanged below.
    write(b + "/journals/ReportBook.style", "\\documentclass{book}\n% \xc3\xa9t\xc3\xa9\n");
    write(b + "/Notes.style", "\\documentclass{article}\n");
    write(b + "/ArticleA4.style", "\\documentclass[a4paper]{article}\n");
    // The bytes ff and fe cannot occur in UTF-8. The file is left out of the list instead of being
    // shown with replaced characters.
    write(b + "/Invalid.style", "\\documentclass{article}\n% \xff\xfe\n");
    write(b + "/x.sty", "\\ProvidesPackage{x}\n");
    // Only the last suffix is removed, so the name keeps the first one: "deep/er/Article.style".
    // The text names no document class, yet the entry gets a kind.
    write(b + "/deep/er/Article.style.style", "% twice\n");
    ASSERT_TRUE(QFile::link(outside.filePath("lib"), b + "/linkedFolder"));
    ASSERT_TRUE(QFile::link(outside.filePath("Linked.style"), b + "/Linked.style"));

    const auto bundle = core::Bundle::bundleWithPath(b);
    const auto classes = tessaline::documentClassesFactoryValue(*bundle);
    // The names are paths relative to the walked folder without the suffix, with capitals sorted
    // before small letters. The kind follows the name and not the text: Notes uses the article
    // class and has no kind, while deep/er/Article.style has kind 1.
    EXPECT_EQ(summary(*classes),
              (std::vector<std::string>{"ArticleA4:1", "Notes:-", "deep/er/Article.style:1",
                                        "journals/ReportBook:0"}));
    // Index 3 is journals/ReportBook in the sorted list just checked.
    const auto report = core::cast<core::Dictionary>(classes->objectAtIndex(3));
    EXPECT_EQ(report->objectForKey("preamble")->description(),
              QString::fromUtf8("\\documentclass{book}\n% \xc3\xa9t\xc3\xa9\n"));
    // Unlike a filter, a class entry carries its text and no path.
    EXPECT_FALSE(report->objectForKey("path"));
    // The same list on every run.
    EXPECT_TRUE(tessaline::documentClassesFactoryValue(*bundle)->isEqual(classes.get()));

    // Without the icon there is no resources folder to walk.
    QFile::remove(b + "/AppIcon.icns");
    // The same bundle object is asked again, so the folder must be looked up on each call and not
    // remembered from the first.
    EXPECT_EQ(tessaline::documentClassesFactoryValue(*bundle)->count(), 0);
}

// The build puts the shipped programs and classes into the program's main bundle.
TEST(ListFactoryValues, TheMainBundleHoldsTheShippedPrograms)
{
    // Unlike the tests above, this one depends on what the build copied, and it fails when a
    // program loses its execute right or a class file is not copied.
    const auto bundle = core::Bundle::mainBundle();
    EXPECT_EQ(summary(*tessaline::filtersFactoryValue(*bundle)),
              (std::vector<std::string>{"Generate PDF and open:0", "Generate PostScript:1"}));
    EXPECT_EQ(summary(*tessaline::documentClassesFactoryValue(*bundle)),
              (std::vector<std::string>{"Article:1", "ArticleAMS:1", "Book:0"}));
    // In neither of the two lists, so it is looked up by name.
    EXPECT_FALSE(bundle->pathForResourceOfType("convertEPSScript", {}).isNull());
}

} // namespace factorylists
