/*
 * Builds small documents and books in an editing context, with titles, nesting and order that
 * follow from the counts alone, so that tests can predict them. Objects are inserted first, then
 * filled and linked to their parents. A document nests its sections three levels deep, while a
 * book deals them out to its chapters through join rows. Nothing is saved here.
 */
#include "DocumentFixtures.h"

#include "DocumentDatabase.h"

#include <document/model/Body.h>
#include <document/model/Book.h>
#include <document/model/Chapter.h>
#include <document/model/ChapterKind.h>
#include <document/model/Document.h>
#include <document/signature/Author.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <unordered_map>
#include <vector>

namespace documenttesting {

using namespace tessaline;
using keelstone::FBEditingContext;
using keelstone::FBObject;

// Insertion is tried only when creation succeeded, and a refusal by the context gives the same nil
// as a failed creation.
core::Ref<FBObject> insertObject(FBEditingContext &context, const QString &entityName)
{
    auto object = FBObject::createObjectForEntity(context.model()->entityNamed(entityName));
    return object && context.insertObject(object) ? object : nullptr;
}

// Takes the entity from the shared model and needs no context, so the key is set by hand. The
// entity name must exist in that model, as the result is used without a check.
core::Ref<FBObject> detachedObject(const QString &entityName, long long primaryKey)
{
    auto object =
        FBObject::createObjectForEntity(sharedDocumentDatabaseModel()->entityNamed(entityName));
    object->setPrimaryKey(core::Number::withLongLong(primaryKey));
    return object;
}

core::Ref<Section> insertSection(FBEditingContext &context, const QString &title,
                                 const QString &text)
{
    auto section = insert<Section>(context, QStringLiteral("Section"));
    section->titleBody()->setString(title);
    // A null text leaves the new body untouched, whereas an empty but non-null one is still set.
    if (!text.isNull())
        section->body()->setString(text);
    return section;
}

core::Ref<Author> fixtureAuthor()
{
    return Author::authorWithNameOrganization(QStringLiteral("Ada Fixture"),
                                              QStringLiteral("Quillary Test Press"));
}

namespace {

QString sectionTitle(int i)
{
    return QStringLiteral("Section %1").arg(i + 1);
}

QString sectionText(int i)
{
    return QStringLiteral("The text of section %1.").arg(i + 1);
}

// The order of the tests decides: the first and the last two places win over the i % 4 pattern.
// Six chapters give front matter, part, normal, normal, appendix, back matter; three give front
// matter, appendix, back matter, with no part.
int kindOfChapter(int i, int chapters)
{
    if (i == 0)
        return FRONTMATTERCHAPTERKIND;
    if (chapters >= 2 && i == chapters - 1)
        return BACKMATTERCHAPTERKIND;
    if (chapters >= 3 && i == chapters - 2)
        return APPENDIXCHAPTERKIND;
    return i % 4 == 1 ? PARTCHAPTERKIND : NORMALCHAPTERKIND;
}

} // namespace

core::Ref<Document> makeFixtureDocument(FBEditingContext &context, int sections)
{
    auto document = insert<Document>(context, QStringLiteral("Document"));
    document->setTitle(QStringLiteral("Fixture document"));
    document->createSignatureWithAuthor(fixtureAuthor());
    // Each parent takes its children in one append, so that the indexes are given once.
    std::vector<std::pair<core::Ref<Section>, core::Ref<core::MutableArray>>> children;
    // Maps a parent to its index in children. An index stays valid when the vector grows, and the
    // raw pointer keys stay valid because children holds a Ref to each parent.
    std::unordered_map<const Section *, size_t> place;
    const auto childrenOf = [&](const core::Ref<Section> &parent) {
        const auto [at, added] = place.try_emplace(parent.get(), children.size());
        if (added)
            children.emplace_back(parent, core::MutableArray::with());
        return children[at->second].second;
    };
    core::Ref<Section> levelOne, levelTwo;
    for (int i = 0; i < sections; ++i) {
        auto section = insertSection(context, sectionTitle(i), sectionText(i));
        // The outline repeats every five sections. Section 1 goes under the document, 2 and 4
        // under 1, 3 under 2, and 5 under 4; section 6 starts the next group. Steps 2 and 4 are
        // leaves, so they are not remembered as parents.
        const int step = i % 5;
        const core::Ref<Section> parent = step == 0                ? core::Ref<Section>(document)
                                          : step == 1 || step == 3 ? levelOne
                                                                   : levelTwo;
        childrenOf(parent)->addObject(section);
        if (step == 0)
            levelOne = section;
        else if (step == 1 || step == 3)
            levelTwo = section;
    }
    // Parents come in the order they first received a child, so the document is served first and a
    // section is attached to its own parent before it takes its subsections.
    for (const auto &[parent, list] : children)
        parent->appendSubsections(list);
    document->registerModificationByUser(fixtureAuthor());
    return document;
}

// The position is stored on a row between chapter and section, not on the section, so sortIndex
// orders sections within this chapter only.
void addSectionToChapter(FBEditingContext &context, Chapter &chapter, Section &section,
                         long long sortIndex)
{
    auto row = insertObject(context, QStringLiteral("Chapter_sections"));
    row->takeValueForKey(core::Number::withLongLong(sortIndex), QStringLiteral("sortIndex"));
    row->takeValueForKey(core::Ref<Section>(&section), QStringLiteral("section"));
    chapter.addObjectToBothSidesOfRelationshipWithKey(row, QStringLiteral("chapter_sections"));
}

core::Ref<Book> makeFixtureBook(FBEditingContext &context, int chapters, int sections)
{
    auto book = insert<Book>(context, QStringLiteral("Book"));
    book->setTitle(QStringLiteral("Fixture book"));
    book->createSignatureWithAuthor(fixtureAuthor());
    std::vector<core::Ref<Chapter>> made;
    for (int i = 0; i < chapters; ++i) {
        auto chapter = insert<Chapter>(context, QStringLiteral("Chapter"));
        chapter->takeValueForKey(core::Number::withInt(kindOfChapter(i, chapters)),
                                 QStringLiteral("kind"));
        chapter->takeValueForKey(core::str(QStringLiteral("Chapter %1").arg(i + 1)),
                                 QStringLiteral("title"));
        // Chapters are numbered 2, 4, 6 and so on, which leaves a free index before and between
        // them.
        chapter->takeValueForKey(core::Number::withInt(2 * i + 2), QStringLiteral("sortIndex"));
        book->addObjectToBothSidesOfRelationshipWithKey(chapter, QStringLiteral("chapters"));
        made.push_back(chapter);
    }
    // Each chapter keeps its own next index, also starting at 2 and rising by 2. With three
    // chapters and five sections, chapter 1 gets sections 1 and 4 at indexes 2 and 4, chapter 2
    // gets 2 and 5, and chapter 3 gets only section 3.
    std::vector<long long> next(made.size(), 2);
    // Without chapters the loop is skipped, which also keeps the modulo below from dividing by
    // zero; the book then has no sections, whatever count was asked for.
    for (int i = 0; i < sections && !made.empty(); ++i) {
        const size_t c = size_t(i) % made.size();
        auto section = insertSection(context, sectionTitle(i), sectionText(i));
        addSectionToChapter(context, *made[c], *section, next[c]);
        next[c] += 2;
    }
    book->registerModificationByUser(fixtureAuthor());
    return book;
}

} // namespace documenttesting
