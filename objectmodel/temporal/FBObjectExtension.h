#pragma once

#include <objectmodel/ModelryExport.h>

#include <platform/core/runtime/Object.h>

#include <QString>

namespace core {
class Array;
class Date;
class Dictionary;
class Number;
} // namespace core

namespace keelstone {
class FBObject;
}

namespace modelry {

// Dated values and roles of every stored object, on the shapes the converter makes.
// Each is also registered as an operation of FBObject when the library loads, under its
// selector ("takeValue:forKey:validFrom:", "takeRole:" ...): the framework reaches the
// history operations through its key-value fall-backs, and entity actions and values
// perform the others by name.
//
// History. The rows of attribute K are the objects of the to-many relationship K +
// "History", each with "validation", "expiration" (empty: open-ended) and "value". Kept
// chained: sorted by "validation", each "expiration" the next row's "validation", the
// last one empty.
//
// Roles. The mode of role R comes from roleModeForRole of the object's entity. A to-one
// role (mode 0) is the object of the relationship R lower-cased; a to-many role (mode 1)
// is a set of periods, the objects of R lower-cased + "Array", each with "validation" and
// "expiration" (empty while open). The role operations raise the internal-inconsistency
// exception, with nothing changed, with "Role R is already asssigned!", "Role R not
// assigned!", "Invalid discard date for role R!" or "No relationship for role R!".

// takeValueForKeyValidFrom with the entries "value", "key" and "date".
MODELRY_EXPORT void setHistoryAttributeFromDic(keelstone::FBObject &object,
                                               const core::Ref<core::Dictionary> &entries);
// Adds a row valid from the date and chains the rows again. Nothing happens without value,
// key or date, when the entity has no relationship K + "History", or when a row of that
// date exists. A stored-object value is inserted into the object's context first.
MODELRY_EXPORT void takeValueForKeyValidFrom(keelstone::FBObject &object, const core::Id &value,
                                             const QString &key, const core::Ref<core::Date> &date);
// The value of the last row (in relationship order) that holds at the instant:
// "validation" at or before it, "expiration" after it or empty. nil when none holds or
// the entity has no relationship K + "History".
[[nodiscard]] MODELRY_EXPORT core::Id valueForKeyAtTime(keelstone::FBObject &object,
                                                        const QString &key,
                                                        const core::Ref<core::Date> &date);
// Chains the rows' dates again; an empty array is left alone.
MODELRY_EXPORT void validateHistoryArray(keelstone::FBObject &object,
                                         const core::Ref<core::Array> &rows);

// To-one roles, whatever the mode: a new object of the relationship's destination joins
// the object's context and the relationship; discarding removes it from both sides, so
// that it is deleted.
MODELRY_EXPORT void takeRole(keelstone::FBObject &object, const QString &roleName);
MODELRY_EXPORT void discardRole(keelstone::FBObject &object, const QString &roleName);
// By the role's mode: mode 0 takes or discards the to-one role (the date is not used);
// mode 1 opens a period from the date, or closes the first open one at the date (not
// before its "validation"); any other mode does nothing.
MODELRY_EXPORT void takeRoleValidFrom(keelstone::FBObject &object, const QString &roleName,
                                      const core::Ref<core::Date> &date);
MODELRY_EXPORT void discardRoleExpireAt(keelstone::FBObject &object, const QString &roleName,
                                        const core::Ref<core::Date> &date);
// Mode 0: the role object; mode 1: the first period that holds at the instant; else nil.
[[nodiscard]] MODELRY_EXPORT core::Ref<keelstone::FBObject>
roleAtTime(keelstone::FBObject &object, const QString &roleName, const core::Ref<core::Date> &date);
// Mode 1: the period open in the distant future.
[[nodiscard]] MODELRY_EXPORT core::Ref<keelstone::FBObject> role(keelstone::FBObject &object,
                                                                 const QString &roleName);
[[nodiscard]] MODELRY_EXPORT bool hasRole(keelstone::FBObject &object, const QString &roleName);
[[nodiscard]] MODELRY_EXPORT bool hasNotRole(keelstone::FBObject &object, const QString &roleName);
// The integer numbers 1 and 0, as entity values answer.
[[nodiscard]] MODELRY_EXPORT core::Ref<core::Number> hasRoleAsNumber(keelstone::FBObject &object,
                                                                     const QString &roleName);
[[nodiscard]] MODELRY_EXPORT core::Ref<core::Number> hasNotRoleAsNumber(keelstone::FBObject &object,
                                                                        const QString &roleName);

} // namespace modelry
