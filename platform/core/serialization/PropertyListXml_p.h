#pragma once

#include "platform/core/serialization/PropertyList.h"

#include <QStringView>

namespace core::plist {

// Whether a text (after a UTF-8 byte-order mark and blanks) is an XML property list.
[[nodiscard]] bool looksLikeXml(QByteArrayView text);
// Reads an XML property list: plist, dict (key and value), array, string, data (base64),
// date (ISO 8601), integer, real, true and false, nested no deeper than the text reader
// allows. The error reads "line L, column C (offset O): what".
[[nodiscard]] Result<Id> readXmlPropertyList(QStringView text, PlistMutability mutability);

} // namespace core::plist
