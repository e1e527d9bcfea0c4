#pragma once

// The rebuilding operations of the stored classes, one topic file each (Book_Archiving.cpp
// ...): each answers the object of an archive index, rebuilt once per read through the
// reader's object map; nil when the entry cannot be rebuilt.
#include "ArchiveKind.h"

#include <platform/core/runtime/Ref.h>

#include <QString>

#include <optional>

namespace core {
class Dictionary;
}

namespace keelstone {
class FBObject;
}

namespace tessaline {

class Body;
class Link;
class ObjectUnarchiver;

[[nodiscard]] core::Ref<keelstone::FBObject> bookForBookIndex(int index, ObjectUnarchiver &coder);
[[nodiscard]] core::Ref<keelstone::FBObject> folderForFolderIndex(int index,
                                                                  ObjectUnarchiver &coder);
[[nodiscard]] core::Ref<keelstone::FBObject> chapterForChapterIndex(int index,
                                                                    ObjectUnarchiver &coder);
[[nodiscard]] core::Ref<keelstone::FBObject> fileForFileIndex(int index, ObjectUnarchiver &coder);
[[nodiscard]] core::Ref<keelstone::FBObject> sectionForSectionIndex(int index,
                                                                    ObjectUnarchiver &coder);
[[nodiscard]] core::Ref<keelstone::FBObject> categoryForCategoryIndex(int index,
                                                                      ObjectUnarchiver &coder);
// nil for no index.
[[nodiscard]] core::Ref<Body> bodyForBodyIndex(std::optional<int> index, ObjectUnarchiver &coder);
[[nodiscard]] core::Ref<keelstone::FBObject> propertyForPropertyIndex(int index,
                                                                      ObjectUnarchiver &coder);
[[nodiscard]] core::Ref<Link> linkForLinkIndex(int index, ObjectUnarchiver &coder);
[[nodiscard]] core::Ref<keelstone::FBObject>
bibliographyForBibliographyIndex(int index, ObjectUnarchiver &coder);
// The rebuild of the kind.
[[nodiscard]] core::Ref<keelstone::FBObject> objectForIndex(ArchiveKind kind, int index,
                                                            ObjectUnarchiver &coder);

// The entry's index under the key; nothing when absent.
[[nodiscard]] std::optional<int> entryIndex(const core::Dictionary &entry, const QString &key);
// The rebuilt objects of the entry's index list, those that could not be rebuilt left out.
[[nodiscard]] core::Ref<core::Array> rebuiltObjects(const core::Dictionary &entry,
                                                    const QString &key, ArchiveKind kind,
                                                    ObjectUnarchiver &coder);
// Sets the owned body under the key; a body made at the owner's insertion that it replaces
// is deleted, so that it is not saved with nothing owning it.
void replaceOwnedBody(keelstone::FBObject &owner, const QString &key, const core::Ref<Body> &body);
// Sets a signed root's "signature" from the entry and decodes it.
void takeSignature(keelstone::FBObject &root, const core::Dictionary &entry);
// Sets "categories" to the rebuilt categories of "categoryIndexes"; an entry without the
// key, or whose indexes name no category entry, leaves the categories as they are.
void takeCategories(keelstone::FBObject &object, const core::Dictionary &entry,
                    ObjectUnarchiver &coder);

} // namespace tessaline
