#pragma once

#include <formula/TessalineExport.h>

#include <persistence/objects/FBObject.h>

namespace ui {
class Image;
}

namespace tessaline {

// A user's bookmark (entity "Bookmark", "user" the login name) held by the "bookmarks" of a
// book, a document or a folder; shown as an item with its destination's title and image.
class TESSALINE_EXPORT Bookmark : public keelstone::FBObject
{
    CORE_OBJECT(Bookmark)
public:
    Bookmark();
    ~Bookmark() override;

    // The owning book, else document, else folder; nil when none holds it (any more).
    [[nodiscard]] core::Ref<keelstone::FBObject> destination();
    // The destination's "string"; nil without destination.
    [[nodiscard]] core::Ref<core::String> itemTitle();
    // The class operation "bigImage" of the destination's class; nil without destination.
    [[nodiscard]] core::Ref<ui::Image> itemImage();
};

} // namespace tessaline
