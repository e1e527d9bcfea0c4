#pragma once

// A database for the document model: Tessaline's object model read from the library's bundle
// and converted into the database model that contexts work on, and the schema of a database
// brought in line with it. Used by the tests and programs of the document model and of the
// layers above it; the library itself never converts a model.
#include <platform/core/runtime/Ref.h>
#include <platform/core/runtime/Result.h>

#include <QString>
#include <QStringList>

namespace keelstone {
class FBDatabaseChannel;
class FBModel;
} // namespace keelstone
namespace modelry {
class OBModel;
}

namespace documenttesting {

// The path of the object-model resource ("Tessaline.lumenforms"); null when it is missing.
[[nodiscard]] QString objectModelPath();
// The object model, or why it cannot be read.
[[nodiscard]] core::Result<core::Ref<modelry::OBModel>> documentObjectModel();
// The object model converted without meta entities, without connection dictionary; raises
// the internal-inconsistency exception when the resource cannot be read.
[[nodiscard]] core::Ref<keelstone::FBModel> documentDatabaseModel();
// One such model for the whole process, for objects made in memory.
[[nodiscard]] const core::Ref<keelstone::FBModel> &sharedDocumentDatabaseModel();
// The same with the connection dictionary of that database, user and password.
[[nodiscard]] core::Ref<keelstone::FBModel> documentDatabaseModelFor(const QString &host,
                                                                     const QString &database,
                                                                     const QString &user,
                                                                     const QString &password);

// The statements that would bring the current schema of the channel's session in line with
// the model: the tables and columns, then the key constraints. Destroys nothing.
[[nodiscard]] core::Result<QStringList>
schemaStatements(keelstone::FBDatabaseChannel &channel, const core::Ref<keelstone::FBModel> &model);
// Runs the table statements, then the constraint statements that the new tables ask for, and
// commits: an empty text, or what failed.
[[nodiscard]] QString updateSchema(keelstone::FBDatabaseChannel &channel,
                                   const core::Ref<keelstone::FBModel> &model);

} // namespace documenttesting
