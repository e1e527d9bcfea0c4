#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>

namespace keelstone {

class FBEntity;
class FBGlobalID;
class FBObject;
class FBQualifier;
class FBRelationship;

// The qualifiers the framework makes itself, all case-sensitive and not inverted.

// The object's row by its primary key: key = value for one key attribute, the conjunction
// of one equality per key attribute (in key order) for more; nil without key attributes.
[[nodiscard]] KEELSTONE_EXPORT core::Ref<FBQualifier> qualifierForObject(const FBEntity &entity,
                                                                         FBObject &object);
// The row named by a global ID: key = first key for one key attribute, and for two also
// second key attribute = second key; nil without key attributes.
[[nodiscard]] KEELSTONE_EXPORT core::Ref<FBQualifier>
qualifierForGlobalID(const FBEntity &entity, const FBGlobalID &globalID);
// The destinations of the relationship for a source object. Plain: one equality per join
// (destination attribute = the object's source value), a conjunction for several joins; nil
// when a source value is missing (or the database's null) or the relationship has no joins.
// Flattened: an FBIntermediateQualifier over the source values of the first step's joins.
[[nodiscard]] KEELSTONE_EXPORT core::Ref<FBQualifier>
destinationQualififerForObject(FBRelationship &relationship, FBObject &object);

} // namespace keelstone
