/*
 * Identifies a stored row by entity name, up to two integer keys, host and database, and moves
 * that identity through copying, comparison and two archive formats. An ID is built from explicit
 * parts or derived from a live object, whose context supplies host and database through its model.
 * The numeric identifier held by the base comes from the entity manager, looked up by name, so the
 * name is what the archives restore it from.
 */
#include "FBObjectID.h"

#include <persistence/context/FBEditingContext.h>
#include "FBEntityManager.h"

#include <persistence/archive/FBArchiver.h>
#include <persistence/archive/FBUnarchiver.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/objects/FBObject.h>

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBObjectID, FBGlobalID, "FBObjectID")
{
    // The unarchiver is dereferenced at once, so callers must pass a non-nil one; the answer may
    // still be nil.
    c.classMethod("createObjectForFBUnarchiver:", [](const core::Ref<FBUnarchiver> &unarchiver) {
        return core::Id(FBObjectID::createObjectForFBUnarchiver(*unarchiver));
    });
}

FBObjectID::FBObjectID(const QString &entityName, std::int32_t primaryKey1,
                       std::int32_t primaryKey2, const QString &host, const QString &database)
    : FBGlobalID(FBEntityManager::manager()->identifierForEntityName(entityName), primaryKey1,
                 primaryKey2),
      _entityName(entityName), _database(database), _host(host)
{
}

core::Ref<FBObjectID> FBObjectID::initWithEntityNamePrimaryKey1PrimaryKey2HostDatabase(
    const QString &entityName, std::int32_t primaryKey1, std::int32_t primaryKey2,
    const QString &host, const QString &database)
{
    return core::make<FBObjectID>(entityName, primaryKey1, primaryKey2, host, database);
}

// Answers nil when the object has no complete primary key or keysFromArray rejects its values.
// Without a context or model, host and database stay null, so an ID taken then differs from one
// taken for the same row once a model supplies a non-null host.
core::Ref<FBObjectID> FBObjectID::objectIDForObject(FBObject &object)
{
    const core::Ref<core::Array> keys = object.primaryKeys();
    std::int32_t key1 = 0;
    std::int32_t key2 = -1;
    if (!keys || !keysFromArray(keys, &key1, &key2))
        return {};
    auto id = core::make<FBObjectID>(object.entity()->name(), key1, key2, QString(), QString());
    if (FBEditingContext *context = object.editingContext().get()) {
        if (const core::Ref<FBModel> &model = context->model()) {
            id->setHost(model->host());
            id->setDatabase(model->databaseOrPort());
        }
    }
    return id;
}

core::Id FBObjectID::copy() const
{
    // Fields are assigned directly, which carries the identifier over without asking the entity
    // manager again.
    auto id = core::make<FBObjectID>();
    id->_identifier = _identifier;
    id->_primaryKey1 = _primaryKey1;
    id->_primaryKey2 = _primaryKey2;
    id->_entityName = _entityName;
    id->_database = _database;
    id->_host = _host;
    return id;
}

namespace {

// Text equality in which nil equals only nil.
bool sameText(const QString &a, const QString &b)
{
    // QString's == treats null and empty as equal, so the isNull comparison is what separates
    // them: null against \"\" gives false, null against null gives true.
    return a.isNull() == b.isNull() && a == b;
}

} // namespace

bool FBObjectID::isEqual(const core::Object *other) const
{
    // The cast yields null for a nil or foreign object, which then compares unequal. The
    // identifier is not compared; the entity name stands for it.
    auto *id = dynamic_cast<const FBObjectID *>(other);
    return id && sameText(id->_host, _host) && sameText(id->_database, _database) &&
           sameText(id->_entityName, _entityName) && id->_primaryKey1 == _primaryKey1 &&
           id->_primaryKey2 == _primaryKey2;
}

void FBObjectID::encodeWithCoder(core::Coder &coder) const
{
    FBGlobalID::encodeWithCoder(coder);
    coder.encodeString(_host);
    coder.encodeString(_database);
}

void FBObjectID::initWithCoder(core::Coder &coder)
{
    // The base decoder is not called, so these reads must keep the order in which encodeWithCoder
    // writes: the base's part first, then host, then database.
    const QString name = coder.decodeString();
    _identifier = FBEntityManager::manager()->identifierForEntityName(name);
    _entityName = name;
    _primaryKey1 = coder.decodeInt();
    _primaryKey2 = coder.decodeInt();
    _host = coder.decodeString();
    _database = coder.decodeString();
}

void FBObjectID::encodeWithFBArchiver(FBArchiver &archiver) const
{
    archiver.encodeIntWithName(_primaryKey1, QStringLiteral("primaryKey1"));
    archiver.encodeIntWithName(_primaryKey2, QStringLiteral("primaryKey2"));
    archiver.encodeStringWithName(_entityName, QStringLiteral("entityName"));
    archiver.encodeStringWithName(_host, QStringLiteral("host"));
    archiver.encodeStringWithName(_database, QStringLiteral("database"));
}

core::Ref<FBObjectID> FBObjectID::createObjectForFBUnarchiver(FBUnarchiver &unarchiver)
{
    // Values are found by name here, so the names must match those in encodeWithFBArchiver.
    const std::int32_t key1 = unarchiver.decodeIntWithName(QStringLiteral("primaryKey1"));
    const std::int32_t key2 = unarchiver.decodeIntWithName(QStringLiteral("primaryKey2"));
    const QString entityName = unarchiver.decodeStringWithName(QStringLiteral("entityName"));
    const QString host = unarchiver.decodeStringWithName(QStringLiteral("host"));
    const QString database = unarchiver.decodeStringWithName(QStringLiteral("database"));
    // Without its entity an object ID names nothing anywhere: a damaged archive reads it
    // as nil rather than failing as a whole.
    if (entityName.isNull()) {
        core::Log::warning(QStringLiteral("An object ID without entity name reads as nil"));
        return {};
    }
    return core::make<FBObjectID>(entityName, key1, key2, host, database);
}

core::Class *FBObjectID::classForFBArchiver() const
{
    return FBObjectID::staticClass();
}

} // namespace keelstone
