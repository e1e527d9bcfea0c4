#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBGlobalID.h"

namespace keelstone {

// The identity of a stored object across processes: a global ID that also carries the
// entity's name, the database host and the database (its name, or the port when it has
// none), so that another process finds the object in its own context on that database.
// Equal only to an object ID with equal host, database, entity name and keys; the
// identifier, which differs between processes, is not compared.
class KEELSTONE_EXPORT FBObjectID : public FBGlobalID
{
    CORE_OBJECT(FBObjectID)
public:
    FBObjectID() = default;
    // The identifier is this process's identifier for the name (appended when new).
    FBObjectID(const QString &entityName, std::int32_t primaryKey1, std::int32_t primaryKey2,
               const QString &host, const QString &database);

    // The object's keys and entity name, and the host and database of the model of its
    // editing context (unset without context); nil for an object without all its keys,
    // which has no identity outside this process yet.
    static core::Ref<FBObjectID> objectIDForObject(FBObject &object);
    static core::Ref<FBObjectID> initWithEntityNamePrimaryKey1PrimaryKey2HostDatabase(
        const QString &entityName, std::int32_t primaryKey1, std::int32_t primaryKey2,
        const QString &host, const QString &database);

    // The stored name, not the table's.
    QString entityName() const override { return _entityName; }
    void setEntityName(const QString &entityName) { _entityName = entityName; }
    [[nodiscard]] const QString &host() const { return _host; }
    void setHost(const QString &host) { _host = host; }
    [[nodiscard]] const QString &database() const { return _database; }
    void setDatabase(const QString &database) { _database = database; }

    core::Id copy() const override;
    bool isEqual(const core::Object *other) const override;

    void encodeWithCoder(core::Coder &coder) const override;
    void initWithCoder(core::Coder &coder) override;

    // Text archive: "primaryKey1", "primaryKey2", "entityName", "host", "database"; read
    // back with this process's identifier for the entity name; nil without entity name.
    void encodeWithFBArchiver(FBArchiver &archiver) const override;
    static core::Ref<FBObjectID> createObjectForFBUnarchiver(FBUnarchiver &unarchiver);
    core::Class *classForFBArchiver() const override;

private:
    QString _entityName;
    QString _database;
    QString _host;
};

} // namespace keelstone
