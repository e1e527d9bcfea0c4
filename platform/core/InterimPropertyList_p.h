#pragma once

// INTERIM, to be replaced: the property-list text reader and writer of this layer
// (PropertyList.h: core::readPropertyList, the writer and the strings-file reader) is
// not in the tree yet. Until it is, user defaults are stored as tagged JSON and string
// tables are read by the small parser below. Once it lands, UserDefaults.cpp and
// Bundle.cpp switch to it (the only two callers) and this file goes.

#include "Fwd.h"
#include "Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

namespace core::interim {

// Whether the object is a property-list value: String, Number, Data, Array or
// Dictionary with text keys, all the way down.
[[nodiscard]] bool isPropertyList(const Object *o);

// A dictionary of property-list values as text, and back. Kinds, order and data survive.
[[nodiscard]] QByteArray writeSettings(const Ref<Dictionary> &settings);
[[nodiscard]] Result<Ref<Dictionary>> readSettings(QByteArrayView text);

// A strings file: "key" = "value"; entries, comments, UTF-8 or UTF-16 with a byte-order mark.
[[nodiscard]] Result<QHash<QString, QString>> readStringsFile(QByteArrayView bytes);

} // namespace core::interim
