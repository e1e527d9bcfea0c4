#pragma once

#include <platform/dbclient/DBClientExport.h>

#include <platform/dbclient/translator/SQLTranslator.h>

#include <platform/core/runtime/Fwd.h>
#include <platform/core/runtime/Result.h>

#include <QString>

struct pg_conn;

namespace dbclient::detail {

// The answer of an EXTRACT statement, read from the server's catalogs in the open
// transaction: for a schema {TABLES = (...); VIEWS = (...); }, for a table
// {COLUMNS = (...); CHECK = (...); "PRIMARY KEY" = {...}; "FOREIGN KEY" = (...); },
// for a view {COLUMNS = (...); }. A column is {NAME; DATATYPE; WIDTH; SCALE; } as its
// declaration spelled it. Names resolve in the current schema unless one is given; the
// hidden row columns are never shown.
core::Result<core::Id> describeObject(pg_conn *conn, const SQLStep &step);

// The property list text of an answer. Every string is quoted and every entry ends with
// ";", so the reader's repair step changes nothing; the only escapes are \" and \U,
// which that repair leaves alone (it collapses runs of backslashes).
DBCLIENT_EXPORT QString writeExtractPropertyList(const core::Id &plist);

// A declaration from a column comment "FB:<TYPE>|<WIDTH>|<SCALE>"; false when the
// comment is not one.
bool parseDeclaration(const QString &comment, QString *type, int *width, int *scale);

} // namespace dbclient::detail
