/*
 * Gives stored objects dated attribute values and roles, both kept as objects of relationships
 * whose names OBModelConverter derives. A dated value arrives through takeValueForKeyValidFrom,
 * which adds a row and has validateHistoryArray rewrite the expirations, so that valueForKeyAtTime
 * can find it by a half-open interval test. The dated role calls and the lookups first ask the
 * entity for the role's mode, then work on a single role object or on periods tested the same way.
 * takeRole and discardRole skip that question and go straight to the to-one relationship.
 */
#include "FBObjectExtension.h"

#include "FBEntityRoleExtension.h"

#include <objectmodel/converter/OBModelConverter.h>
#include <objectmodel/model/OBAttributeCategory.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/fetching/FBSortOrdering.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/objects/FBObject.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Date.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

namespace modelry {

using core::Id;
using core::Ref;
using keelstone::FBObject;
using keelstone::FBRelationship;

namespace {

const QString Validation = QStringLiteral("validation");
const QString Expiration = QStringLiteral("expiration");
const QString Value = QStringLiteral("value");

// Being noreturn, it lets callers use the value they have just tested without a further branch.
[[noreturn]] void raiseForRole(const char *format, const QString &roleName)
{
    core::Exception::raise(core::InternalInconsistencyException,
                           QString::fromLatin1(format).arg(roleName));
}

// The object's relationship of that name (its parents' and sub-entities' included) when it
// has the wanted kind and a destination.
Ref<FBRelationship> relationshipOf(const FBObject &object, const QString &name, bool toMany)
{
    const auto relationship =
        object.entity() ? object.entity()->findRelationshipNamed(name) : nullptr;
    // A relationship of the wrong kind is treated like a missing one, so callers can read the key
    // as an array or a single object according to toMany, and use destinationEntity() without
    // testing it.
    if (!relationship || relationship->isToMany() != toMany || !relationship->destinationEntity())
        return {};
    return relationship;
}

std::vector<Id> membersOf(FBObject &object, const QString &key)
{
    // A value that is no array gives an empty list. The items are returned by value, so a list
    // already taken does not follow later additions to the relationship.
    const auto members = core::cast<core::Array>(object.valueForKey(key));
    return members ? members->items() : std::vector<Id>{};
}

// A date value; the database's null and an empty column are none.
Ref<core::Date> dateOf(const Id &row, const QString &key)
{
    // A null row gives none as well, so callers need to test only the result.
    return row ? core::cast<core::Date>(row->valueForKey(key)) : nullptr;
}

// Looks at the expiration alone: a period whose validation still lies in the future counts as open
// too.
bool isOpen(const Id &period)
{
    return !dateOf(period, Expiration);
}

// From "validation" (included) up to "expiration" (excluded, none when empty).
bool holdsAt(const Id &row, const core::Date &instant)
{
    const auto from = dateOf(row, Validation);
    // A row without a validation never holds. With validation 10 and expiration 20, the instants
    // 10 and 19 hold and 20 does not, so two rows that meet at 20 never hold together.
    if (!from || from->timeIntervalSinceReferenceDate() > instant.timeIntervalSinceReferenceDate())
        return false;
    const auto until = dateOf(row, Expiration);
    return !until ||
           until->timeIntervalSinceReferenceDate() > instant.timeIntervalSinceReferenceDate();
}

// An object without an entity gets -1, the same as an unrecorded role, and so lands in the default
// branch of the mode switches below.
int roleModeOf(const FBObject &object, const QString &roleName)
{
    return object.entity() ? roleModeForRole(*object.entity(), roleName) : -1;
}

// Follows relationship order, not date order, and answers null when no period is open.
Ref<FBObject> firstOpenPeriod(FBObject &object, const QString &roleName)
{
    for (const Id &period :
         membersOf(object, OBModelConverter::toDestRelationshipNameForToManyRoleWithName(roleName)))
        if (isOpen(period))
            return core::cast<FBObject>(period);
    return {};
}

// A stored object of the base class for the relationship's destination, in the object's
// context and on both sides of the relationship.
Ref<FBObject> addNewMember(FBObject &object, const Ref<FBRelationship> &relationship)
{
    auto member = core::make<FBObject>();
    // A failed init leaves before the context or the relationship has been touched.
    if (!member->initWithEntity(relationship->destinationEntity()))
        return {};
    // An object outside a context still gets its member, related to it but inserted nowhere.
    if (object.editingContext())
        object.editingContext()->insertObject(member);
    object.addObjectToBothSidesOfRelationshipWithKey(member, relationship->name());
    return member;
}

} // namespace

// History ---------------------------------------------------------------------------------

void setHistoryAttributeFromDic(FBObject &object, const Ref<core::Dictionary> &entries)
{
    if (!entries)
        return;
    // Missing entries are left to takeValueForKeyValidFrom, which does nothing on a null value, an
    // empty key or a null date.
    takeValueForKeyValidFrom(object, entries->objectForKey(Value),
                             core::textOf(entries->objectForKey(QStringLiteral("key"))),
                             core::cast<core::Date>(entries->objectForKey(QStringLiteral("date"))));
}

void takeValueForKeyValidFrom(FBObject &object, const Id &value, const QString &key,
                              const Ref<core::Date> &date)
{
    if (!value || key.isEmpty() || !date)
        return;
    // Every key that names nothing else of a stored object arrives here: one without a
    // history relationship must not make a row for no entity.
    const QString historyKey = OBModelConverter::relationshipNameForHistoryAttributeNamed(key);
    const auto relationship = relationshipOf(object, historyKey, true);
    if (!relationship)
        return;
    // Compared before a row is made, so the first value given for a date stays. Two rows with the
    // same validation would chain into one that expires the moment it starts and never holds.
    for (const Id &row : membersOf(object, historyKey))
        if (date->isEqual(dateOf(row, Validation).get()))
            return;
    auto row = core::make<FBObject>();
    if (!row->initWithEntity(relationship->destinationEntity()))
        return;
    row->takeValueForKey(date, Validation);
    // A class-typed value is joined on the keys: it needs its own before the row takes it.
    if (const auto stored = core::cast<FBObject>(value); stored && object.editingContext())
        object.editingContext()->insertObject(stored);
    row->takeValueForKey(value, Value);
    object.addObjectToBothSidesOfRelationshipWithKey(row, historyKey);
    // The members are read again so that the new row is among them; its own expiration comes only
    // from this step. With rows valid from 1 and 10, adding one from 5 makes the first expire at 5
    // and the new one at 10.
    validateHistoryArray(object, core::Array::with(membersOf(object, historyKey)));
}

Id valueForKeyAtTime(FBObject &object, const QString &key, const Ref<core::Date> &date)
{
    if (key.isEmpty() || !date)
        return {};
    const QString historyKey = OBModelConverter::relationshipNameForHistoryAttributeNamed(key);
    if (!relationshipOf(object, historyKey, true))
        return {};
    Id found;
    // Runs to the end, so the last of several matching rows wins. In a chained history with
    // distinct validations at most one row holds.
    for (const Id &row : membersOf(object, historyKey))
        if (holdsAt(row, *date))
            found = row->valueForKey(Value);
    return found;
}

// Works on the rows passed and not on the object, so callers must hand over the whole history: the
// last row of a partial array would be opened although a later one exists.
void validateHistoryArray(FBObject &, const Ref<core::Array> &rows)
{
    if (!rows || rows->isEmpty())
        return;
    const auto sorted = keelstone::sortedArrayUsingSortOrderings(
        rows,
        core::Array::with({keelstone::FBSortOrdering::sortOrderingWithKey(Validation, true)}));
    const std::vector<Id> chain = sorted->items();
    // Each row but the last takes its successor's validation: 1, 5 and 10 give the expirations 5
    // and 10. A single row skips the loop.
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        const Id next = chain[i + 1]->valueForKey(Validation);
        const Id expiration = chain[i]->valueForKey(Expiration);
        // Writes only when the date differs, so rows that are already chained are not changed.
        if (!expiration || !expiration->isEqual(next.get()))
            chain[i]->takeValueForKey(next, Expiration);
    }
    // The latest row must be open-ended, so an expiration it still carries, for instance from a
    // successor that is gone, is cleared. chain.back() is valid because empty arrays returned
    // above.
    if (chain.back()->valueForKey(Expiration))
        chain.back()->takeValueForKey({}, Expiration);
}

