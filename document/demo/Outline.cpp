/*
 * Turns a section, document or book into lines of plain text. Both entry points write a title line
 * and then walk the tree depth first, each node ahead of its children, through the same recursive
 * helper. They differ in where the levels start: a section's subsections are measured from the
 * section itself, while a book puts its chapters at the margin and its sections one step in. The
 * signature comes last, for documents and books only. Values are read by key or through accessors,
 * and nothing in the model is set here.
 */
#include "Outline.h"

#include <document/model/Book.h>
#include <document/model/Chapter.h>
#include <document/model/Document.h>
#include <document/signature/Author.h>
#include <document/signature/Signature.h>

#include <persistence/fetching/FBSortOrdering.h>

#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

namespace documentdemo {

using namespace tessaline;

namespace {

QString indent(qsizetype level)
{
    return QString(2 * level, u' ');
}

// Reads by key, so one helper serves sections, chapters and a chapter's rows alike. A value that
// is absent or not a number counts as 0.
long long sortIndex(const core::Id &object)
{
    const auto n = core::cast<core::Number>(object->valueForKey(QStringLiteral("sortIndex")));
    return n ? n->longLongValue() : 0;
}

// The subsections of the section, each at its level below the owner plus `offset`.
void addSubsections(QStringList &out, Section &section, const Section &owner, qsizetype offset)
{
    const auto children = section.sortedSubsections();
    for (const core::Id &member : *children) {
        const auto child = core::cast<Section>(member);
        // The owner stays the same through the whole recursion, so the level is measured from the
        // top and not from the direct parent. With an offset of 1, a child the model puts at level
        // 1 is printed as level 2, behind four spaces.
        const qsizetype level = child->levelWithRespectToOwner(&owner) + offset;
        out << QStringLiteral("%1%2 %3 [level %4]")
                   .arg(indent(level))
                   .arg(sortIndex(child))
                   .arg(child->string())
                   .arg(level);
        addSubsections(out, *child, owner, offset);
    }
}

// A missing signature still gives a line, so it can be told from a signature without authors or
// modifications, which prints its heading alone.
void addSignature(QStringList &out, const core::Ref<Signature> &signature)
{
    if (!signature) {
        out << QStringLiteral("Signature: none");
        return;
    }
    out << QStringLiteral("Signature");
    const auto authors = signature->authors();
    for (const core::Id &member : *authors) {
        const auto author = core::cast<Author>(member);
        out << QStringLiteral("  author: %1, %2").arg(author->name(), author->organization());
    }
    const auto modifications = signature->modifications();
    for (const core::Id &member : *modifications) {
        const auto entry = core::cast<core::Dictionary>(member);
        const auto author = core::cast<Author>(entry->objectForKey(QStringLiteral("author")));
        const auto date =
            core::cast<core::CalendarDate>(entry->objectForKey(QStringLiteral("date")));
        out << QStringLiteral("  modification: %1 %2")
                   .arg(author->name(), date ? date->descriptionWithCalendarFormat(
                                                   core::CalendarDate::DefaultCalendarFormat)
                                             : QStringLiteral("(no date)"));
    }
}

} // namespace

QStringList outlineOfSection(Section &section)
{
    QStringList out;
    // A Document is a Section too, so the cast decides both the word in the title line and whether
    // a signature follows.
    const auto document = dynamic_cast<Document *>(&section);
    out << QStringLiteral("%1 \"%2\" (key %3)")
               .arg(document ? QStringLiteral("Document") : QStringLiteral("Section"),
                    section.string(), core::textOf(section.primaryKey()));
    addSubsections(out, section, section, 0);
    if (document)
        addSignature(out, document->signatureObject());
    return out;
}

QStringList outlineOfBook(Book &book)
{
    QStringList out;
    out << QStringLiteral("Book \"%1\" (key %2)")
               .arg(book.string(), core::textOf(book.primaryKey()));
    // One ordering serves both the chapters and, within each chapter, its rows.
    const auto byIndex = core::Array::with(
        {keelstone::FBSortOrdering::sortOrderingWithKey(QStringLiteral("sortIndex"), true)});
    const auto chapters = keelstone::sortedArrayUsingSortOrderings(
        core::cast<core::Array>(book.valueForKey(QStringLiteral("chapters"))), byIndex);
    for (const core::Id &member : *chapters) {
        const auto chapter = core::cast<Chapter>(member);
        out << QStringLiteral("%1 %2 [kind %3]")
                   .arg(sortIndex(chapter))
                   .arg(core::textOf(chapter->valueForKey(QStringLiteral("title"))))
                   .arg(chapter->kind());
        // A chapter reaches its sections through rows, and the order belongs to the row. That is
        // why the number printed below is the row's "sortIndex" and not the section's.
        const auto rows = keelstone::sortedArrayUsingSortOrderings(
            core::cast<core::Array>(chapter->valueForKey(QStringLiteral("chapter_sections"))),
            byIndex);
        for (const core::Id &row : *rows) {
            const auto section = core::cast<Section>(row->valueForKey(QStringLiteral("section")));
            // A row that leads to no section is left out without a line.
            if (!section)
                continue;
            out << QStringLiteral("%1%2 %3 [level 1]")
                       .arg(indent(1))
                       .arg(sortIndex(row))
                       .arg(section->string());
            // Each section is the owner of its own subtree; the offset of 1 makes up for the level
            // the section itself takes under its chapter.
            addSubsections(out, *section, *section, 1);
        }
    }
    addSignature(out, book.signatureObject());
    return out;
}

} // namespace documentdemo
