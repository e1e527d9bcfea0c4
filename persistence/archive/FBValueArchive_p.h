#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace keelstone::detail {

// Short ways between texts and graphs of platform values (texts, numbers, data, arrays,
// dictionaries), which is what every message of the messaging layer carries. They give
// exactly what the general way gives (FBArchiver and the property-list writer; the
// property-list reader and FBUnarchiver) and answer nothing for whatever they do not take:
// other classes, and texts that are unusual in any way (comments, other quotes or escapes,
// missing or extra fields, deep nesting). The caller then goes the general way, which
// also reports what is wrong.

// The text of the archive of the object under "rootObject".
[[nodiscard]] KEELSTONE_EXPORT std::optional<QByteArray> writeValueArchive(const core::Id &object);
// The object under "rootObject" of an archive text.
[[nodiscard]] KEELSTONE_EXPORT std::optional<core::Id> readValueArchive(QByteArrayView text);

} // namespace keelstone::detail
