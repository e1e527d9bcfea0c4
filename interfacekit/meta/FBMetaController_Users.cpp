// Users, groups, members, default groups, default row privileges and passwords: read
// through the meta views, changed with the server's administration statements.
#include "FBMetaController.h"

#include "MetaStatements_p.h"

#include <interfacekit/base/Panelore.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/model/FBModel.h>
#include <persistence/objects/FBObject.h>
#include <persistence/qualifiers/FBQualifier.h>

#include <platform/dbclient/client/FBPasswordDigest.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/String.h>

namespace panelore {

using keelstone::FBObject;
using meta::delimited;

namespace {

// Reads users, groups, members and defaults as rows through the editing context, and changes them
// by sending SQL text. Reads copy what they need out of the rows before ending the transaction, so
// callers get plain values and no live objects. Changes build their text with quoted names and
// pass it to runAdministration, which sends it and commits. Methods that add or remove users,
// groups and members first ask checkSystemUser; those for defaults and passwords leave that
// decision to the server.
core::Ref<core::Array> valuesOf(const core::Ref<core::Array> &rows)
{
    auto out = core::MutableArray::with();
    if (rows)
        for (const core::Id &object : *rows)
            if (auto row = core::cast<FBObject>(object))
                out->addObject(row->keyValueDic());
    return out;
}

} // namespace

// Fetches every row of the entity, with neither qualifier nor sort order, so callers must not
// count on an order.
core::Ref<core::Array> FBMetaController::rowValues(const QString &entity)
{
    core::Ref<core::Array> rows;
    _editingContext->collectGarbageAndInvalidate(true);
    try {
        rows = _editingContext->objectsWithFetchSpecification(
            keelstone::FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
                entity, nullptr, {}));
    } catch (...) {
        // A failed fetch must not leave its transaction open, so it is rolled back before the
        // exception goes on to the caller.
        _editingContext->rollback();
        throw;
    }
    // The dictionaries are built before the rollback, while the rows can still be read.
    const core::Ref<core::Array> values = valuesOf(rows);
    _editingContext->rollback();
    return values;
}

core::Ref<core::Array> FBMetaController::users()
{
    return rowValues(QStringLiteral("_User_"));
}

core::Ref<core::Array> FBMetaController::groups()
{
    return rowValues(QStringLiteral("_Group_"));
}

core::Ref<core::Array> FBMetaController::membersOfGroup(const QString &group)
{
    const core::Ref<FBObject> row =
        lastRow(QStringLiteral("_Group_"), {{QStringLiteral("groupName"), core::str(group)}});
    // An unknown group passes nil to valuesOf, which answers an empty array. Callers therefore see
    // the same result for a missing group and for a group without members.
    const core::Ref<core::Array> members =
        valuesOf(row ? core::cast<core::Array>(row->valueForKey(QStringLiteral("users")))
                     : core::Ref<core::Array>());
    _editingContext->rollback();
    return members;
}

QString FBMetaController::defaultGroupForUser(const QString &user)
{
    const core::Ref<FBObject> row =
        lastRow(QStringLiteral("_User_"), {{QStringLiteral("username"), core::str(user)}});
    // The relationship is followed and the name read before the rollback. A missing user, a user
    // without a default group and a name that is not a string all end in a null text.
    const auto group = row ? core::cast<FBObject>(row->valueForKey(QStringLiteral("defaultGroup")))
                           : core::Ref<FBObject>();
    const core::Id name = group ? group->valueForKey(QStringLiteral("groupName")) : core::Id();
    _editingContext->rollback();
    return core::cast<core::String>(name) ? core::textOf(name) : QString();
}

core::Id FBMetaController::defaultPrivilegesForUserTableName(const QString &user,
                                                             const QString &table)
{
    if (table.isEmpty())
        return {};
    std::vector<std::pair<QString, core::Id>> where{
        {QStringLiteral("table.tableName"), core::str(table)}};
    // Only a null user leaves the condition out; an empty text that is not null is compared as a
    // name. Without the condition the table alone selects, and lastRow takes the last matching
    // row.
    if (!user.isNull())
        where.emplace_back(QStringLiteral("user.username"), core::str(user));
    const core::Ref<FBObject> row = lastRow(QStringLiteral("_Row_Privileges_Defaults_"), where);
    const core::Id mask = row ? row->valueForKey(QStringLiteral("mask")) : core::Id();
    endRead();
    return mask;
}

// Must be asked before any text is sent: the callers skip runAdministration when it answers false,
// and the alert has then been shown already.
bool FBMetaController::checkSystemUser() const
{
    if (_isSystemSession)
        return true;
    meta::showAlert(Panelore::localizedString(QStringLiteral("UserMustBeSystem")));
    return false;
}

