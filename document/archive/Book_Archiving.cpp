// How books, chapters and categories write themselves into a document archive.
#include "ObjectArchiver.h"
#include "ObjectArchiving_p.h"

#include <document/model/Book.h>
#include <document/model/Chapter.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

namespace tessaline {

void encodeBookWithArchiver(Book &book, ObjectArchiver &archiver)
{
    if (archiver.bookAlreadyEncoded(book))
        return;
    const core::Id signature = requiredValue(book, QStringLiteral("signature"));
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

void encodeChapterWithArchiver(Chapter &chapter, ObjectArchiver &archiver)
{
    if (archiver.chapterAlreadyEncoded(chapter))
        return;
    auto sections = core::MutableArray::with();
    const auto rows = sortedBySortIndex(chapter.valueForKey(QStringLiteral("chapter_sections")));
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

void encodeCategoryWithArchiver(keelstone::FBObject &category, ObjectArchiver &archiver)
{
    if (archiver.categoryAlreadyEncoded(category))
        return;
    archiver.setPropertyListForCategory(
        core::Dictionary::with({{QStringLiteral("denotation"),
                                 requiredValue(category, QStringLiteral("denotation"))}}),
        category);
}

} // namespace tessaline
