#pragma once

#include <formula/TessalineExport.h>

#include <QString>

namespace tessaline {

// The ten kinds of archived objects; each is numbered on its own.
enum class ArchiveKind
{
    Book,
    Folder,
    Chapter,
    File,
    Section,
    Category,
    Body,
    Property,
    Link,
    Bibliography,
};
inline constexpr int ArchiveKindCount = 10;

// The kind's short name as the archive's keys use it ("book" in "bookPropDic").
[[nodiscard]] TESSALINE_EXPORT QString archiveKindName(ArchiveKind kind);

} // namespace tessaline
