/*
 * Holds one relationship value in a single field whose form is fixed at construction: a mutable
 * set for to-many, the destination itself or nil for to-one. The accessors branch on that flag
 * before touching the field. A fetch result replaces the content and makes it valid; reading does
 * not check validity, which is left to the caller.
 */
#include "FBRelationCarrier.h"

#include "FBObject.h"

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBRelationCarrier, core::Object, "FBRelationCarrier") {}

namespace {

// The cast is unchecked: call it only for a to-many carrier, whose field keeps the set made by the
// constructor.
core::MutableSet &members(const core::Id &value)
{
    return static_cast<core::MutableSet &>(*value);
}

} // namespace

FBRelationCarrier::FBRelationCarrier(bool isToMany)
    : _value(isToMany ? core::Id(core::make<core::MutableSet>()) : core::Id()), _isToMany(isToMany)
{
}

void FBRelationCarrier::setFetchResultOwnerBackKey(const core::Ref<core::Array> &result,
                                                   FBObject &owner, const QString &backKey)
{
    if (!_isToMany) {
        _value = result ? result->firstObject() : core::Id();
        _isValid = true;
        return;
    }
    core::MutableSet &set = members(_value);
    // Emptied before the result is looked at, so a nil result ends as an empty but valid set.
    set.removeAllObjects();
    if (result)
        set.addObjectsFromArray(result);
    _isValid = true;
    if (backKey.isEmpty() || !result)
        return;
    const core::Id self(&owner);
    for (const core::Id &o : *result)
        if (auto *destination = dynamic_cast<FBObject *>(o.get()))
            destination->validateRelationCarrierForKeyWithValue(backKey, self);
}

void FBRelationCarrier::setValue(const core::Id &value)
{
    // Replacing the set with a lone object would break the cast in members().
    if (_isToMany)
        return;
    _value = value;
    _isValid = true;
}

core::Id FBRelationCarrier::value() const
{
    if (!_isToMany)
        return _value;
    return members(_value).allObjects();
}

void FBRelationCarrier::addObject(const core::Id &object)
{
    if (!_isToMany) {
        setValue(object);
        return;
    }
    // Unlike the to-one path, this leaves validity alone: adding to an unfetched set does not make
    // it count as fetched.
    if (object)
        members(_value).addObject(object);
}

void FBRelationCarrier::removeObject(const core::Id &object)
{
    if (!_isToMany) {
        setValue({});
        return;
    }
    if (object)
        members(_value).removeObject(object);
}

bool FBRelationCarrier::containsObject(const core::Id &object) const
{
    if (!_isToMany)
        return _value && _value == object;
    return object && members(_value).containsObject(object);
}

} // namespace keelstone
