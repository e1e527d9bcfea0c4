/*
 * Gives a book its titles, images, chapter lookups and signature handling, reading title and
 * chapters by key at each call. The last chapter and the main matter are found after sorting by
 * "sortIndex", while the lookups by kind walk the relationship in the order it holds. The
 * signature state in SignedRoot follows the object's life: creation is stamped on insertion, the
 * signature is forgotten on fetch and invalidation, and it is stored at validation for saving.
 */
#include "Book.h"

#include "ChapterKind.h"
#include "Chapter.h"
#include "SortIndex_p.h"
#include "TessalineBundle_p.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/Image.h>

namespace tessaline {

// Registers what can be called by name. A bookmark asks its owner for "string" and the owner's
// class for "bigImage", so these names must stay in step with Bookmark.cpp.
CORE_DEFINE_CLASS(Book, keelstone::FBObject, "Book")
{
    c.classMethod("smallImage", [] { return Book::smallImage(); });
    c.classMethod("bigImage", [] { return Book::bigImage(); });
    c.method("string", [](Book &b) { return b.string(); });
    c.method("presentableRootObject", [](Book &b) { return b.presentableRootObject(); });
    c.method("printableRootObject", [](Book &b) { return b.printableRootObject(); });
    c.method("lastChapter", [](Book &b) { return b.lastChapter(); });
    c.method("mainMatterChapters", [](Book &b) { return b.mainMatterChapters(); });
}

namespace {
const QString Chapters = QStringLiteral("chapters");
} // namespace

Book::Book() : SignedRoot(QStringLiteral("Dummy User"), QStringLiteral("Brambleton Corporation")) {}

Book::~Book() = default;

core::Ref<ui::Image> Book::smallImage()
{
    // The result of the first call is kept for the life of the process, even if it is null.
    static const core::Ref<ui::Image> image = tessalineImageNamed(QStringLiteral("BookSmall"));
    return image;
}

core::Ref<ui::Image> Book::bigImage()
{
    static const core::Ref<ui::Image> image = tessalineImageNamed(QStringLiteral("BookBig"));
    return image;
}

core::Class *Book::controllerClass() const
{
    // Looked up by name at run time, so the model needs no header of the controller.
    return core::Class::named(QStringLiteral("BookController"));
}

QString Book::title()
{
    return core::textOf(valueForKey(QStringLiteral("title")));
}

void Book::setTitle(const QString &title)
{
    // A null title is passed on as a null value, while an empty one goes in as an empty string.
    takeValueForKey(title.isNull() ? nullptr : core::str(title), QStringLiteral("title"));
}

QString Book::string()
{
    const QString t = title();
    // Only a null title is replaced here. An empty one comes back empty, whereas the link text
    // below shows "Untitled Book" for it.
    return t.isNull() ? QStringLiteral("Untitled") : t;
}

QString Book::linkRepresentationWithLink(Link *)
{
    const QString t = title();
    return t.isEmpty() ? QStringLiteral("Untitled Book") : t;
}

core::Ref<core::AttributedString> Book::attributedLinkRepresentationWithLink(Link *link)
{
    return core::AttributedString::with(linkRepresentationWithLink(link));
}

core::Ref<keelstone::FBObject> Book::presentableRootObject()
{
    return core::Ref<keelstone::FBObject>(this);
}

core::Ref<keelstone::FBObject> Book::printableRootObject()
{
    return core::Ref<keelstone::FBObject>(this);
}

core::Ref<Chapter> Book::lastChapter()
{
    // The sort is ascending, so the last object has the highest index.
    return core::cast<Chapter>(
        sortedBySortIndex(core::cast<core::Array>(valueForKey(Chapters)))->lastObject());
}

core::Ref<Chapter> Book::lastChapterOfKind(int kind)
{
    core::Ref<Chapter> found;
    // Nothing is sorted here and each match replaces the one before: with kinds 1, 0, 1 in the
    // relationship, asking for 1 gives the third chapter.
    if (const auto chapters = core::cast<core::Array>(valueForKey(Chapters)))
        for (const core::Id &member : *chapters)
            if (const auto chapter = core::cast<Chapter>(member);
                chapter && chapter->kind() == kind)
                found = chapter;
    return found;
}

core::Ref<Chapter> Book::frontmatter()
{
    return lastChapterOfKind(FRONTMATTERCHAPTERKIND);
}

core::Ref<Chapter> Book::backmatter()
{
    return lastChapterOfKind(BACKMATTERCHAPTERKIND);
}

core::Ref<Chapter> Book::appendix()
{
    return lastChapterOfKind(APPENDIXCHAPTERKIND);
}

core::Ref<core::Array> Book::mainMatterChapters()
{
    auto main = core::MutableArray::with();
    const auto chapters = sortedBySortIndex(core::cast<core::Array>(valueForKey(Chapters)));
    // Chapters of kinds 1, 0, 3, 0, 4, 2 in sorted order leave 0, 3, 0. A chapter without a kind
    // is included, since kind() reads it as normal.
    for (const core::Id &member : *chapters)
        if (const auto chapter = core::cast<Chapter>(member);
            chapter && (chapter->kind() == NORMALCHAPTERKIND || chapter->kind() == PARTCHAPTERKIND))
            main->addObject(chapter);
    return main;
}

void Book::awakeFromInsertionInEditingContext(const core::Ref<keelstone::FBEditingContext> &context)
{
    FBObject::awakeFromInsertionInEditingContext(context);
    stampCreation();
}

void Book::awakeFromFetchInEditingContext(const core::Ref<keelstone::FBEditingContext> &context)
{
    FBObject::awakeFromFetchInEditingContext(context);
    // Drops the signature held in memory, which may belong to the values before the fetch.
    forgetSignature();
}

void Book::invalidate()
{
    FBObject::invalidate();
    forgetSignature();
}

core::Ref<core::Exception> Book::validateForSave()
{
    // The work is the storing; the check itself raises no objection and returns no exception.
    storeSignature();
    return {};
}

} // namespace tessaline
