/*
 * Builds, compares and archives the identity of a stored object, made of an entity number and up
 * to two integer keys. The factories reduce an object, a text or a key array to those three
 * numbers, and the entity manager translates between number and entity name. Objects without
 * usable keys are passed on to the temporary kind. Of the two archive forms, one goes through the
 * entity name and the other writes the bare number.
 */
#include "FBGlobalID.h"

#include "FBEntityManager.h"
#include "FBTemporaryGlobalID.h"

#include <persistence/archive/FBArchiver.h>
#include <persistence/archive/FBUnarchiver.h>
#include <persistence/model/FBEntity.h>
#include <persistence/objects/FBObject.h>

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QStringList>

namespace keelstone {

CORE_DEFINE_CLASS(FBGlobalID, core::Object, "FBGlobalID")
{
    c.conformsTo("FBArchiving");
    c.classMethod("createObjectForFBUnarchiver:", [](const core::Ref<FBUnarchiver> &unarchiver) {
        return core::Id(FBGlobalID::createObjectForFBUnarchiver(*unarchiver));
    });
}

FBGlobalID::FBGlobalID(std::int32_t identifier, std::int32_t primaryKey1, std::int32_t primaryKey2)
    : _identifier(identifier), _primaryKey1(primaryKey1), _primaryKey2(primaryKey2)
{
}

// The result is 32 bits wide, so only keys within that range keep their value. Nil and other kinds
// of value give 0, which cannot be told from a real key of 0.
std::int32_t FBGlobalID::intValueOfKey(const core::Id &o)
{
    if (auto *n = dynamic_cast<const core::Number *>(o.get()))
        return std::int32_t(n->longLongValue());
    if (auto *s = dynamic_cast<const core::String *>(o.get()))
        return std::int32_t(s->intValue());
    return 0;
}

// A nil array counts as empty. Keys [7] give 7 and -1, keys [7, 9] give 7 and 9; on failure
// neither output is written, so callers must check the result.
bool FBGlobalID::keysFromArray(const core::Ref<core::Array> &keys, std::int32_t *key1,
                               std::int32_t *key2)
{
    const qsizetype n = keys ? keys->count() : 0;
    if (n == 0) {
        core::Log::error(QStringLiteral("Cannot create GlobalID without primary key"));
        return false;
    }
    if (n > 2) {
        core::Log::error(QStringLiteral("More than two primary keys are currently not supported"));
        return false;
    }
    *key1 = intValueOfKey(keys->objectAtIndex(0));
    *key2 = n == 2 ? intValueOfKey(keys->objectAtIndex(1)) : -1;
    return true;
}

core::Ref<FBGlobalID> FBGlobalID::globalIDForObject(FBObject &object)
{
    // Nil keys lead to a temporary ID, but an array of the wrong length does not: it runs on to
    // the key check below, and the answer is then nil.
    core::Ref<core::Array> keys = object.primaryKeys();
    if (!keys)
        return FBTemporaryGlobalID::globalIDForObject(object);
    const std::int32_t identifier =
        FBEntityManager::manager()->identifierForEntityName(object.entity()->name());
    return globalIDWithIdentifierPrimaryKeys(identifier, keys);
}

core::Ref<FBGlobalID> FBGlobalID::globalIDWithString(const QString &string)
{
    // "globalID_3_42_-1" splits into four parts and gives identifier 3 and keys 42 and -1; the
    // minus sign is part of the number and no separator.
    const QStringList parts = string.split(u'_');
    if (parts.size() != 4 || parts.at(0) != QLatin1String("globalID"))
        return {};
    // A part that is no number counts 0, as the platform's integer reading of a text does.
    const auto number = [](const QString &t) { return std::int32_t(core::String(t).intValue()); };
    return core::make<FBGlobalID>(number(parts.at(1)), number(parts.at(2)), number(parts.at(3)));
}

core::Ref<FBGlobalID> FBGlobalID::globalIDWithIdentifierPrimaryKey(std::int32_t identifier,
                                                                   std::int32_t primaryKey)
{
    return core::make<FBGlobalID>(identifier, primaryKey);
}

core::Ref<FBGlobalID>
FBGlobalID::globalIDWithIdentifierPrimaryKeys(std::int32_t identifier,
                                              const core::Ref<core::Array> &keys)
{
    std::int32_t key1 = 0;
    std::int32_t key2 = -1;
    if (!keysFromArray(keys, &key1, &key2))
        return {};
    return core::make<FBGlobalID>(identifier, key1, key2);
}

QString FBGlobalID::string() const
{
    return QStringLiteral("globalID_%1_%2_%3").arg(_identifier).arg(_primaryKey1).arg(_primaryKey2);
}

QString FBGlobalID::entityName() const
{
    return FBEntityManager::manager()->entityNameForIdentifier(_identifier);
}

QString FBGlobalID::description() const
{
    const QString name = entityName();
    return QStringLiteral("%1 %2 %3")
        .arg(core::Object::description(), name.isNull() ? QStringLiteral("(null)") : name)
        .arg(_primaryKey1);
}

core::Id FBGlobalID::copy() const
{
    // The class is fixed here, so a subclass has to override this for its copies to keep their own
    // class.
    return core::make<FBGlobalID>(_identifier, _primaryKey1, _primaryKey2);
}

bool FBGlobalID::isEqual(const core::Object *other) const
{
    // A nil or foreign object fails the cast and is unequal.
    auto *id = dynamic_cast<const FBGlobalID *>(other);
    return id && id->_identifier == _identifier && id->_primaryKey1 == _primaryKey1 &&
           id->_primaryKey2 == _primaryKey2;
}

size_t FBGlobalID::hash() const
{
    // Identifier 3 with first key 42 gives 42003. Unsigned arithmetic makes large keys wrap around
    // instead of overflowing. The second key is left out, so IDs that differ only there share a
    // hash and are told apart by isEqual.
    const std::uint32_t h = std::uint32_t(_primaryKey1) * 1000u + std::uint32_t(_identifier);
    return h;
}

void FBGlobalID::encodeWithCoder(core::Coder &coder) const
{
    // The name is written because identifiers differ between processes. initWithCoder must read in
    // this same order: name, first key, second key.
    coder.encodeString(FBEntityManager::manager()->entityNameForIdentifier(_identifier));
    coder.encodeInt(_primaryKey1);
    coder.encodeInt(_primaryKey2);
}

void FBGlobalID::initWithCoder(core::Coder &coder)
{
    const QString name = coder.decodeString();
    // The name is looked up in the reading process's own table and added if new, so the identifier
    // may differ from the writer's. A null name raises an exception.
    _identifier = FBEntityManager::manager()->identifierForEntityName(name);
    _primaryKey1 = coder.decodeInt();
    _primaryKey2 = coder.decodeInt();
}

void FBGlobalID::encodeWithFBArchiver(FBArchiver &archiver) const
{
    archiver.encodeIntWithName(_identifier, QStringLiteral("identifier"));
    archiver.encodeIntWithName(_primaryKey1, QStringLiteral("primaryKey1"));
    archiver.encodeIntWithName(_primaryKey2, QStringLiteral("primaryKey2"));
}

core::Ref<FBGlobalID> FBGlobalID::createObjectForFBUnarchiver(FBUnarchiver &unarchiver)
{
    return core::make<FBGlobalID>(unarchiver.decodeIntWithName(QStringLiteral("identifier")),
                                  unarchiver.decodeIntWithName(QStringLiteral("primaryKey1")),
                                  unarchiver.decodeIntWithName(QStringLiteral("primaryKey2")));
}

core::Id FBGlobalID::initWithFBUnarchiver(FBUnarchiver &)
{
    // Nothing is left to read, because createObjectForFBUnarchiver has already built the ID with
    // its three numbers.
    return core::Id(this);
}

core::Class *FBGlobalID::classForFBArchiver() const
{
    // Naming this class explicitly makes a subclass that does not override the method go into the
    // archive as a plain ID.
    return FBGlobalID::staticClass();
}

} // namespace keelstone
