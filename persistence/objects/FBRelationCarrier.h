#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/values/Set.h>

namespace keelstone {

class FBObject;

// The value of one relationship of one stored object: the destination (to-one) or a set of
// destinations (to-many, each once, in no defined order), and whether that value reflects
// the database (or was set explicitly). Owns its value.
class KEELSTONE_EXPORT FBRelationCarrier : public core::Object
{
    CORE_OBJECT(FBRelationCarrier)
public:
    FBRelationCarrier() = default;
    // Not valid; a to-many carrier starts with an empty set, a to-one carrier with nil.
    explicit FBRelationCarrier(bool isToMany);

    [[nodiscard]] bool isToMany() const { return _isToMany; }
    [[nodiscard]] bool isValid() const { return _isValid; }
    // The value stays until it is replaced.
    void invalidate() { _isValid = false; }

    // The fetched destinations: to-one takes the first (nil for none); to-many takes them
    // all and points each destination's to-one carrier named by the back key (when there
    // is one) at the owner without a fetch. Valid afterwards.
    void setFetchResultOwnerBackKey(const core::Ref<core::Array> &result, FBObject &owner,
                                    const QString &backKey);
    // To-one: replaces the value and makes the carrier valid. To-many: nothing.
    void setValue(const core::Id &value);
    // To-one: the destination or nil; to-many: a new array of the members.
    [[nodiscard]] core::Id value() const;
    // To-one: setValue; to-many: adds to the set.
    void addObject(const core::Id &object);
    // To-one: empties the carrier, whatever the argument; to-many: removes it from the set.
    void removeObject(const core::Id &object);
    // To-one: whether the argument is the very destination; to-many: set membership.
    [[nodiscard]] bool containsObject(const core::Id &object) const;

private:
    core::Id _value;
    bool _isValid = false;
    bool _isToMany = false;
};

} // namespace keelstone
