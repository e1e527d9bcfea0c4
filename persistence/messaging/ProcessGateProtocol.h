#pragma once

#include <persistence/KeelstoneExport.h>

#include <QString>

namespace core {
class Protocol;
}

namespace keelstone {

// What a job tool may ask of the application's job window, and nothing else:
//   userInfo                          the job dictionary
//   printString:                      text appended to the job's log as it stands
//   printLocalizedString:             a string-table key; its text and a line feed
//   printLocalizedString:argument:    the key's text as a format of the one object
//   TIFFRepresentationForImage:       a ProcessGateImage rendered as TIFF data
// Declared once here, where the application and every tool link it.
inline const QString ProcessGateProtocolName = QStringLiteral("ProcessGateProtocol");

[[nodiscard]] KEELSTONE_EXPORT const core::Protocol *processGateProtocol();

} // namespace keelstone
