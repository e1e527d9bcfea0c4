/*
 * Holds a fixed table of bibliography values and turns a row of it into an entry object, either
 * standing alone or inserted into an editing context. Both ways pass through fill, so entries made
 * from the same row are given the same field values and differ in where their key comes from.
 * Callers get the table by reference and may pick rows by position, as the content fixtures do
 * when they insert all of them and cite them in turn; adding or moving a row therefore changes
 * which entries generated sections cite.
 */
#include "BibliographyFixtures.h"

#include "DocumentFixtures.h"

#include <document/model/Bibliography.h>

#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

namespace documenttesting {

namespace {

// Values go in by field name, one at a time, the entry type first and then the pairs in table
// order. A field that a row does not list is left as the new object has it.
void fill(tessaline::Bibliography &entry, const BibliographyFixtureEntry &values)
{
    // The entry type is stored as a number; all else, years and volumes included, is stored as a
    // string.
    entry.takeValueForKey(core::Number::withInt(values.inputType), QStringLiteral("inputType"));
    for (const auto &[field, value] : values.values)
        entry.takeValueForKey(core::str(value), field);
}

} // namespace

// The table is built at the first call and lives until the program ends, so references and
// pointers into it may be kept.
const std::vector<BibliographyFixtureEntry> &bibliographyFixtureEntries()
{
    using V = std::vector<std::pair<QString, QString>>;
    // In each row the type is the key less 101, so 101 has type 0 and 113 has type 12. LaTeX's
    // special characters are spread over the values: 101 has & and %, 102 has _, & and #. Accented
    // letters are written as escapes, so they do not depend on the encoding of the source file.
    // Author lists follow BibTeX, with "and" between names: 104 holds three authors, one given
    // surname first and two in natural order.
    static const std::vector<BibliographyFixtureEntry> entries = {
        {101, 0,
         V{{"author", "M\u00fcller, J\u00fcrgen and Ana Mar\u00eda Garc\u00eda"},
           {"title", "Rational Points on Elliptic Curves"},
           {"journal", "Journal of Number Theory & Applications"},
           {"year", "1998"},
           {"volume", "12"},
           {"number", "3"},
           {"pages", "101--115"},
           {"month", "March"},
           {"note", "Cited by 100% of the field"}}},
        {102, 1,
         V{{"title", "The Art of Computer Programming"},
           {"publisher", "Addison_Wesley & Sons"},
           {"year", "1997"},
           {"author", "Knuth, Donald E."},
           {"volume", "1"},
           {"series", "Series #1"},
           {"address", "Reading, MA"},
           {"edition", "Third"},
           {"month", "July"},
           {"note", "Fundamental algorithms"}}},
        {103, 2,
         V{{"title", "How to Write Mathematics"},
           {"author", "Halmos, Paul R."},
           {"howpublished", "Handed out at 50% of the meetings"},
           {"address", "Z\u00fcrich"},
           {"month", "May"},
           {"year", "1970"},
           {"note", "Reprint #2"}}},
        {104, 3,
         V{{"title", "Concrete Mathematics"},
           {"publisher", "Addison-Wesley"},
           {"type", "Chapter"},
           {"year", "1994"},
           {"author", "Graham, Ronald L. and Donald E. Knuth and Oren Patashnik"},
           {"chapter", "5"},
           {"pages", "153--242"},
           {"series", "Computer Science"},
           {"address", "Reading"},
           {"edition", "Second"},
           {"month", "March"},
           {"note", "Binomial coefficients & more"}}},
        {105, 4,
         V{{"author", "Dijkstra, Edsger W."},
           {"title", "Notes on Structured Programming"},
           {"booktitle", "Structured Programming"},
           {"publisher", "Academic Press"},
           {"year", "1972"},
           {"editor", "Dahl, Ole-Johan"},
           {"chapter", "1"},
           {"pages", "1--82"},
           {"address", "London"},
           {"month", "June"},
           {"note", "Notes_1 of 3"}}},
        {106, 5,
         V{{"author", "Lamport, Leslie"},
           {"title", "Time, Clocks, and the Ordering of Events"},
           {"booktitle", "Proceedings of the Symposium on Operating Systems"},
           {"year", "1978"},
           {"editor", "Jones, Anita K."},
           {"organization", "ACM"},
           {"pages", "1--10"},
           {"publisher", "ACM Press"},
           {"address", "New York"},
           {"month", "July"},
           {"note", "Award #1"}}},
        {107, 6,
         V{{"title", "GNU Make Manual"},
           {"author", "Stallman, Richard and Roland McGrath"},
           {"organization", "Free Software Foundation"},
           {"address", "Boston"},
           {"edition", "Fourth"},
           {"month", "February"},
           {"year", "2004"},
           {"note", "Version 3.80_1"}}},
        {108, 7,
         V{{"author", "\u00d8rsted, Hans"},
           {"title", "Thermal Conduction in Solids"},
           {"school", "K\u00f8benhavns Universitet"},
           {"year", "1990"},
           {"address", "K\u00f8benhavn"},
           {"month", "April"},
           {"note", "Graded 100%"},
           {"type", "Master's thesis"}}},
        {109, 8,
         V{{"author", "Doe, Jane"},
           {"title", "A Note on Nothing"},
           {"howpublished", "Posted as note #7"},
           {"month", "January"},
           {"year", "2020"},
           {"note", "Seen 1 Jan & again"}}},
        {110, 9,
         V{{"author", "Noether, Emmy"},
           {"title", "On Complete Systems of Invariants"},
           {"school", "Universit\u00e4t Erlangen"},
           {"year", "1907"},
           {"address", "Erlangen"},
           {"month", "December"},
           {"note", "Advisor: Paul Gordan"},
           {"type", "PhD thesis"}}},
        {111, 10,
         V{{"title", "Advances in Cryptology"},
           {"year", "2001"},
           {"editor", "Kilian, Joe"},
           {"publisher", "Springer"},
           {"volume", "2139"},
           {"organization", "IACR"},
           {"series", "Lecture Notes in Computer Science"},
           {"address", "Berlin"},
           {"month", "August"},
           {"note", "CRYPTO & co"}}},
        {112, 11,
         V{{"author", "Hoare, C. A. R."},
           {"title", "Communicating Sequential Processes"},
           {"institution", "Oxford University & Co"},
           {"year", "1978"},
           {"type", "Technical Report"},
           {"number", "PRG_1"},
           {"address", "Oxford"},
           {"month", "August"},
           {"note", "Draft"}}},
        {113, 12,
         V{{"author", "Turing, Alan M."},
           {"title", "Intelligent Machinery"},
           {"note", "Report for the National Physical Laboratory, 100% typed"},
           {"month", "July"},
           {"year", "1948"}}},
    };
    return entries;
}

core::Ref<tessaline::Bibliography> detachedBibliographyEntry(const BibliographyFixtureEntry &entry)
{
    // The key is the row's own, so 101 to 113 can be relied on without a context to draw them.
    auto made = detached<tessaline::Bibliography>(QStringLiteral("Bibliography"), entry.key);
    fill(*made, entry);
    return made;
}

core::Ref<tessaline::Bibliography> insertBibliographyEntry(keelstone::FBEditingContext &context,
                                                           const BibliographyFixtureEntry &entry)
{
    auto made = insert<tessaline::Bibliography>(context, QStringLiteral("Bibliography"));
    // A refused insertion comes back as null and is not filled; insertEntries then holds fewer
    // entries than the table, which its caller treats as failure.
    if (made)
        fill(*made, entry);
    return made;
}

} // namespace documenttesting
