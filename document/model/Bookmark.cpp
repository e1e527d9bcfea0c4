/*
 * Finds what a bookmark points at and borrows its title and picture from there. Title and image
 * both start from destination(), which follows the inverse relationships afresh at each call, so a
 * deleted owner drops out without any notice to the bookmark. The owner is asked by name only, so
 * its class need not be known here.
 */
#include "Bookmark.h"

#include <persistence/context/FBEditingContext.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/Image.h>

namespace tessaline {

CORE_DEFINE_CLASS(Bookmark, keelstone::FBObject, "Bookmark")
{
    c.method("destination", [](Bookmark &b) { return b.destination(); });
    c.method("itemTitle", [](Bookmark &b) { return b.itemTitle(); });
    c.method("itemImage", [](Bookmark &b) { return b.itemImage(); });
}

Bookmark::Bookmark() = default;
Bookmark::~Bookmark() = default;

namespace {

// A deleted owner is gone: before the save it is among its context's deleted objects, after
// it a stored object without context (a new one has no key yet).
bool isGone(keelstone::FBObject &owner)
{
    const core::Ref<keelstone::FBEditingContext> &context = owner.editingContext();
    if (!context)
        return bool(owner.primaryKey());
    return context->deletedObjects()->indexOfObjectIdenticalTo(core::Id(&owner)) >= 0;
}

} // namespace

core::Ref<keelstone::FBObject> Bookmark::destination()
{
    // The order decides when several owners are set: book, then document, then folder.
    for (const char *inverse :
         {"backTo_Book_bookmarks", "backTo_Document_bookmarks", "backTo_Folder_bookmarks"}) {
        auto owner = core::cast<keelstone::FBObject>(valueForKey(QString::fromLatin1(inverse)));
        // An owner that is gone does not end the search: with a deleted book and a live folder,
        // the folder is the answer.
        if (owner && !isGone(*owner))
            return owner;
    }
    return {};
}

core::Ref<core::String> Bookmark::itemTitle()
{
    const core::Ref<keelstone::FBObject> owner = destination();
    return owner ? core::cast<core::String>(owner->valueForKey(QStringLiteral("string"))) : nullptr;
}

core::Ref<ui::Image> Bookmark::itemImage()
{
    const core::Ref<keelstone::FBObject> owner = destination();
    core::Class *cls = owner ? owner->classObject() : nullptr;
    const core::Selector bigImage("bigImage");
    // An owner whose class offers no "bigImage" gives no image instead of a failed call.
    if (!cls || !cls->respondsToSelector(bigImage))
        return {};
    return core::cast<ui::Image>(cls->perform(bigImage).object());
}

} // namespace tessaline