// Sends the texts in order and commits once after the last. The first refusal leaves the loop, so
// with three statements and a refusal of the second, neither the third nor the commit is sent.
// Refusals reach callers only as false, and just the password change looks at it.
bool FBMetaController::runAdministration(const QStringList &statements, bool showRefusal)
{
    try {
        for (const QString &statement : statements)
            _editingContext->executeDirectSQL(statement);
        _editingContext->commit();
        return true;
    } catch (const core::Exception &e) {
        core::Log::warning(e.description());
        if (showRefusal)
            meta::showAlert(e.description());
        return false;
    }
}

void FBMetaController::addGroup(const QString &group)
{
    if (checkSystemUser())
        runAdministration({QStringLiteral("CREATE GROUP %1;").arg(delimited(group))}, false);
}

void FBMetaController::removeGroup(const QString &group)
{
    if (checkSystemUser())
        runAdministration({QStringLiteral("DROP GROUP %1 CASCADE;").arg(delimited(group))}, false);
}

void FBMetaController::addUser(const QString &user)
{
    // Both statements travel as one text, and the single argument fills %1 in both places: for the
    // user BOB it reads CREATE USER "BOB";SET DEFAULT SCHEMA "_SYSTEM" FOR USER "BOB";
    if (checkSystemUser())
        runAdministration(
            {QStringLiteral("CREATE USER %1;SET DEFAULT SCHEMA \"_SYSTEM\" FOR USER %1;")
                 .arg(delimited(user))},
            false);
}

void FBMetaController::removeUser(const QString &user)
{
    if (checkSystemUser())
        runAdministration({QStringLiteral("DROP USER %1 CASCADE;").arg(delimited(user))}, false);
}

void FBMetaController::addMemberToGroup(const QString &user, const QString &group)
{
    // Both names are filled in by one call to arg, which replaces in a single pass. A group name
    // that itself contains "%2" is therefore left alone, which two chained calls would not ensure.
    if (checkSystemUser())
        runAdministration(
            {QStringLiteral("ALTER GROUP %1 ADD USER %2;").arg(delimited(group), delimited(user))},
            false);
}

void FBMetaController::removeMemberFromGroup(const QString &user, const QString &group)
{
    if (checkSystemUser())
        runAdministration(
            {QStringLiteral("ALTER GROUP %1 DROP USER %2;").arg(delimited(group), delimited(user))},
            false);
}

void FBMetaController::setDefaultGroupForUser(const QString &group, const QString &user)
{
    // NULL has to stay a bare keyword here; passed through delimited it would name a group called
    // "NULL". An empty group name that is not null is still treated as a name.
    runAdministration(
        {QStringLiteral("ALTER USER %1 SET DEFAULT GROUP %2;")
             .arg(delimited(user), group.isNull() ? QStringLiteral("NULL") : delimited(group))},
        true);
}

void FBMetaController::setDefaultPrivilegesUserTables(const QString &privileges,
                                                      const QString &user,
                                                      const QStringList &tables)
{
    QStringList statements;
    // The table named as it stands in the schema "_SYSTEM": a name with a dot or a quote
    // stays one name.
    for (const QString &table : tables) {
        QString statement = QStringLiteral("ALTER TABLE %1.%2 SET DEFAULT PRIVILEGES (%3)")
                                .arg(delimited(meta::SystemUser), delimited(table), privileges);
        if (!user.isNull())
            statement += QStringLiteral(" USER %1;").arg(delimited(user));
        statements << statement;
    }
    // One call for the whole list, so the tables share a single commit.
    runAdministration(statements, true);
}

void FBMetaController::setPasswordForUser(const QString &password, const QString &user)
{
    // "META" has no password of its own to set: it changes only together with the system user's,
    // further down.
    if (user.compare(meta::MetaUser, Qt::CaseInsensitive) == 0)
        return;
    const bool system = user.compare(meta::SystemUser, Qt::CaseInsensitive) == 0;
    // Delimited names keep their case, so "_system" typed by the user is replaced by the exact
    // "_SYSTEM". The digest is made from this same spelling. Other names are used as they were
    // given.
    const QString name = system ? meta::SystemUser : user;
    const QString digest =
        password.isEmpty() ? QString() : dbclient::FBPasswordDigest::digestPassword(password, name);
    QStringList statements{
        QStringLiteral("ALTER USER %1 SET PASSWD %2;").arg(delimited(name), meta::literal(digest))};
    // META shares the system user's password.
    if (system)
        statements << QStringLiteral("ALTER USER %1 SET PASSWD %2;")
                          .arg(delimited(meta::MetaUser), meta::literal(digest));
    // After a refusal the old password must stay in memory, since the session still needs it to
    // switch users.
    if (!runAdministration(statements, true))
        return;
    // The session's own login changed: switching back to it, and the contexts made from
    // the connection dictionary, take the new password.
    if (name.compare(_user, Qt::CaseInsensitive) == 0) {
        // A null password is stored as an empty text, so _password is never null after a change.
        _password = password.isNull() ? QStringLiteral("") : password;
        _editingContext->model()->setPassword(_password);
    }
}

} // namespace panelore
