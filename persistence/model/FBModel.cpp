/*
 * Keeps the entities in one dictionary keyed by name and the connection settings in another, which
 * is created with the model and changed in place. Adding or removing an entity updates its model
 * reference along with its dictionary entry. The listing methods, the log and the destructor work
 * on the fresh vector that entities() builds. Single settings are written through setEntry and
 * read back by the same key texts, so a key must be changed on both sides.
 */
#include "FBModel.h"

#include "FBEntity.h"
#include "FBRelationship.h"
#include "ModelResources_p.h"

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/String.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBModel, core::Object, "FBModel") {}

FBModel::FBModel()
    : _entityDic(core::make<core::MutableDictionary>()),
      _connectionDic(core::make<core::MutableDictionary>())
{
}

FBModel::~FBModel()
{
    // Entities can outlive the model through other references. The model reference is cleared only
    // if it still points here, since the entity may have been given to another model; the
    // destinations are cleared in either case.
    auto release = [this](const core::Ref<FBEntity> &e) {
        if (e->_model == this)
            e->_model = nullptr;
        for (const auto &r : e->relationships())
            r->_destination = nullptr;
    };
    for (const auto &e : entities()) {
        release(e);
        // Sub-entities need not be in the dictionary themselves. One that is gets released twice,
        // which does no harm.
        for (const auto &sub : e->subEntitiesVisitChildren())
            release(sub);
    }
}

// The name is checked before anything changes, so a raise leaves both the entity and the model as
// they were. The entry is keyed by the name at this moment: a later setName on the entity does not
// move it.
void FBModel::addEntity(const core::Ref<FBEntity> &entity)
{
    CORE_ASSERT(entity);
    const QString &name = entity->name();
    if (entityNamed(name))
        detail::raiseModelText(QStringLiteral("EntityExistsMessage"), {name});
    entity->setModel(this);
    _entityDic->setObjectForKey(entity, core::str(name.isNull() ? QStringLiteral("") : name));
}

void FBModel::removeEntity(const core::Ref<FBEntity> &entity)
{
    CORE_ASSERT(entity);
    if (entity->model() == this)
        entity->setModel(nullptr);
    _entityDic->removeObjectForKey(
        core::str(entity->name().isNull() ? QStringLiteral("") : entity->name()));
}

// Maps a null name to the same key text as addEntity, so an unnamed entity can be found again.
core::Ref<FBEntity> FBModel::entityNamed(const QString &name) const
{
    return core::cast<FBEntity>(
        _entityDic->objectForKey(name.isNull() ? QStringLiteral("") : name));
}

std::vector<core::Ref<FBEntity>> FBModel::entities() const
{
    std::vector<core::Ref<FBEntity>> out;
    out.reserve(size_t(_entityDic->count()));
    for (const auto &e : *_entityDic)
        if (auto entity = core::cast<FBEntity>(e.value))
            out.push_back(std::move(entity));
    return out;
}

QStringList FBModel::entityNames() const
{
    QStringList names;
    for (const auto &e : entities())
        names.append(e->name());
    return names;
}

std::vector<core::Ref<FBEntity>> FBModel::tableEntities() const
{
    auto all = entities();
    // Filters the local copy; the model keeps its views.
    std::erase_if(all, [](const core::Ref<FBEntity> &e) { return e->isViewEntity(); });
    return all;
}

// Null removes the key, while an empty text that is not null is stored as a value.
void FBModel::setEntry(const QString &key, const QString &value)
{
    if (value.isNull())
        _connectionDic->removeObjectForKey(key);
    else
        _connectionDic->setObjectForKey(core::str(value), key);
}

void FBModel::setHostDatabasePortUsernamePasswordDatabasePassword(
    const QString &host, const QString &database, const QString &port, const QString &username,
    const QString &password, const QString &databasePassword)
{
    setEntry(QStringLiteral("hostName"), host);
    setEntry(QStringLiteral("databaseName"), database);
    setEntry(QStringLiteral("port"), port);
    setEntry(QStringLiteral("userName"), username);
    setEntry(QStringLiteral("password"), password);
    setEntry(QStringLiteral("databasePassword"), databasePassword);
}

void FBModel::setUserName(const QString &userName)
{
    setEntry(QStringLiteral("userName"), userName);
}

void FBModel::setPassword(const QString &password)
{
    setEntry(QStringLiteral("password"), password);
}

void FBModel::setSessionName(const QString &sessionName)
{
    setEntry(QStringLiteral("sessionName"), sessionName);
}

// Replaces the entries instead of merging them, and nil leaves the dictionary empty. The model's
// own dictionary, as connectionDictionary() hands it out, must return early: clearing it first
// would lose the very entries to be copied.
void FBModel::setConnectionDictionary(const core::Ref<core::Dictionary> &dictionary)
{
    // The model keeps its own dictionary object: contexts made later read it.
    if (dictionary.get() == _connectionDic.get())
        return;
    _connectionDic->removeAllObjects();
    if (dictionary)
        _connectionDic->addEntriesFromDictionary(dictionary);
}

QString FBModel::username() const
{
    return _connectionDic->stringForKey(u"userName");
}

QString FBModel::host() const
{
    return _connectionDic->stringForKey(u"hostName");
}

QString FBModel::database() const
{
    return _connectionDic->stringForKey(u"databaseName");
}

QString FBModel::port() const
{
    return _connectionDic->stringForKey(u"port");
}

QString FBModel::databaseOrPort() const
{
    QString db = database();
    // Tests for null, not for empty: with no database entry and port "1234" the answer is "1234".
    return db.isNull() ? port() : db;
}

void FBModel::log() const
{
    // Descriptions are data: written as they are, never used as formats. The connection
    // dictionary is not part of them.
    core::Log::info(description());
    for (const auto &e : entities())
        core::Log::info(e->description());
}

} // namespace keelstone
