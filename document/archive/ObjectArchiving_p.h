#pragma once

// The writing operations of the stored classes, one topic file each (Book_Archiving.cpp ...),
// and the archived text of attributed strings. The writer reaches them through
// encodeObjectWithArchiver.
#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

#include <QString>

#include <optional>

namespace core {
class Array;
class AttributedString;
class MutableArray;
class MutableDictionary;
} // namespace core

namespace keelstone {
class FBObject;
}

namespace tessaline {

class Bibliography;
class Body;
class Book;
class Chapter;
class Folder;
class FolderFile;
class Link;
class ObjectArchiver;
class Property;
class Section;
enum class ArchiveKind;

[[nodiscard]] std::optional<ArchiveKind> archiveKindOf(keelstone::FBObject &object);
// The object writes itself (encodeWithCoder: of its class).
void encodeObjectWithArchiver(keelstone::FBObject &object, ObjectArchiver &archiver);
// Writes a book, folder, section or bibliography and names it in its kind's root list; any
// other object raises NSInvalidArgumentException.
void encodeRootWithArchiver(keelstone::FBObject &object, ObjectArchiver &archiver);

void encodeBookWithArchiver(Book &book, ObjectArchiver &archiver);
void encodeFolderWithArchiver(Folder &folder, ObjectArchiver &archiver);
void encodeChapterWithArchiver(Chapter &chapter, ObjectArchiver &archiver);
void encodeFileWithArchiver(FolderFile &file, ObjectArchiver &archiver);
void encodeCategoryWithArchiver(keelstone::FBObject &category, ObjectArchiver &archiver);
void encodeBodyWithArchiver(Body &body, ObjectArchiver &archiver);
void encodePropertyWithArchiver(Property &property, ObjectArchiver &archiver);
void encodeLinkWithArchiver(Link &link, ObjectArchiver &archiver);
void encodeBibliographyWithArchiver(Bibliography &entry, ObjectArchiver &archiver);
// A document writes its own form; inside a text range it takes the section form.
void encodeSectionWithArchiver(Section &section, ObjectArchiver &archiver);
void encodeSectionWithArchiverAlone(Section &section, ObjectArchiver &archiver, bool alone);
// Writes the section with only the listed subsections; answers every section written below it.
[[nodiscard]] core::Ref<core::Array> encodeSectionWithArchiverSections(Section &section,
                                                                       ObjectArchiver &archiver,
                                                                       const core::Array &sections);

// The archived text of the string: carriers and links written into the archiver and turned
// into tags that name their archive indexes; each property and link met is appended to the
// arrays when they are given.
[[nodiscard]] QString archivedTextWithArchiver(const core::AttributedString &string,
                                               ObjectArchiver &archiver,
                                               core::MutableArray *properties = nullptr,
                                               core::MutableArray *links = nullptr);
// Writes a range of the section editor's string as text fragment and sections.
void encodeRangeWithArchiver(const core::AttributedString &string, core::Range range,
                             ObjectArchiver &archiver);

// Raises NSInvalidArgumentException naming the class, the key and the object's key.
[[noreturn]] void raiseMissingValue(keelstone::FBObject &object, const QString &key);
// The attribute's stored value (a subclass's valueForKey may answer a decoded form).
[[nodiscard]] core::Id storedValue(keelstone::FBObject &object, const QString &key);
void setStoredValueWhenSet(core::MutableDictionary &fields, keelstone::FBObject &object,
                           const QString &key);
// The stored value; raises as raiseMissingValue when there is none.
[[nodiscard]] core::Id requiredValue(keelstone::FBObject &object, const QString &key);
// The destinations of a to-many relationship ordered by their "sortIndex".
[[nodiscard]] core::Ref<core::Array> sortedBySortIndex(const core::Id &objects);
// The destinations of a to-many relationship as they are (an empty array for none).
[[nodiscard]] core::Ref<core::Array> relationshipObjects(const core::Id &objects);

} // namespace tessaline
