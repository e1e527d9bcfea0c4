#pragma once

#include <platform/dbclient/DBClientExport.h>

#include <QString>

namespace dbclient {

// The names by which the launcher knows its databases. A valid name becomes a folder
// name, so it can never climb out of the launcher's folder.
class DBCLIENT_EXPORT DatabaseNames
{
public:
    // ^[A-Za-z0-9][A-Za-z0-9_.-]{0,62}$, but not "launcher." followed by anything: the
    // launcher's own files in the data folder have such names.
    [[nodiscard]] static bool isValid(const QString &name);
    // Trimmed, inner white space removed, case kept.
    [[nodiscard]] static QString compact(const QString &name);
};

} // namespace dbclient
