#pragma once

// What a database holds, table by table, for tests that show a job changed nothing (or only
// what it should): every row of every table of a model, as the connection's user reads them.
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>

#include <platform/core/values/Array.h>
#include <platform/dbclient/client/FBDatabaseConnection.h>
#include <platform/dbclient/testing/LiveDatabase.h>

#include <QMap>
#include <QStringList>

namespace jobgate {

// Table name to its rows' descriptions in key order; a table the user may not read holds
// "<refused>".
inline QMap<QString, QStringList> tableRows(dbclient::FBDatabaseConnection &connection,
                                            const keelstone::FBModel &model)
{
    QMap<QString, QStringList> out;
    for (const auto &entity : model.entities()) {
        const QString table = entity->externalName();
        if (table.isEmpty() || out.contains(table))
            continue;
        auto rows = livetest::rowsOf(connection,
                                     QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(table));
        QStringList described;
        if (!rows)
            described << QStringLiteral("<refused>");
        else
            for (const core::Id &row : *rows)
                described << row->description();
        out.insert(table, described);
    }
    return out;
}

} // namespace jobgate
