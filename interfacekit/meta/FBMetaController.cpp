/*
 * Opens a session on a database through a model and gives the reads and statements of the meta
 * layer a shared editing context. The initializer loads the model, gives it the connection data,
 * builds the context and notes who is connected; for the system user it also brings the meta
 * tables up to date. A failure at any of these steps yields nil, with the reason left in or shown
 * by FBErrorManager. Reads go through lastRow, and endRead closes them without touching unsaved
 * work.
 */
#include "FBMetaController.h"

#include "MetaStatements_p.h"

#include <interfacekit/base/Panelore.h>

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/context/FBEditingContext.h>
#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/model/FBModel.h>
#include <persistence/qualifiers/FBAndQualifier.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>
#include <persistence/objects/FBObject.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/ui/app/Alert.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/String.h>

namespace panelore {

using keelstone::FBEditingContext;
using keelstone::FBErrorManager;
using keelstone::FBObject;

CORE_DEFINE_CLASS(FBMetaController, core::Object, "FBMetaController")
{
    c.method("editingContext", &FBMetaController::editingContext);
    c.method("connectionDictionary", &FBMetaController::connectionDictionary);
    c.method("currentUser", &FBMetaController::currentUser);
    c.method("isSystemSession", &FBMetaController::isSystemSession);
    c.method("users", &FBMetaController::users);
    c.method("groups", &FBMetaController::groups);
}

namespace meta {

// Makes an SQL delimited identifier. A quote inside is doubled so that it does not end the name
// early: a"b becomes "a""b".
QString delimited(const QString &name)
{
    QString doubled = name;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

// The same for an SQL character literal with single quotes: it's becomes 'it''s'.
QString literal(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

void showAlert(const QString &text)
{
    ui::runAlertPanel(QString(), text, Panelore::localizedString(QStringLiteral("Ok")), QString(),
                      QString());
}

} // namespace meta

namespace {

// The connection data of message 5: never a password.
QString connectionText(const QString &host, const QString &database, const QString &port,
                       const QString &user)
{
    // The four values go in with one arg call, which replaces in a single pass, so a "%1" inside a
    // database name stays as it is. An empty port reads "default".
    return QStringLiteral("host %1, database %2, port %3, user %4")
        .arg(host, database, port.isEmpty() ? QStringLiteral("default") : port, user);
}

} // namespace

FBMetaController::FBMetaController() = default;

FBMetaController::~FBMetaController()
{
    // Runs for failed initializations too, when the half-made controller is dropped; the context
    // is null if it was never created.
    if (_editingContext)
        _editingContext->shutdown();
}

core::Ref<FBMetaController>
FBMetaController::initWithHostDatabasePortUsernamePasswordDatabasePassword(
    const QString &host, const QString &database, const QString &port, const QString &username,
    const QString &password, const QString &databasePassword)
{
    return initWithHostDatabasePortUsernamePasswordDatabasePasswordModel(
        host, database, port, username, password, databasePassword, QStringLiteral("Meta"));
}

core::Ref<FBMetaController>
FBMetaController::initWithHostDatabasePortUsernamePasswordDatabasePasswordModel(
    const QString &host, const QString &database, const QString &port, const QString &username,
    const QString &password, const QString &databasePassword, const QString &modelName)
{
    // Cleared first, so that a message found after a failed load comes from this load and not from
    // earlier work.
    FBErrorManager::clear();
    const core::Ref<keelstone::FBModel> model = keelstone::FBModel::initWithModelName(modelName);
    if (!model) {
        const QString collected = FBErrorManager::errorMessage();
        // The collected message wins; the general one is used only when nothing was collected. It
        // is output at once, whereas the failures further down only add a message for the caller
        // to show.
        FBErrorManager::outputMessage(
            collected.isEmpty()
                ? core::format(QStringLiteral("Model %@ could not be created from file!"),
                               modelName)
                : collected);
        return {};
    }
    // Has to precede the context, which is created from the model alone and receives the
    // connection data by no other way.
    model->setHostDatabasePortUsernamePasswordDatabasePassword(host, database, port, username,
                                                               password, databasePassword);
    auto controller = core::make<FBMetaController>();
    controller->_editingContext = FBEditingContext::createEditingContextForModel(model);
    if (!controller->_editingContext) {
        FBErrorManager::addMessage(core::format(Panelore::messageForErrorCode(5),
                                                connectionText(host, database, port, username)));
        return {};
    }
    const core::Ref<keelstone::FBDatabaseChannel> channel =
        controller->_editingContext->databaseChannel();
    // The channel's user name, not the one passed in, decides whether this is a system session.
    controller->_user = channel->username();
    controller->_password = password.isNull() ? QStringLiteral("") : password;
    controller->_isSystemSession = controller->_user == meta::SystemUser;
    // Another default schema is only logged; the controller is still made.
    if (channel->currentSchema() != meta::SystemUser)
        core::Log::warning(
            core::format(QStringLiteral("Warning: Default schema for %@ should be %@"), username,
                         meta::SystemUser));
    // The context is rolled back before the session may change its user below.
    controller->_editingContext->rollback();
    // Other users skip the table check. When it fails, returning nil releases the controller,
    // whose destructor shuts the context down.
    if (controller->_isSystemSession && !controller->secureExistenceOfMetaTables()) {
        FBErrorManager::addMessage(
            QStringLiteral("Failure while securing existence of meta tables!"));
        return {};
    }
    return controller;
}

core::Ref<core::Dictionary> FBMetaController::connectionDictionary() const
{
    if (!_editingContext)
        return {};
    // The caller gets a copy, not the model's own dictionary.
    return core::cast<core::Dictionary>(_editingContext->model()->connectionDictionary()->copy());
}

// Switches the session to the meta user, creates what the model needs and the schema lacks,
// commits, and switches back to the system user. Any exception on the way rolls the work back and
// gives false.
bool FBMetaController::secureExistenceOfMetaTables()
{
    const core::Ref<keelstone::FBDatabaseChannel> channel = _editingContext->databaseChannel();
    try {
        if (!channel->isPessimistic())
            channel->setPessimistic();
        channel->setSessionAuthorization(meta::MetaUser);
        const core::Ref<keelstone::FBModel> &model = _editingContext->model();
        using keelstone::FBSQLExpression;
        const auto tables =
            FBSQLExpression::statementsToUpdateSchemaForModelDatabaseChannelAllowDestruction(
                meta::MetaUser, model, channel, false);
        // Null means that the schema could not be read; an empty list just means that there is
        // nothing to change. The exception is caught below, so the user is switched back there as
        // well.
        if (!tables)
            core::Exception::raise(core::InternalInconsistencyException,
                                   QStringLiteral("The schema META could not be read"));
        executeStatements(*tables);
        // Worked out only after the table statements have run, since constraints need their
        // tables. Null is passed over here, unlike above.
        const auto keys = FBSQLExpression::statementsToUpdateConstraintsForModelDatabaseChannel(
            meta::MetaUser, model, channel);
        if (keys)
            executeStatements(*keys);
        // The commit comes while the session is still the meta user's; only then does it change
        // back.
        _editingContext->commit();
        channel->setSessionAuthorizationSuperPassword(meta::SystemUser, _password);
        return true;
    } catch (const core::Exception &e) {
        core::Log::error(e.description());
        // The work as META is gone with the rollback; the session goes on as the system user.
        channel->rollback();
        // A failure to switch back is swallowed, as the result is false already and the
        // initializer then gives up the controller.
        try {
            channel->setSessionAuthorizationSuperPassword(meta::SystemUser, _password);
        } catch (const core::Exception &) {
        }
        return false;
    }
}

void FBMetaController::executeStatements(
    const std::vector<core::Ref<keelstone::FBSQLExpression>> &statements)
{
    // Runs in list order; an exception ends the loop and leaves the remaining statements unrun.
    for (const auto &statement : statements)
        _editingContext->executeDirectSQL(statement->statement());
}

void FBMetaController::endRead()
{
    // With unsaved changes the transaction stays open, because a rollback would discard them.
    if (!_editingContext->hasChanges())
        _editingContext->rollback();
}

core::Ref<FBObject>
FBMetaController::lastRow(const QString &entity,
                          const std::vector<std::pair<QString, core::Id>> &where)
{
    // Other sessions change these rows: what the context holds from earlier reads is read
    // anew (work not saved yet stays).
    _editingContext->collectGarbageAndInvalidate(true);
    std::vector<core::Ref<keelstone::FBQualifier>> conditions;
    // Each pair becomes an equality test, and a row must meet all of them.
    for (const auto &[key, value] : where)
        conditions.push_back(keelstone::FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
            key, core::Selector("isEqualTo:"), value));
    // No sort order is given, so which of several matches comes last is up to the fetch; a
    // condition that fits one row makes the result definite.
    const core::Ref<core::Array> rows = _editingContext->objectsWithFetchSpecification(
        keelstone::FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
            entity, keelstone::FBAndQualifier::qualifierWithQualifierArray(conditions), {}));
    return rows ? core::cast<FBObject>(rows->lastObject()) : core::Ref<FBObject>();
}

} // namespace panelore
