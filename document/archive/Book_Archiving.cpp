// How books, chapters and categories write themselves into a document archive and are
// rebuilt from it.
#include "ObjectArchiver.h"
#include "ObjectArchiving_p.h"
#include "ObjectUnarchiving_p.h"
#include "ObjectUnarchiver.h"

#include <document/model/Book.h>
#include <document/model/Chapter.h>

#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/context/FBEditingContext.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

namespace tessaline {

// Contents come before the container: collecting the chapter and category indexes encodes those
// objects where needed, and the book's own fields are stored last.
void encodeBookWithArchiver(Book &book, ObjectArchiver &archiver)
{
    // Besides answering, this check gives the book its index. Anything encoded below that asks for
    // the book's index then gets the number and does not start the book over.
    if (archiver.bookAlreadyEncoded(book))
        return;
    const core::Id signature = requiredValue(book, QStringLiteral("signature"));
    // The order matters because the book's entry holds no sort numbers. The position in
    // chapterIndexes is all that bookForBookIndex has to number the chapters from.
    const auto chapters = sortedBySortIndex(book.valueForKey(QStringLiteral("chapters")));
    const auto categories = relationshipObjects(book.valueForKey(QStringLiteral("categories")));
    auto fields = core::MutableDictionary::with();
    setStoredValueWhenSet(*fields, book, QStringLiteral("title"));
    fields->setObjectForKey(archiver.indexesForChapters(chapters),
                            QStringLiteral("chapterIndexes"));
    fields->setObjectForKey(archiver.indexesForCategories(categories),
                            QStringLiteral("categoryIndexes"));
    fields->setObjectForKey(signature, QStringLiteral("signature"));
    archiver.setPropertyListForBook(fields, book);
}

// A chapter reaches its sections through rows that carry the sort order. The rows are not archived
// as objects; the order of sectionIndexes stands for them, and chapterForChapterIndex makes new
// rows from it.
void encodeChapterWithArchiver(Chapter &chapter, ObjectArchiver &archiver)
{
    if (archiver.chapterAlreadyEncoded(chapter))
        return;
    auto sections = core::MutableArray::with();
    const auto rows = sortedBySortIndex(chapter.valueForKey(QStringLiteral("chapter_sections")));
    // A row without a section is passed over, so the list has no gaps and the positions after it
    // move up by one.
    for (const core::Id &row : *rows)
        if (core::Id section = row->valueForKey(QStringLiteral("section")))
            sections->addObject(section);
    auto fields = core::MutableDictionary::with();
    setStoredValueWhenSet(*fields, chapter, QStringLiteral("title"));
    setStoredValueWhenSet(*fields, chapter, QStringLiteral("kind"));
    fields->setObjectForKey(archiver.indexesForSections(sections),
                            QStringLiteral("sectionIndexes"));
    archiver.setPropertyListForChapter(fields, chapter);
}

// A category's entry is its denotation alone. It refers to no other object, so encoding one never
// leads further into the graph.
void encodeCategoryWithArchiver(keelstone::FBObject &category, ObjectArchiver &archiver)
{
    if (archiver.categoryAlreadyEncoded(category))
        return;
    archiver.setPropertyListForCategory(
        core::Dictionary::with({{QStringLiteral("denotation"),
                                 requiredValue(category, QStringLiteral("denotation"))}}),
        category);
}

// Fills the book that fillForIndex answers. Without an entry there is nothing to fill and the
// object goes back as it came; with an entry the object is dereferenced unchecked, so the two must
// come together.
core::Ref<keelstone::FBObject> bookForBookIndex(int index, ObjectUnarchiver &coder)
{
    const auto [entry, object] =
        coder.fillForIndex(ArchiveKind::Book, index, QStringLiteral("Book"));
    if (!entry)
        return object;
    keelstone::FBObject &book = *object;
    // A title that was not set was left out of the entry, so the lookup finds nothing and the
    // book's title is set to null, clearing one that it had before.
    book.takeValueForKey(entry->objectForKey(QStringLiteral("title")), QStringLiteral("title"));
    takeSignature(book, *entry);
    const auto chapters =
        rebuiltObjects(*entry, QStringLiteral("chapterIndexes"), ArchiveKind::Chapter, coder);
    // Sort numbers are made anew from the list position: three chapters get 2, 4 and 6, which
    // leaves an odd number free before each. They are set before the chapters join the book.
    for (qsizetype i = 0; i < chapters->count(); ++i)
        chapters->objectAtIndex(i)->takeValueForKey(core::Number::withLongLong(2 * i + 2),
                                                    QStringLiteral("sortIndex"));
    (void)book.setObjectsForRelationshipWithKey(chapters, QStringLiteral("chapters"));
    takeCategories(book, *entry, coder);
    return object;
}

// Title and kind are taken from the entry, then the chapter's rows are replaced as a whole. The
// sections are rebuilt before the old rows are detached.
core::Ref<keelstone::FBObject> chapterForChapterIndex(int index, ObjectUnarchiver &coder)
{
    const auto [entry, object] =
        coder.fillForIndex(ArchiveKind::Chapter, index, QStringLiteral("Chapter"));
    if (!entry)
        return object;
    keelstone::FBObject &chapter = *object;
    chapter.takeValueForKey(entry->objectForKey(QStringLiteral("title")), QStringLiteral("title"));
    // The kind is stored again as an int number, whatever numeric type the archive held. A missing
    // kind, or one that is not a number, becomes null.
    const auto kind = core::cast<core::Number>(entry->objectForKey(QStringLiteral("kind")));
    chapter.takeValueForKey(kind ? core::Number::withInt(kind->intValue()) : nullptr,
                            QStringLiteral("kind"));
    // New rows in place of the old ones. A row joins its chapter before it is inserted: a
    // row inserted on its own would be given a new chapter of its own.
    const auto sections =
        rebuiltObjects(*entry, QStringLiteral("sectionIndexes"), ArchiveKind::Section, coder);
    const auto &context = coder.editingContext();
    (void)chapter.setObjectsForRelationshipWithKey(core::Array::with({}),
                                                   QStringLiteral("chapter_sections"));
    // One row per section, numbered like a book's chapters: the first gets 2, the second 4.
    // encodeChapterWithArchiver sorts by these numbers, so the order lasts through another
    // archiving.
    for (qsizetype i = 0; i < sections->count(); ++i) {
        auto row = keelstone::FBObject::createObjectForEntity(
            context->model()->entityNamed(QStringLiteral("Chapter_sections")));
        row->takeValueForKey(core::Number::withLongLong(2 * i + 2), QStringLiteral("sortIndex"));
        row->takeValueForKey(sections->objectAtIndex(i), QStringLiteral("section"));
        chapter.addObjectToBothSidesOfRelationshipWithKey(row, QStringLiteral("chapter_sections"));
    }
    return object;
}

// Fills in the denotation when there is an entry; otherwise the object from fillForIndex is
// returned untouched.
core::Ref<keelstone::FBObject> categoryForCategoryIndex(int index, ObjectUnarchiver &coder)
{
    const auto [entry, object] =
        coder.fillForIndex(ArchiveKind::Category, index, QStringLiteral("Category"));
    if (!entry)
        return object;
    object->takeValueForKey(entry->objectForKey(QStringLiteral("denotation")),
                            QStringLiteral("denotation"));
    return object;
}

} // namespace tessaline
