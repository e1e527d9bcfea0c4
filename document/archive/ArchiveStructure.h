#pragma once

// The structural check of an archive dictionary, run before the reader touches a stored
// object, and the ownership it finds there. Pure: property-list objects in, answers out.
#include "ArchiveKind.h"

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Fwd.h>
#include <platform/core/runtime/Result.h>

#include <QHash>

#include <optional>

namespace tessaline {

// An archived object: its kind and its archive index.
struct ArchiveObject
{
    ArchiveKind kind = ArchiveKind::Book;
    int index = 0;
    constexpr bool operator==(const ArchiveObject &) const = default;
};

// How deep ownership may nest (section in section, body in section, property in body ...):
// far above any real document, and low enough that reading a chain this deep stays well
// within the main thread's stack, sanitizers included.
inline constexpr int MaxArchiveOwnershipDepth = 200;

// The property classes and link classes a reader makes; "Emphasis" entries of the older
// layout are set aside, never made.
[[nodiscard]] TESSALINE_EXPORT bool isArchivedPropertyClass(const QString &name);
[[nodiscard]] TESSALINE_EXPORT bool isArchivedLinkClass(const QString &name);

// What the check found: each owned object's owner. Owners form a forest no deeper than
// MaxArchiveOwnershipDepth, so the containment questions always end.
class TESSALINE_EXPORT ArchiveStructure
{
public:
    // The archive's structure, or why the read would fail or misbehave on it: values of the
    // wrong type, indexes that are no whole 32-bit numbers, a section of another entity, an
    // object owned twice or in a cycle or too deep, a folder file name that is not a single
    // path component, a body naming a property or link that would not be rebuilt, and older
    // layout emphasis ranges outside their text or overlapping. The text names kind, index
    // and key.
    [[nodiscard]] static core::Result<ArchiveStructure> check(const core::Dictionary &archive);

    [[nodiscard]] std::optional<ArchiveObject> ownerOf(ArchiveObject object) const;
    // YES when `inner` is `outer` or is owned, at any depth, by it: a section's subsections
    // and bodies, a body's properties and links, a figure's caption, a footnote's body.
    [[nodiscard]] bool contains(ArchiveObject outer, ArchiveObject inner) const;

private:
    QHash<quint64, quint64> _owners;
};

// The archive index of a value: a whole number in the signed 32-bit range, else nothing.
[[nodiscard]] TESSALINE_EXPORT std::optional<int> archiveIndexOf(const core::Id &value);

} // namespace tessaline
