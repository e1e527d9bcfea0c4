#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Fwd.h>

namespace keelstone {
class FBEditingContext;
class FBObject;
} // namespace keelstone

namespace tessaline {

class Link;

// What the reader of a document archive answers to the body-text reader while it reads: in
// an archive the elements name archive indexes ("linkId", "propertyId") in place of primary
// keys, and the reader resolves them to the objects it made for that reading.
class TESSALINE_EXPORT ObjectUnarchiverProtocol
{
public:
    virtual ~ObjectUnarchiverProtocol();
    // The link made for the archive index; nil when the archive has none.
    [[nodiscard]] virtual core::Ref<Link> linkForLinkIndex(const core::Id &linkIndex) = 0;
    // The stored object the archive's entry of that index stands for, the same object on
    // every call for one index during one reading: one of the target database that may be
    // reused, else a new object of the entry's class inserted into the context; nil when the
    // entry names no class.
    [[nodiscard]] virtual core::Ref<keelstone::FBObject> propertyForPropertyIndexEditingContext(
        const core::Id &propertyIndex, const core::Ref<keelstone::FBEditingContext> &context) = 0;
};

} // namespace tessaline
