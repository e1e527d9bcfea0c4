// The BibTeX writer over entry dictionaries, its file bytes, and the written file read back
// and run through bibtex.
#include "BibtexTesting.h"

#include <app/bibliography/BibtexEncoding.h>
#include <app/bibliography/BibtexReader.h>
#include <app/bibliography/BibtexWriter.h>

#include <document/model/Bibliography.h>
#include <document/testing/BibliographyFixtures.h>
#include <platform/core/io/InstallPaths.h>

#include <tests/support/SelfContainedTeX.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillary;

namespace {

// Builds an entry as the writer takes it: a number under inputType and strings under the other
// keys. A value given as "" is still set, so a test can tell an empty field from a missing one.
core::Ref<core::Dictionary> entry(int inputType,
                                  std::initializer_list<std::pair<QString, QString>> values)
{
    auto dictionary = core::MutableDictionary::with(
        {{QStringLiteral("inputType"), core::Number::withInt(inputType)}});
    for (const auto &[key, value] : values)
        dictionary->setObjectForKey(core::str(value), key);
    return dictionary;
}

// Keeps the order of the list, on which the writer's substitute keys depend.
core::Ref<core::Array> entries(std::initializer_list<core::Ref<core::Dictionary>> list)
{
    auto array = core::MutableArray::with();
    for (const auto &e : list)
        array->addObject(e);
    return array;
}

} // namespace

// Compares the whole text, so field order, indentation and the missing comma after an entry's last
// field are all fixed here.
TEST(Writer, WritesTheDisplayedEntriesInOrder)
{
    // The first entry lists its title before its author, yet the author is written first: the
    // writer follows its own field order. Journal and year are absent but come out as empty
    // braces, and url is left out. Title and note are escaped, while keywords keep their braces
    // and the plain é. The second and third entries have no usable identifier and get their
    // positions, 2 and 3, as keys. The empty volume is dropped, unlike the missing publisher and
    // year.
    const QString text = bibtexStringForEntries(entries({
        entry(0, {{"identifier", "knuth84"},
                  {"title", "Caf\u00e9 & Co"},
                  {"author", "Knuth, Donald"},
                  {"note", "50% off"},
                  {"keywords", "{tex}, \u00e9"},
                  {"annote", "as stored"},
                  {"url", "not a field of the table"}}),
        entry(8, {}),
        entry(1, {{"identifier", ""}, {"title", "Book"}, {"volume", ""}}),
    }));
    EXPECT_EQ(text, QStringLiteral("@article{knuth84,\n"
                                   "  author = {Knuth, Donald},\n"
                                   "  title = {Caf\\'{e} \\& Co},\n"
                                   "  journal = {},\n"
                                   "  year = {},\n"
                                   "  note = {50\\% off},\n"
                                   "  keywords = {{tex}, \u00e9},\n"
                                   "  annote = {as stored}\n"
                                   "}\n"
                                   "@misc{2\n"
                                   "}\n"
                                   "@book{3,\n"
                                   "  title = {Book},\n"
                                   "  publisher = {},\n"
                                   "  year = {}\n"
                                   "}\n"));
    // No entries give an empty text, without even a line end.
    EXPECT_EQ(bibtexStringForEntries(core::Array::with({})), QString());

    // Read back: the empty mandatory field is an empty string, "é" comes back; a key that
    // ends its entry's body keeps the line end after it.
    const BibtexReading reading = readBibtexEntries(text);
    // The book now precedes the misc entry, since the reader groups by type (1 before 8). The
    // braces around "tex" are gone because reading drops inner groups.
    EXPECT_EQ(entriesLines(reading.dictionaries),
              QStringList({"annote=as stored|author=Knuth, Donald|identifier=knuth84|inputType=0|"
                           "journal=|keywords=tex, \u00e9|note=50% off|title=Caf\u00e9 & Co|year=",
                           "identifier=3|inputType=1|publisher=|title=Book|year=",
                           "identifier=2\n|inputType=8"}));
}