// Roles -----------------------------------------------------------------------------------

void takeRole(FBObject &object, const QString &roleName)
{
    const QString key = OBModelConverter::toDestRelationshipNameForToOneRoleWithName(roleName);
    const auto relationship = relationshipOf(object, key, false);
    if (!relationship)
        raiseForRole("No relationship for role %1!", roleName);
    // The relationship holds one object, so a role has to be discarded before it can be taken
    // again. Raising here comes before a role object is made or inserted.
    if (object.valueForKey(key))
        raiseForRole("Role %1 is already asssigned!", roleName);
    const auto roleObject = FBObject::createObjectForEntity(relationship->destinationEntity());
    if (object.editingContext())
        object.editingContext()->insertObject(roleObject);
    object.addObjectToBothSidesOfRelationshipWithKey(roleObject, key);
}

void discardRole(FBObject &object, const QString &roleName)
{
    const QString key = OBModelConverter::toDestRelationshipNameForToOneRoleWithName(roleName);
    // The key is read only once the relationship is confirmed. A missing relationship therefore
    // raises the same "not assigned" error as an empty one, unlike in takeRole.
    const auto roleObject = relationshipOf(object, key, false)
                                ? core::cast<FBObject>(object.valueForKey(key))
                                : nullptr;
    if (!roleObject)
        raiseForRole("Role %1 not assigned!", roleName);
    // Emptied through the change protocol first, so that the object's key to the role goes
    // too: removing alone leaves it, and a role taken in this transaction has no row for
    // it to point at. The relationship owns the role object, so removing deletes it.
    object.takeValueForKey({}, key);
    // roleObject was fetched before the key was emptied, and this call needs it, since the object
    // no longer leads to it.
    object.removeObjectFromBothSidesOfRelationshipWithKey(roleObject, key);
}

