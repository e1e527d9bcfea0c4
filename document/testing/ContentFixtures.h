#pragma once

// Documents and books whose sections hold about a page of real body text each: formulas
// inline, on their own line and in equation arrays, captioned PDF figures, attached files,
// references to sections and formulas, citations and footnotes, all as stored (tagged) text
// naming rows inserted beside it. For tests, benchmarks and demonstrations of waking, storing
// and writing out long texts.
//
// The context must be on a database: the stored texts name the rows by the keys drawn when
// they are inserted. Nothing is saved; the caller saves when it wants the rows stored.
//
// What section i (counted from 0 in reading order) holds:
//   - five paragraphs of plain words, with three inline formulas among them;
//   - one numbered display formula on its own line, "(1)" once woken;
//   - in every tenth section (i % 10 == 9) an equation array: three lines each holding only
//     a numbered formula;
//   - in every third (i % 3 == 2) a figure of a small PDF on its own line, with a caption;
//   - in every seventh (i % 7 == 6) an attached text file;
//   - two citations of bibliography entries, adjacent in every fifth (i % 5 == 4);
//   - a reference to the section before it (the first to itself) and one to its own display
//     formula;
//   - in every fifth (i % 5 == 4) a footnote, which wakes to its mark "Fo".
#include <document/model/Bibliography.h>
#include <document/model/Section.h>

#include <platform/core/runtime/Ref.h>

#include <QString>

#include <vector>

namespace keelstone {
class FBEditingContext;
}
namespace tessaline {
class Book;
class Document;
} // namespace tessaline

namespace documenttesting {

// What the generator made, in reading order, for checks and benchmarks.
struct GeneratedContent
{
    std::vector<core::Ref<tessaline::Section>> sections;
    std::vector<core::Ref<tessaline::Bibliography>> entries; // the cited entries
    int formulas = 0;         // all of them, inline, display and array lines
    int numberedFormulas = 0; // the display formulas and the arrays' lines
    int figures = 0;
    int wrappers = 0;
    int citations = 0;
    int references = 0; // to sections and formulas
    int footnotes = 0;
};

// The fixture document of DocumentFixtures.h (the same outline and titles) with `sections`
// sections of that content; nil when the context refuses an object or has no database.
[[nodiscard]] core::Ref<tessaline::Document>
makeContentDocument(keelstone::FBEditingContext &context, int sections,
                    GeneratedContent *content = nullptr);

// The fixture book of DocumentFixtures.h with `chapters` chapters and `sections` sections of
// that content, given to the chapters in turn; nil as above.
[[nodiscard]] core::Ref<tessaline::Book> makeContentBook(keelstone::FBEditingContext &context,
                                                         int chapters, int sections,
                                                         GeneratedContent *content = nullptr);

// Fills the body of one section as section `index` of a generated document (replacing its
// text), citing `entries` (none: no citations) and referring to `previous` (nil: to itself).
// NO when the context refuses an object or has no database.
bool fillSectionContent(keelstone::FBEditingContext &context, tessaline::Section &section,
                        int index, tessaline::Section *previous,
                        const std::vector<core::Ref<tessaline::Bibliography>> &entries,
                        GeneratedContent &content);

// The sections below the section (not itself), in reading order: each before its subsections.
[[nodiscard]] std::vector<core::Ref<tessaline::Section>>
sectionsInReadingOrder(tessaline::Section &section);

// The small one-page PDF that the figures hold (20 x 10 points).
[[nodiscard]] QByteArray contentFixturePdf();

} // namespace documenttesting
