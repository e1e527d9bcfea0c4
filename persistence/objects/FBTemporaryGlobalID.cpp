/*
 * Gives an object without a primary key a provisional identity built from its description text.
 * Beyond the base class's part, that text is all that is compared, copied and archived.
 */
#include "FBTemporaryGlobalID.h"

#include "FBEntityManager.h"

#include <persistence/objects/FBObject.h>

#include <platform/core/runtime/Class.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBTemporaryGlobalID, FBGlobalID, "FBTemporaryGlobalID") {}

FBTemporaryGlobalID::FBTemporaryGlobalID(const QString &temporaryKey) : _temporaryKey(temporaryKey)
{
}

core::Ref<FBTemporaryGlobalID> FBTemporaryGlobalID::globalIDForObject(FBObject &object)
{
    // The text is taken once, so a later change of the object's description does not reach this
    // ID.
    return core::make<FBTemporaryGlobalID>(object.description());
}

QString FBTemporaryGlobalID::description() const
{
    return QStringLiteral("FBTemporaryGlobalID ") + _temporaryKey;
}

core::Id FBTemporaryGlobalID::copy() const
{
    return core::make<FBTemporaryGlobalID>(_temporaryKey);
}

bool FBTemporaryGlobalID::isEqual(const core::Object *other) const
{
    auto *id = dynamic_cast<const FBTemporaryGlobalID *>(other);
    // Comparing the classes too keeps a subclass instance from equalling a plain temporary ID with
    // the same key.
    return id && id->classObject() == classObject() && id->_temporaryKey == _temporaryKey;
}

void FBTemporaryGlobalID::encodeWithCoder(core::Coder &coder) const
{
    FBGlobalID::encodeWithCoder(coder);
    coder.encodeString(_temporaryKey);
}

void FBTemporaryGlobalID::initWithCoder(core::Coder &coder)
{
    // Must read in the order of writing: base part first, then the key.
    FBGlobalID::initWithCoder(coder);
    _temporaryKey = coder.decodeString();
}

} // namespace keelstone
