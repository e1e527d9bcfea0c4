/*
 * Builds the two default lists for LaTeX export from what a bundle really holds, and tests
 * existing filter lists by the same standard. Each list function starts with an empty array and
 * skips candidates that fail a test, so the result may be short or empty but is not null. Filter
 * programs pass through isExecutableFile, which checkedFilters uses again on a list it is given.
 * Document classes are collected by a directory walk, sorted, and only then read, so that their
 * order does not depend on the file system. No state is kept between calls.
 */
#include "ListFactoryValues.h"

#include <platform/core/system/Bundle.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace tessaline {

bool isExecutableFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st
    {
    };
    // The regular-file test is needed beside X_OK because a directory with search permission also
    // passes access(). Both calls follow symbolic links, so a link to a program counts as that
    // program and a dangling link fails.
    return ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(native.constData(), X_OK) == 0;
}

core::Ref<core::Array> filtersFactoryValue(const core::Bundle &bundle)
{
    struct Filter
    {
        const char *program, *name;
        int kind;
    };
    static constexpr Filter filters[] = {{"generatePDF", "Generate PDF and open", 0},
                                         {"generatePostScript", "Generate PostScript", 1}};
    auto list = core::MutableArray::with();
    for (const Filter &f : filters) {
        const QString path = bundle.pathForResourceOfType(QString::fromLatin1(f.program), {});
        // A resource that was not found gives an empty path, which isExecutableFile rejects, so
        // one test covers both a missing program and one without execute permission.
        if (!isExecutableFile(path))
            continue;
        list->addObject(core::Dictionary::with(
            {{QStringLiteral("name"), core::str(QString::fromLatin1(f.name))},
             {QStringLiteral("path"), core::str(path)},
             {QStringLiteral("kind"), core::Number::withInt(f.kind)}}));
    }
    return list;
}

namespace {

// The file's contents as text; nothing when it cannot be read or is not UTF-8.
std::optional<QString> readUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // A failed readAll() returns only the bytes read so far, which may be none, so the error state
    // has to be asked. A file that is really empty passes and gives an empty text, not nullopt.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // The decoder replaces malformed bytes and goes on; the error flag is the only sign of it, and
    // it is meaningful only after decode().
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

core::Ref<core::Array> documentClassesFactoryValue(const core::Bundle &bundle)
{
    auto list = core::MutableArray::with();
    const QString icon =
        bundle.pathForResourceOfType(QStringLiteral("AppIcon"), QStringLiteral("icns"));
    if (icon.isNull())
        return list;
    // The icon serves only to locate the folder in which the search starts; its contents are not
    // read.
    const QDir root = QFileInfo(icon).dir();
    // Symbolic links are neither taken nor descended into.
    std::vector<QString> found;
    QDirIterator it(root.path(), {QStringLiteral("*.style")}, QDir::Files | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        // The name filter ignores case, so "Letter.STYLE" gets this far and is dropped here. The
        // cut of the suffix below relies on an exact ".style" ending.
        if (info.suffix() == QLatin1String("style"))
            found.push_back(root.relativeFilePath(info.filePath()));
    }
    // QDirIterator promises no order. The comparison goes by character code, so "Report.style"
    // sorts before "article.style".
    std::sort(found.begin(), found.end());
    for (const QString &relative : found) {
        const std::optional<QString> preamble = readUtf8(root.filePath(relative));
        if (!preamble)
            continue;
        // sizeof counts the terminating zero: 7 - 1 = 6 characters are cut, and
        // "Reports/Book.style" becomes "Reports/Book".
        auto entry = core::MutableDictionary::with(
            {{QStringLiteral("name"), core::str(relative.chopped(int(sizeof(".style") - 1)))},
             {QStringLiteral("preamble"), core::str(*preamble)}});
        // The test covers the whole relative path, folders included, and "Book" wins:
        // "Book/Article.style" gets kind 0. Case matters, so "handbook.style" gets no kind.
        if (relative.contains(QLatin1String("Book")))
            entry->setObjectForKey(core::Number::withInt(0), QStringLiteral("kind"));
        else if (relative.contains(QLatin1String("Article")))
            entry->setObjectForKey(core::Number::withInt(1), QStringLiteral("kind"));
        list->addObject(entry);
    }
    return list;
}

core::Ref<core::Array> checkedFilters(const core::Array &filters)
{
    auto list = core::MutableArray::with();
    for (const core::Id &item : filters.items()) {
        const auto entry = core::cast<core::Dictionary>(item);
        if (!entry)
            continue;
        // A "path" that is absent or not a string drops the entry, as does an item that is no
        // dictionary. Entries that pass are taken over with their other keys.
        const auto path = core::cast<core::String>(entry->objectForKey("path"));
        if (path && isExecutableFile(path->string()))
            list->addObject(item);
    }
    return list;
}

} // namespace tessaline