// Covers both encodings in both directions: Latin-1 while each character fits, otherwise UTF-8 for
// the whole file.
TEST(Writer, FileBytesAreLatin1UnlessACharacterDoesNotFit)
{
    const QString latin = QStringLiteral("@misc{Caf\u00e9,\n}\n");
    // The é is the single byte E9. The comma after it ends the hexadecimal escape in the literal;
    // a letter from a to f there would be taken into it.
    EXPECT_EQ(bibtexFileData(latin), QByteArray("@misc{Caf\xe9,\n}\n"));
    // Both Ł (U+0141) and € (U+20AC) lie above U+00FF, the last character of Latin-1.
    const QString beyond = QStringLiteral("@misc{\u0141ukasz,\n  annote = {\u20ac}\n}\n");
    const QByteArray utf8 = bibtexFileData(beyond);
    EXPECT_EQ(utf8, beyond.toUtf8());
    // Without a byte order mark the reading side has only the bytes themselves to tell the
    // encodings apart.
    EXPECT_FALSE(utf8.startsWith("\xef\xbb\xbf"));
    EXPECT_EQ(bibtexFileText(utf8), beyond);
    // The lone E9 before a comma is not valid UTF-8, so this text can only come back intact when
    // it is read as Latin-1.
    EXPECT_EQ(bibtexFileText(bibtexFileData(latin)), latin);
}

namespace {

// Returns an empty string when the file cannot be opened. A missing bbl file therefore shows up
// below as zero items instead of fourteen.
QString contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The fixture's thirteen entries, one per type with accented values, and an article whose
// key, keywords and annotation lie beyond Latin-1, so that the file is UTF-8.
TEST(Writer, BibTeXReadsTheWrittenFile)
{
    auto list = core::MutableArray::with();
    for (const auto &fixture : documenttesting::bibliographyFixtureEntries()) {
        // The fixture's numeric key becomes the identifier as text, so each entry has a key of its
        // own and none needs a substitute.
        auto dictionary = core::MutableDictionary::with(
            {{QStringLiteral("inputType"), core::Number::withInt(fixture.inputType)},
             {QStringLiteral("identifier"), core::str(QString::number(fixture.key))}});
        for (const auto &[key, value] : fixture.values)
            dictionary->setObjectForKey(core::str(value), key);
        list->addObject(dictionary);
    }
    list->addObject(entry(0, {{"identifier", "\u0141ukasz84"},
                              {"author", "\u0141ukasz, Jan"},
                              {"title", "Z\u00fcrich"},
                              {"journal", "J"},
                              {"year", "1984"},
                              {"keywords", "\u20acuro, \u6771\u4eac"},
                              {"annote", "\u03a9"}}));
    const QByteArray data = bibtexFileData(bibtexStringForEntries(list));
    // Latin-1 turns each byte into one character, so this search sees the raw bytes. A question
    // mark would be the trace of a character lost in a conversion; the check relies on the entries
    // containing none themselves.
    ASSERT_FALSE(QString::fromLatin1(data).contains(u'?'));

    // The X's are replaced to give a new folder, which is deleted with its contents when dir goes
    // out of scope.
    QTemporaryDir dir(core::InstallPaths::temporaryFolder() + QStringLiteral("/bibtex-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    // The hand-written aux file takes the place of a LaTeX run. Its "\citation{*}" asks for every
    // entry in the database, and "\bibdata" names entries.bib without the suffix.
    for (const auto &[name, bytes] :
         {std::pair{QStringLiteral("entries.bib"), data},
          std::pair{QStringLiteral("main.aux"),
                    QByteArray("\\citation{*}\n\\bibstyle{plain}\n\\bibdata{entries}\n")}}) {
        // The file object ends with each round, which flushes and closes it before bibtex starts.
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const int status =
        runSelfContainedTeX(QStringLiteral("bibtex"), {QStringLiteral("main")}, dir.path());
    ASSERT_NE(status, -1) << "bibtex is not installed";
    // In bibtex a status of 1 stands for warnings, which an incomplete entry may cause; errors
    // give higher values.
    EXPECT_TRUE(status == 0 || status == 1) << status;
    // The log closes with a count of error messages if there were any, so the singular phrase
    // matches one as well as several.
    const QString blg = contentsOf(dir.filePath(QStringLiteral("main.blg")));
    EXPECT_FALSE(blg.contains(QStringLiteral("error message"))) << blg.toStdString();
    const QString bbl = contentsOf(dir.filePath(QStringLiteral("main.bbl")));
    // Thirteen fixture entries and the added article; the plain style writes one "\bibitem" for
    // each.
    EXPECT_EQ(bbl.count(QStringLiteral("\\bibitem")), 14) << bbl.toStdString();
    EXPECT_TRUE(bbl.contains(QStringLiteral("\\bibitem{\u0141ukasz84}"))) << bbl.toStdString();
}