void takeRoleValidFrom(FBObject &object, const QString &roleName, const Ref<core::Date> &date)
{
    switch (roleModeOf(object, roleName)) {
    case OBToOneRole:
        takeRole(object, roleName);
        return;
    case OBToManyRole: {
        const auto relationship = relationshipOf(
            object, OBModelConverter::toDestRelationshipNameForToManyRoleWithName(roleName), true);
        if (!relationship)
            raiseForRole("No relationship for role %1!", roleName);
        // Only an open period blocks the role. Closed ones stay in the relationship, so a role
        // that has ended can be taken again as a further period.
        if (firstOpenPeriod(object, roleName))
            raiseForRole("Role %1 is already asssigned!", roleName);
        if (const auto period = addNewMember(object, relationship))
            period->takeValueForKey(date, Validation);
        return;
    }
    default:
        return;
    }
}

void discardRoleExpireAt(FBObject &object, const QString &roleName, const Ref<core::Date> &date)
{
    switch (roleModeOf(object, roleName)) {
    case OBToOneRole:
        discardRole(object, roleName);
        return;
    case OBToManyRole: {
        const auto period = firstOpenPeriod(object, roleName);
        if (!period)
            raiseForRole("Role %1 not assigned!", roleName);
        const auto from = dateOf(period, Validation);
        // The null test comes first because the comparison dereferences the date. A date equal to
        // the validation is accepted and leaves a period that holds at no instant, as from 10 to
        // 10; a period without a validation accepts every date.
        if (!date || (from && date->timeIntervalSinceReferenceDate() <
                                  from->timeIntervalSinceReferenceDate()))
            raiseForRole("Invalid discard date for role %1!", roleName);
        // The period is closed, not removed, so roleAtTime still finds it for instants before this
        // date.
        period->takeValueForKey(date, Expiration);
        return;
    }
    default:
        return;
    }
}

