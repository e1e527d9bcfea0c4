#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Coding.h>
#include <platform/core/values/Dictionary.h>

#include <QStringList>

#include <vector>

namespace keelstone {

class FBEntity;

// The database model of one database: its entities by name and the connection
// dictionary from which a channel connects. Owns its entities; when it goes away it
// clears their model references and breaks the destination links between them, which
// would otherwise keep each other alive.
//
// Connection dictionary keys: "hostName", "databaseName", "port", "userName",
// "password", "databasePassword", "sessionName"; all values are texts. It holds
// passwords: never log it.
class KEELSTONE_EXPORT FBModel : public core::Object, public core::Coding
{
    CORE_OBJECT(FBModel)
public:
    FBModel();
    ~FBModel() override;

    // Raises the internal-inconsistency exception with the localized
    // "EntityExistsMessage" when an entity of that name is held; the model is unchanged.
    void addEntity(const core::Ref<FBEntity> &entity);
    void removeEntity(const core::Ref<FBEntity> &entity);
    // Does nothing: references to an entity are left as they are.
    void removeEntityAndReferences(const core::Ref<FBEntity> &) {}
    [[nodiscard]] core::Ref<FBEntity> entityNamed(const QString &name) const;
    [[nodiscard]] std::vector<core::Ref<FBEntity>> entities() const;
    [[nodiscard]] QStringList entityNames() const;
    [[nodiscard]] const core::Ref<core::MutableDictionary> &entityDic() const { return _entityDic; }
    // The entities that are no views.
    [[nodiscard]] std::vector<core::Ref<FBEntity>> tableEntities() const;

    [[nodiscard]] const QString &name() const { return _name; }
    void setName(const QString &name) { _name = name; }
    [[nodiscard]] core::Ref<core::Dictionary> userInfo() const { return _userInfo; }
    void setUserInfo(const core::Ref<core::Dictionary> &userInfo) { _userInfo = userInfo; }
    // The folder the model was read from; nil otherwise.
    [[nodiscard]] const QString &path() const { return _path; }
    [[nodiscard]] const QString &adaptorName() const { return _adaptorName; }

    // Each argument sets its key, or removes it when nil; "sessionName" is left alone.
    void setHostDatabasePortUsernamePasswordDatabasePassword(
        const QString &host, const QString &database, const QString &port, const QString &username,
        const QString &password, const QString &databasePassword);
    void setUserName(const QString &userName);
    void setPassword(const QString &password);
    void setSessionName(const QString &sessionName);
    // Copies the entries into the model's own dictionary.
    void setConnectionDictionary(const core::Ref<core::Dictionary> &dictionary);
    // The model's own dictionary: changes through it change the model.
    [[nodiscard]] const core::Ref<core::MutableDictionary> &connectionDictionary() const
    {
        return _connectionDic;
    }
    [[nodiscard]] QString username() const;
    [[nodiscard]] QString host() const;
    [[nodiscard]] QString database() const;
    [[nodiscard]] QString port() const;
    // The database name, or the port when no name is given.
    [[nodiscard]] QString databaseOrPort() const;

    // Writes the model's description, then each entity's, to the system log.
    void log() const;

    // Model folders. The constructors answer nil after logging what failed; reading
    // never raises for a missing or malformed file.
    static core::Ref<FBModel> initWithModelName(const QString &name, bool ignoreTables = false);
    static core::Ref<FBModel> initWithPath(const QString &path);
    static core::Ref<FBModel> initWithPropertyList(const core::Ref<core::Dictionary> &propertyList);
    // Reads the folder found as the resource "<name>.eomodeld" into the collector.
    static bool
    readModelNamedCollectorIgnoreTables(const QString &name,
                                        const core::Ref<core::MutableDictionary> &collector,
                                        bool ignoreTables);
    // Reads a folder, and first the super model it names, into the collector: its
    // "entityDic", "path", "adaptorName" and "connectionDictionary".
    static bool
    readModelWithPathCollectorIgnoreTables(const QString &path,
                                           const core::Ref<core::MutableDictionary> &collector,
                                           bool ignoreTables);
    // Builds the entities of a model property list ("entities", "connectionDictionary").
    bool initializeFromPropertyList(const core::Ref<core::Dictionary> &propertyList);
    // Writes the folder: the index file without passwords and one file per entity.
    // Failures are added to the error manager and answer NO; a folder that cannot be
    // made raises the internal-inconsistency exception.
    bool writeToFile(const QString &path) const;
    [[nodiscard]] core::Ref<core::Dictionary> propertyList() const;
    [[nodiscard]] core::Ref<core::Dictionary> indexFileProperties() const;
    [[nodiscard]] core::Ref<core::Array> entitiesForIndexFile() const;
    // The folder texts of the delete rules and join semantics, by enumeration value.
    static core::Ref<core::Array> deleteRuleStrings();
    static core::Ref<core::Array> joinSemanticStrings();

    // The coded form that carries a model to another process, passwords included.
    void encodeWithCoder(core::Coder &coder) const override;
    void initWithCoder(core::Coder &coder) override;

private:
    void setEntry(const QString &key, const QString &value);
    void linkDecodedGraph();

    QString _path;
    QString _name;
    QString _adaptorName;
    core::Ref<core::MutableDictionary> _entityDic;
    core::Ref<core::MutableDictionary> _connectionDic;
    core::Ref<core::Dictionary> _userInfo;
};

} // namespace keelstone
