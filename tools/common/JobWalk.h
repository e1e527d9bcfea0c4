#pragma once

// The walk that the database jobs share over their stored objects: a to-many value in
// "sortIndex" order, a chapter's sections one at a time, and the worklist of the objects that
// the written ones refer to.
#include <tools/common/JobtoolExport.h>

#include <platform/core/runtime/Ref.h>

#include <QString>

#include <functional>
#include <vector>

namespace core {
class MutableSet;
}
namespace keelstone {
class FBEditingContext;
class FBObject;
} // namespace keelstone
namespace tessaline {
class Section;
}

namespace jobtool {

// The stored objects of a to-many value in ascending "sortIndex" order (stable; a missing
// index counts as 0).
[[nodiscard]] JOBTOOL_EXPORT std::vector<core::Ref<keelstone::FBObject>>
sortedByIndex(keelstone::FBObject &owner, const QString &key);

// The sections of a chapter (its "chapter_sections" rows in "sortIndex" order, each row's
// "section"), each in a scope of its own: fetched again by global ID, handed to `write`, then
// invalidated and the context's garbage collected, so that only one section's objects are held
// at a time however long the book.
JOBTOOL_EXPORT void forEachChapterSection(keelstone::FBEditingContext &context,
                                          keelstone::FBObject &chapter,
                                          const std::function<void(tessaline::Section &)> &write);

// The appended objects: while a referenced global ID is not in `done`, its object is fetched
// and handed to `write`, and counts as done afterwards. `write` answers NO to end the list (an
// object of a kind the tool does not write). An ID whose object is gone counts as done. Both
// sets keep insertion order, so objects come in order of first reference, and `write` may add
// to both.
JOBTOOL_EXPORT void writeReferencedObjects(keelstone::FBEditingContext &context,
                                           core::MutableSet &referenced, core::MutableSet &done,
                                           const std::function<bool(keelstone::FBObject &)> &write);

} // namespace jobtool
