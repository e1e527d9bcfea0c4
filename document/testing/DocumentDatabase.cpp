/*
 * Turns the object model in Tessaline's bundle into a database model, and brings a database schema
 * in line with such a model. Each loading step builds on the one before: a missing resource starts
 * as a null path, becomes a failed result and ends as a raised exception. The two statement
 * helpers serve both a listing, which runs nothing, and an update, which executes on the caller's
 * channel and commits once at the end.
 */
#include "DocumentDatabase.h"

#include <objectmodel/converter/OBModelConverter.h>
#include <objectmodel/model/OBModel.h>

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/model/FBModel.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/system/Bundle.h>
#include <platform/dbclient/client/FBErrorMetaData.h>

#include <QFile>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace documenttesting {

using keelstone::FBDatabaseChannel;
using keelstone::FBModel;
using keelstone::FBSQLExpression;

namespace {

using Statements = std::optional<std::vector<core::Ref<FBSQLExpression>>>;

// The session's own schema.
Statements tableStatements(FBDatabaseChannel &channel, const core::Ref<FBModel> &model)
{
    return FBSQLExpression::statementsToUpdateSchemaForModelDatabaseChannelAllowDestruction(
        QString(), model, core::Ref<FBDatabaseChannel>(&channel), false);
}

Statements constraintStatements(FBDatabaseChannel &channel, const core::Ref<FBModel> &model)
{
    return FBSQLExpression::statementsToUpdateConstraintsForModelDatabaseChannel(
        QString(), model, core::Ref<FBDatabaseChannel>(&channel));
}

// Prefers the channel's own error data and falls back to the error manager's last message. Both
// texts go into one arg() call because Qt then replaces the markers in a single pass, so a "%2"
// inside the SQL itself stays as written.
QString refusal(FBDatabaseChannel &channel, const QString &statement)
{
    const auto errors = channel.errorMetaData();
    return QStringLiteral("Refused: %1: %2")
        .arg(statement,
             errors ? errors->allErrorMessages() : keelstone::FBErrorManager::errorMessage());
}

} // namespace

QString objectModelPath()
{
    const core::Ref<core::Bundle> bundle =
        core::Bundle::bundleForLibrary(QStringLiteral("Tessaline"));
    return bundle ? bundle->pathForResourceOfType(QStringLiteral("Tessaline"),
                                                  QStringLiteral("lumenforms"))
                  : QString();
}

core::Result<core::Ref<modelry::OBModel>> documentObjectModel()
{
    const QString path = objectModelPath();
    QFile file(path);
    // The null test comes first, so a missing bundle and an unreadable file end in the same
    // failure.
    if (path.isNull() || !file.open(QIODevice::ReadOnly))
        return core::fail(QStringLiteral("The object model of the document classes is missing"));
    return modelry::OBModel::readPropertyList(file.readAll());
}

// Reads and converts the resource anew on each call, which lets documentDatabaseModelFor() set a
// connection on its result while the shared model stays without one.
core::Ref<FBModel> documentDatabaseModel()
{
    auto obmodel = documentObjectModel();
    if (!obmodel.ok())
        core::Exception::raise(core::InternalInconsistencyException, obmodel.error());
    return modelry::OBModelConverter::initWithOBModel(obmodel.value())->fbmodelIncludingMeta(false);
}

const core::Ref<FBModel> &sharedDocumentDatabaseModel()
{
    // Made once and kept for the process's life; the leak checker is not to count what the
    // model's objects hold of each other.
    static const core::Ref<FBModel> model = [] {
#ifdef __SANITIZE_ADDRESS__
        // Covers only allocations made while this lambda runs; leaks elsewhere are still reported.
        __lsan::ScopedDisabler disabler;
#endif
        return documentDatabaseModel();
    }();
    return model;
}

core::Ref<FBModel> documentDatabaseModelFor(const QString &host, const QString &database,
                                            const QString &user, const QString &password)
{
    auto model = documentDatabaseModel();
    model->setHostDatabasePortUsernamePasswordDatabasePassword(host, database, QString(), user,
                                                               password, QString());
    return model;
}

core::Result<QStringList> schemaStatements(FBDatabaseChannel &channel,
                                           const core::Ref<FBModel> &model)
{
    QStringList out;
    // Both lists are computed before the loop starts and against the schema as it stands, since
    // nothing is executed between them. On a schema that still lacks tables, the constraint list
    // can therefore differ from the one updateSchema() gets after creating them.
    for (const Statements &statements :
         {tableStatements(channel, model), constraintStatements(channel, model)}) {
        if (!statements)
            return core::fail(QStringLiteral("The schema cannot be read"));
        for (const auto &s : *statements)
            out << s->statement();
    }
    return out;
}

QString updateSchema(FBDatabaseChannel &channel, const core::Ref<FBModel> &model)
{
    // Drops any message left by earlier work, because refusal() may fall back to the error
    // manager.
    keelstone::FBErrorManager::clear();
    // The keys refer to the tables, so they are asked for once the tables are there.
    for (int pass = 0; pass < 2; ++pass) {
        const Statements statements =
            pass == 0 ? tableStatements(channel, model) : constraintStatements(channel, model);
        if (!statements)
            return QStringLiteral("The schema cannot be read");
        // The first refused statement ends the update before the commit below, so later
        // statements, which may build on it, are not tried.
        for (const auto &s : *statements)
            if (!channel.executeSQL(s->statement()))
                return refusal(channel, s->statement());
    }
    return channel.commit() ? QString() : QStringLiteral("The schema update was not committed");
}

} // namespace documenttesting
