// The BibTeX reader and the parser of one entry body on small real inputs, odd forms
// included: one table of texts and the dictionaries they give; reading time against size.
#include "BibtexTesting.h"

#include <app/bibliography/BibtexExtension.h>
#include <app/bibliography/BibtexReader.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace quillary;

namespace {

// One row of the reading table. The dictionaries are compared as a whole list, so their order
// counts, while the order of fields inside an entry does not, because the lines are sorted.
struct ReadCase
{
    const char *name;
    const char *text;
    QStringList entries; // sorted "key=value" lines per dictionary, in reading order
    // Left at zero by most rows, which thereby also assert that no entry was ignored.
    qsizetype ignored = 0;
};

} // namespace

// Runs every row through readBibtexEntries. The inputType in the expected lines follows from the
// entry type: article gives 0, book 1, booklet 2 and misc 8.
TEST(Reader, ReadsEntriesAsBibTeXWritesThem)
{
    // Some rows show more than their names say. "OPTnote" is stored as note and "abstract" as
    // annote. Entries come out by type, so an article (0) precedes a book (1) that stands before
    // it in the file. In the e-mail row "@misc" looks like the start of an entry but has no body,
    // so it counts as ignored while the article around it is still read in full.
    const ReadCase cases[] = {
        {"entry type in capitals",
         "@ARTICLE{key84, author = {Knuth}, title = {TeX}}",
         {"author=Knuth|identifier=key84|inputType=0|title=TeX"}},
        {"a booklet is no book",
         "@booklet{b1, title = {T}}",
         {"identifier=b1|inputType=2|title=T"}},
        {"comma after the last field keeps the key",
         "@book{k,\n  title = {T},\n}\n",
         {"identifier=k|inputType=1|title=T"}},
        {"OPT prefix and abstract",
         "@misc{m, OPTnote = {N}, abstract = {Abs}}",
         {"annote=Abs|identifier=m|inputType=8|note=N"}},
        {"inner braces dropped",
         "@misc{m, title = {A {BIG} word}}",
         {"identifier=m|inputType=8|title=A BIG word"}},
        {"doubled braces",
         "@misc{m, title = {{All Caps}}}",
         {"identifier=m|inputType=8|title=All Caps"}},
        {"comma inside a brace group",
         "@misc{m, author = {{Alpha}, Beta}}",
         {"author=Alpha, Beta|identifier=m|inputType=8"}},
        {"bare and quoted values",
         "@misc{m, year = 1984, publisher = \"Addison\"}",
         {"identifier=m|inputType=8|publisher=Addison|year=1984"}},
        {"concatenation keeps the first group",
         "@misc{m, title = {A} # {B}}",
         {"identifier=m|inputType=8|title=A"}},
        {"line ends kept in braces only",
         "@misc{m, title = {one\ntwo}, note = one\n two}",
         {"identifier=m|inputType=8|note=one two|title=one\ntwo"}},
        {"an entry that never closes is ignored",
         "@article{a, title = {T}}\n@book{b, title = {U}\n",
         {"identifier=a|inputType=0|title=T"},
         1},
        {"grouped by type in table order",
         "@book{b, title = {B}}\n@article{a, title = {A}}",
         {"identifier=a|inputType=0|title=A", "identifier=b|inputType=1|title=B"}},
        {"string, preamble and comment passed over",
         "@string{tug = \"TUGboat\"}\n@preamble{\"\\newcommand{\\x}{y}\"}\n"
         "@comment{nothing}\n@misc{m, note = {N}}",
         {"identifier=m|inputType=8|note=N"}},
        {"a later field wins",
         "@misc{m, title = {A}, TITLE = {B}}",
         {"identifier=m|inputType=8|title=B"}},
        {"LaTeX accents",
         "@misc{m, author = {Erd\\'{e}lyi and G{\\\"o}del}, title = {Caf\\'e}}",
         {"author=Erdélyi and Gödel|identifier=m|inputType=8|title=Café"}},
        {"quoted value with a comma keeps the key",
         "@misc{m, author = \"Smith, John\"}",
         {"author=Smith, John|identifier=m|inputType=8"}},
        {"group inside a quoted value",
         "@misc{m, note = \"see {X}, and {Y}\"}",
         {"identifier=m|inputType=8|note=see X, and Y"}},
        {"fields outside the table are read",
         "@misc{m, url = {http://x.org/a,b}}",
         {"identifier=m|inputType=8|url=http://x.org/a,b"}},
        {"escapes of the writer",
         "@misc{m, note = {100\\% \\& \\#1 \\$5 a\\_b}}",
         {"identifier=m|inputType=8|note=100% & #1 $5 a_b"}},
        {"empty braces", "@misc{m, title = {}}", {"identifier=m|inputType=8|title="}},
        {"a denotation inside a value is taken as an entry",
         "@article{a, email = {x@misc.org}}",
         {"email=x@misc.org|identifier=a|inputType=0"},
         1},
        {"nothing but text", "no entries at all", {}},
    };
    for (const ReadCase &c : cases) {
        // Names the row in a failure message; the checks below do not abort, so the remaining rows
        // still run.
        SCOPED_TRACE(c.name);
        const BibtexReading reading = readBibtexEntries(QString::fromUtf8(c.text));
        EXPECT_EQ(entriesLines(reading.dictionaries), c.entries);
        EXPECT_EQ(reading.ignoredCount, c.ignored);
    }
}

