#pragma once

#include <platform/ui/UIExport.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

namespace ui {

// The file-name list as it travels between programs: a text/uri-list. Reading keeps only
// file: URLs of this machine (no host, or "localhost") whose path is absolute and holds no
// NUL; every other entry is left out, never turned into a local path. Comment lines and
// blank lines are skipped.
[[nodiscard]] UI_EXPORT QStringList readFileNameList(QByteArrayView uriList);
// Absolute paths as file: URLs, each line ended by CR LF.
[[nodiscard]] UI_EXPORT QByteArray writeFileNameList(const QStringList &paths);

} // namespace ui
