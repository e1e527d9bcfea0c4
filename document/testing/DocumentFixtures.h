#pragma once

// Documents and books made in an editing context for tests, benchmarks and demonstrations:
// inserted, signed, not saved.
#include <platform/core/runtime/Ref.h>

#include <QString>

namespace keelstone {
class FBEditingContext;
class FBObject;
} // namespace keelstone
namespace tessaline {
class Author;
class Book;
class Chapter;
class Document;
class Section;
} // namespace tessaline

namespace documenttesting {

// A new object of the entity, inserted into the context; nil when the context refuses it.
[[nodiscard]] core::Ref<keelstone::FBObject> insertObject(keelstone::FBEditingContext &context,
                                                          const QString &entityName);
template <class T>
[[nodiscard]] core::Ref<T> insert(keelstone::FBEditingContext &context, const QString &entityName)
{
    return core::cast<T>(insertObject(context, entityName));
}

// A new object of the entity with that primary key, in no context: for what needs no
// database (labels, files, numbering).
[[nodiscard]] core::Ref<keelstone::FBObject> detachedObject(const QString &entityName,
                                                            long long primaryKey);
template <class T>
[[nodiscard]] core::Ref<T> detached(const QString &entityName, long long primaryKey)
{
    return core::cast<T>(detachedObject(entityName, primaryKey));
}

// A new section titled `title` whose text body holds `text`.
[[nodiscard]] core::Ref<tessaline::Section> insertSection(keelstone::FBEditingContext &context,
                                                          const QString &title,
                                                          const QString &text = QString());

// The author who signs the fixtures: "Ada Fixture" of "Quillary Test Press".
[[nodiscard]] core::Ref<tessaline::Author> fixtureAuthor();

// The document "Fixture document", signed by the fixture author with one modification, and
// `sections` sections "Section 1" ... below it on three levels: of each five in a row the
// first hangs under the document, the second and fourth under that one, the third and fifth
// under the one before them.
[[nodiscard]] core::Ref<tessaline::Document>
makeFixtureDocument(keelstone::FBEditingContext &context, int sections);

// The book "Fixture book", signed like the document, with `chapters` chapters: the first is
// the front matter and, from two chapters on, the last the back matter, from three on the
// one before it the appendix; every fourth from the second is a part, the others are normal
// chapters (five or more chapters hold every kind). The `sections` sections "Section 1" ...
// go to the chapters in turn, in order.
[[nodiscard]] core::Ref<tessaline::Book> makeFixtureBook(keelstone::FBEditingContext &context,
                                                         int chapters, int sections);

// Places the section in the chapter as a new "chapter_sections" row at that index.
void addSectionToChapter(keelstone::FBEditingContext &context, tessaline::Chapter &chapter,
                         tessaline::Section &section, long long sortIndex);

} // namespace documenttesting