// Calls the body parser directly, with the text that stands between an entry's outer braces. The
// number passed in goes straight into inputType, and an empty body yields that alone, without an
// identifier.
TEST(Reader, ParsesOneEntryBody)
{
    // A value that is only a marker's leftover, a part without value, a missing group.
    EXPECT_EQ(entryLines(dictionaryForEntryStringWithInputType(u"", 3)), "inputType=3");
    // Three odd parts at once: the key keeps the blanks around it, the note vanishes because no
    // brace group belongs to marker 7, and the title takes the rest of the text although its brace
    // stays open.
    EXPECT_EQ(entryLines(dictionaryForEntryStringWithInputType(
                  u" key , note = REPLACEMENTMARKER7, title = {open", 8)),
              "identifier= key |inputType=8|title=open");
    // A part with a value but no name is stored under an empty key, hence the line "=x", which
    // sorts before "identifier".
    EXPECT_EQ(entryLines(dictionaryForEntryStringWithInputType(u"k, = {x}", 8)),
              "=x|identifier=k|inputType=8");
}

// Reading grows with the file: ten times the entries take about ten times as long (a
// quadratic step would take a hundred times), with brace groups and quotes in every entry.
TEST(Reader, ReadingTimeGrowsWithTheFile)
{
    // Builds entries with the keys k0, k1 and so on. Each has commas inside braces and quotes,
    // nested groups and a comma after the last field, so the costly paths of the reader are taken
    // in each one.
    const auto file = [](int entries) {
        QString text;
        for (int i = 0; i < entries; ++i)
            text += QStringLiteral("@article{k%1,\n  author = {M{\\\"u}ller, A. and Smith, B.},\n"
                                   "  title = {{A} {Study} of {TeX}},\n  journal = \"J, X\",\n"
                                   "  year = 1984,\n}\n")
                        .arg(i);
        return text;
    };
    // Only the reading is timed. The count is checked after the clock has been read, so a reader
    // that drops entries cannot pass as a fast one.
    const auto seconds = [](const QString &text, qsizetype expected) {
        const auto start = std::chrono::steady_clock::now();
        const BibtexReading reading = readBibtexEntries(text);
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(reading.dictionaries->count(), expected);
        return taken.count();
    };
    const QString small = file(1000), large = file(10000);
    // Starts far above any real ratio, so that the first round replaces it.
    double best = 1e9;
    // The lowest of three ratios counts, so one round slowed by other work on the machine does no
    // harm. The small file's time is raised to at least 0.1 ms, which keeps the divisor away from
    // zero.
    for (int round = 0; round < 3; ++round)
        best = std::min(best, seconds(large, 10000) / std::max(seconds(small, 1000), 1e-4));
    // Linear reading gives about 10 and quadratic reading about 100; 40 leaves a factor of four
    // for noise and still tells them apart.
    EXPECT_LT(best, 40.0);
}