Ref<FBObject> roleAtTime(FBObject &object, const QString &roleName, const Ref<core::Date> &date)
{
    switch (roleModeOf(object, roleName)) {
    case OBToOneRole:
        // role and roleAtTime call each other without looping: role settles the to-one mode itself
        // and passes on only the to-many mode, which is settled below.
        return role(object, roleName);
    case OBToManyRole:
        if (!date)
            return {};
        // The first match is returned, whereas valueForKeyAtTime keeps the last; the difference
        // shows only when periods overlap.
        for (const Id &period : membersOf(
                 object, OBModelConverter::toDestRelationshipNameForToManyRoleWithName(roleName)))
            if (holdsAt(period, *date))
                return core::cast<FBObject>(period);
        return {};
    default:
        return {};
    }
}

Ref<FBObject> role(FBObject &object, const QString &roleName)
{
    switch (roleModeOf(object, roleName)) {
    case OBToOneRole: {
        const QString key = OBModelConverter::toDestRelationshipNameForToOneRoleWithName(roleName);
        return relationshipOf(object, key, false) ? core::cast<FBObject>(object.valueForKey(key))
                                                  : nullptr;
    }
    case OBToManyRole:
        // A period with an expiration before that far instant does not hold then, so a role set to
        // end next year is already gone from this answer today, while one that starts next year is
        // already in it.
        return roleAtTime(object, roleName, core::Date::distantFuture());
    default:
        return {};
    }
}

bool hasRole(FBObject &object, const QString &roleName)
{
    // Inherits the rule of role(): for a to-many role this tells whether a period is open-ended,
    // not whether one holds today.
    return bool(role(object, roleName));
}

bool hasNotRole(FBObject &object, const QString &roleName)
{
    // A role without a recorded mode counts as not held, so this answers true for it.
    return !hasRole(object, roleName);
}

Ref<core::Number> hasRoleAsNumber(FBObject &object, const QString &roleName)
{
    return core::Number::withInt(hasRole(object, roleName) ? 1 : 0);
}

Ref<core::Number> hasNotRoleAsNumber(FBObject &object, const QString &roleName)
{
    return core::Number::withInt(hasNotRole(object, roleName) ? 1 : 0);
}

namespace {

// Registered when the library loads, not by its initialiser: the job tools call none, yet
// their models' actions and the framework's fall-backs reach these by name.
core::Class *addObjectOperations()
{
    core::Class *c = FBObject::staticClass();
    // The receiving object fills the first parameter of each function, so the colons of a selector
    // count only the others: "takeValue:forKey:validFrom:" has three, for value, key and date.
    core::ClassBuilder<FBObject>(c)
        .method("setHistoryAttributeFromDic:", &setHistoryAttributeFromDic)
        .method("takeValue:forKey:validFrom:", &takeValueForKeyValidFrom)
        .method("valueForKey:atTime:", &valueForKeyAtTime)
        .method("validateHistoryArray:", &validateHistoryArray)
        .method("takeRole:", &takeRole)
        .method("discardRole:", &discardRole)
        .method("takeRole:validFrom:", &takeRoleValidFrom)
        .method("discardRole:expireAt:", &discardRoleExpireAt)
        .method("role:atTime:", &roleAtTime)
        .method("role:", &role)
        .method("hasRole:", &hasRole)
        .method("hasNotRole:", &hasNotRole)
        .method("hasRoleAsNumber:", &hasRoleAsNumber)
        .method("hasNotRoleAsNumber:", &hasNotRoleAsNumber);
    return c;
}

// Constructing this object hands the function over during static initialisation; nothing else in
// the file refers to addObjectOperations.
const core::ClassRegistrar objectOperations{&addObjectOperations};

} // namespace

} // namespace modelry
