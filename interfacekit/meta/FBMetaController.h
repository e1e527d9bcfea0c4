#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace core {
class Data;
class Date;
} // namespace core

namespace keelstone {
class FBEditingContext;
class FBModel;
class FBObject;
class FBSQLExpression;
} // namespace keelstone

namespace panelore {

// Platforms of stored classes bundles.
enum PLATFORM_IDENT : int
{
    COCOA_MACOSX = 0,
    GNUSTEP_SOLARIS = 1,
};

// A session's private connection to its database's meta data, opened with the session's
// login on the meta model "Meta" (tables in the schema "META", owned by the user "META").
// It keeps the meta tables in shape (for the system user, at opening), stores and reads the
// object model in the "_Model_" row named "_SYSTEM", brings the schema "_SYSTEM" in line
// with an object model, reads users, groups, members and default row privileges, and for
// the system user changes them.
//
// Every read ends the transaction it opened. The password is kept in memory to switch the
// session user back to "_SYSTEM" after work as "META"; it appears in no text the meta
// controller writes or shows. Names go into SQL as delimited identifiers and the password
// digest as a string literal, their quotes doubled.
class PANELORE_EXPORT FBMetaController : public core::Object
{
    CORE_OBJECT(FBMetaController)
public:
    FBMetaController();
    // Shuts the editing context down.
    ~FBMetaController() override;

    // nil when the meta model cannot be read (the collected messages are shown), when no
    // connection can be made (Panelore message 5 with host, database, port and user is
    // collected) or when the system user's meta tables cannot be secured ("Failure while
    // securing existence of meta tables!" is collected).
    static core::Ref<FBMetaController> initWithHostDatabasePortUsernamePasswordDatabasePassword(
        const QString &host, const QString &database, const QString &port, const QString &username,
        const QString &password, const QString &databasePassword);
    static core::Ref<FBMetaController>
    initWithHostDatabasePortUsernamePasswordDatabasePasswordModel(
        const QString &host, const QString &database, const QString &port, const QString &username,
        const QString &password, const QString &databasePassword, const QString &modelName);

    [[nodiscard]] const core::Ref<keelstone::FBEditingContext> &editingContext() const
    {
        return _editingContext;
    }
    // A copy of the login's connection dictionary (passwords included: never log it).
    [[nodiscard]] core::Ref<core::Dictionary> connectionDictionary() const;
    [[nodiscard]] const QString &currentUser() const { return _user; }
    [[nodiscard]] bool isSystemSession() const { return _isSystemSession; }

    // Brings the schema "META" in line with the meta model, as "META", without dropping
    // anything; YES when that worked (a failure is logged).
    bool secureExistenceOfMetaTables();
    // Runs each statement's text in order; raises "SQLException" at the first refusal.
    void executeStatements(const std::vector<core::Ref<keelstone::FBSQLExpression>> &statements);

    // Users and groups as dictionaries of their rows' values.
    [[nodiscard]] core::Ref<core::Array> users();
    [[nodiscard]] core::Ref<core::Array> groups();
    [[nodiscard]] core::Ref<core::Array> membersOfGroup(const QString &group);
    // A null text when the user has none.
    [[nodiscard]] QString defaultGroupForUser(const QString &user);
    // The mask of the table's default privileges (for the user when one is given); nil
    // without a table or a row.
    [[nodiscard]] core::Id defaultPrivilegesForUserTableName(const QString &user,
                                                             const QString &table);

    // For the system user only (others get the "UserMustBeSystem" alert and nothing is
    // sent); a refusal is logged.
    void addGroup(const QString &group);
    void removeGroup(const QString &group);
    void addUser(const QString &user);
    void removeUser(const QString &user);
    void addMemberToGroup(const QString &user, const QString &group);
    void removeMemberFromGroup(const QString &user, const QString &group);
    // For every user the server lets do it; a refusal is shown in an alert. A null group
    // clears the default group.
    void setDefaultGroupForUser(const QString &group, const QString &user);
    // The privileges text is the row-privileges page's, inserted as it comes; a null user
    // sets the defaults for everybody.
    void setDefaultPrivilegesUserTables(const QString &privileges, const QString &user,
                                        const QStringList &tables);
    // Nothing for "META"; for "_SYSTEM" "META" gets the same password. An empty password
    // stays empty.
    void setPasswordForUser(const QString &password, const QString &user);

    // Stores the object model's property list and brings the schema "_SYSTEM" in line with
    // it. Drop statements are listed in an alert first; unless the user answers "Yes" the
    // transaction is rolled back and NO answered. A statement or save the server refuses
    // raises; a list that cannot be serialized raises "Invalid propertyList".
    bool setOBModelPropertyList(const core::Ref<core::Array> &propertyList);
    bool setOBModelPropertyListAllowDestruction(const core::Ref<core::Array> &propertyList,
                                                bool allowDestruction);
    // The stored list (also one written in the platform's older serialized form); nil
    // without one.
    [[nodiscard]] core::Ref<core::Array> obmodelPropertyList();
    [[nodiscard]] core::Ref<core::Date> propertyListDate();
    // Whether bringing "_SYSTEM" in line with the list needs any statement; YES also when
    // the comparison fails.
    [[nodiscard]] bool
    requiresModificationsAllowDestruction(const core::Ref<core::Array> &propertyList,
                                          bool allowDestruction);

    // Classes bundles: the serialized file wrapper of a folder, one per platform.
    void setClassesBundleFromPathForPlatform(const QString &path, PLATFORM_IDENT platform);
    void setClassesBundleForPlatform(const core::Ref<core::Data> &data, PLATFORM_IDENT platform);
    [[nodiscard]] core::Ref<core::Data> classesBundleForPlatform(PLATFORM_IDENT platform);
    [[nodiscard]] core::Ref<core::Date> classesBundleDateForPlatform(PLATFORM_IDENT platform);

private:
    // Ends the transaction a read opened, unless work waits in it.
    void endRead();
    // The "_Model_" row named "_SYSTEM"; made (with a new database identifier) when asked.
    core::Ref<keelstone::FBObject> modelRow(bool create);
    [[nodiscard]] core::Ref<keelstone::FBObject> platformRow(PLATFORM_IDENT platform);
    // The last row of the entity matching every key/value pair; nil when none.
    core::Ref<keelstone::FBObject> lastRow(const QString &entity,
                                           const std::vector<std::pair<QString, core::Id>> &where);
    core::Ref<core::Array> rowValues(const QString &entity);
    // Runs the administration texts and commits; a refusal is logged, and shown when asked.
    bool runAdministration(const QStringList &statements, bool showRefusal);
    [[nodiscard]] bool checkSystemUser() const;
    void becomePessimisticSystemUser();

    core::Ref<keelstone::FBEditingContext> _editingContext;
    QString _user;
    QString _password;
    bool _isSystemSession = false;
};

} // namespace panelore
