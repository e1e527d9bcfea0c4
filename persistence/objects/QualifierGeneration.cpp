/*
 * Builds the conditions that pick rows by key. An identity, given as an object or a global ID, is
 * matched against the entity's primary key attributes; a plain relationship is matched by carrying
 * the source object's join values over to the destination's attributes. One equality is returned
 * bare and several are joined by AND. A flattened relationship instead gets an intermediate
 * qualifier holding the source values of its first step. The result can be nil, so callers must
 * test it before use.
 */
#include "QualifierGeneration.h"

#include <persistence/qualifiers/FBAndQualifier.h>
#include <persistence/qualifiers/FBIntermediateQualifier.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>
#include "FBObject.h"

#include <persistence/objects/FBGlobalID.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBJoin.h>
#include <persistence/model/FBRelationship.h>

#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/dbclient/client/FBNull.h>

namespace keelstone {

namespace {

core::Ref<FBQualifier> equal(const QString &key, const core::Id &value)
{
    return FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
        key, core::Selector("isEqualTo:"), value);
}

} // namespace

core::Ref<FBQualifier> qualifierForObject(const FBEntity &entity, FBObject &object)
{
    const QStringList names = entity.primaryKeyAttributeNames();
    if (names.isEmpty())
        return {};
    if (names.size() == 1)
        return equal(entity.primaryKeyAttributeName(), object.primaryKey());
    std::vector<core::Ref<FBQualifier>> members;
    for (const QString &name : names)
        members.push_back(equal(name, object.valueForKey(name)));
    return FBAndQualifier::qualifierWithQualifierArray(members);
}

core::Ref<FBQualifier> qualifierForGlobalID(const FBEntity &entity, const FBGlobalID &globalID)
{
    const QStringList names = entity.primaryKeyAttributeNames();
    if (names.isEmpty())
        return {};
    auto first = equal(names.at(0), core::num(int(globalID.primaryKey1())));
    if (names.size() == 1)
        return first;
    // Both keys name the row of a two-key entity; the first alone names many.
    return FBAndQualifier::qualifierWithQualifierArray(
        {first, equal(names.at(1), core::num(int(globalID.primaryKey2())))});
}

core::Ref<FBQualifier> destinationQualififerForObject(FBRelationship &relationship,
                                                      FBObject &object)
{
    if (relationship.isFlattened()) {
        auto values = core::MutableDictionary::with();
        FBEntity *source = relationship.entity();
        const QStringList &path = relationship.definitionArray();
        const core::Ref<FBRelationship> first =
            source && !path.isEmpty() ? source->findRelationshipNamed(path.first()) : nullptr;
        // Without a source entity, a path or a matching first step the dictionary stays empty, and
        // the intermediate qualifier is made all the same.
        if (first) {
            for (const core::Ref<FBJoin> &join : first->joins()) {
                const QString name = join->sourceAttribute()->name();
                // Only nil is left out; the database's null goes into the dictionary, whereas in a
                // plain relationship either one makes the whole result nil.
                if (core::Id v = object.valueForKey(name))
                    values->setObjectForKey(v, name);
            }
        }
        return FBIntermediateQualifier::initWithFlattenedRelationshipValueDic(
            core::Ref<FBRelationship>(&relationship), values);
    }
    std::vector<core::Ref<FBQualifier>> members;
    for (const core::Ref<FBJoin> &join : relationship.joins()) {
        const core::Id v = object.valueForKey(join->sourceAttribute()->name());
        // One missing value ends the whole condition. With joins from a to x and from b to y, a =
        // 3 and b = 7 give x = 3 AND y = 7; with b nil the result is nil, since x = 3 alone could
        // match rows that are not destinations.
        if (!v || dbclient::FBNull::isNull(v.get()))
            return {};
        members.push_back(equal(join->destinationAttribute()->name(), v));
    }
    if (members.empty())
        return {};
    if (members.size() == 1)
        return members.front();
    return core::make<FBAndQualifier>(members);
}

} // namespace keelstone
