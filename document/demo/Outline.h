#pragma once

#include <QStringList>

namespace tessaline {
class Book;
class Section;
} // namespace tessaline

namespace documentdemo {

// The tree of a section (a document's title line first) or of a book, one line per node:
// the "sortIndex", the title and the level of each section, indented by level; a book's
// chapters with their kinds and, under them, the sections of their rows. Then the signature
// of a document or book: its authors and modifications.
[[nodiscard]] QStringList outlineOfSection(tessaline::Section &section);
[[nodiscard]] QStringList outlineOfBook(tessaline::Book &book);

} // namespace documentdemo
