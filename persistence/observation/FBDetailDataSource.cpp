/*
 * Presents what one relationship of a master object leads to, and turns inserts and deletes into
 * linking and unlinking. The relationship is looked up by the detail key at each call, not kept.
 * qualifyWithObject has to come first, since fetching, creating, inserting and deleting work on
 * the object it stores. A fetch reads that object's own value, or asks the editing context once a
 * qualifier is set.
 */
#include "FBDetailDataSource.h"

#include <persistence/context/FBEditingContext.h>
#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/qualifiers/FBAndQualifier.h>
#include <persistence/objects/FBObject.h>
#include <persistence/objects/QualifierGeneration.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBDetailDataSource, FBDataSource, "FBDetailDataSource") {}

FBDetailDataSource::~FBDetailDataSource() = default;

core::Ref<FBDetailDataSource>
FBDetailDataSource::initWithMasterDataSourceDetailKey(FBDataSource &master,
                                                      const QString &detailKey)
{
    auto detail = core::make<FBDetailDataSource>();
    detail->_editingContext = master.editingContext();
    detail->_masterSource = &master;
    detail->_detailKey = detailKey;
    return detail;
}

core::Ref<FBEntity> FBDetailDataSource::masterEntity() const
{
    // The pointer is nil once the master is gone; the nil then passes on through relationship()
    // and entity().
    return _masterSource ? _masterSource->entity() : nullptr;
}

core::Ref<FBRelationship> FBDetailDataSource::relationship() const
{
    const core::Ref<FBEntity> master = masterEntity();
    return master ? master->findRelationshipNamed(_detailKey) : nullptr;
}

core::Ref<FBEntity> FBDetailDataSource::entity() const
{
    const core::Ref<FBRelationship> r = relationship();
    return r ? r->destinationEntity() : nullptr;
}

void FBDetailDataSource::qualifyWithObject(const core::Ref<FBObject> &object)
{
    _masterObject = object;
}

core::Ref<core::Array>
FBDetailDataSource::fetchObjectsWithSortOrderings(const core::Ref<core::Array> &sortOrderings)
{
    if (!_masterObject)
        return {};
    if (!_qualifier) {
        const core::Id value = _masterObject->valueForKey(_detailKey);
        // Looked up in the object's own entity, so this path does not need the master data source.
        const core::Ref<FBRelationship> r =
            _masterObject->entity()->findRelationshipNamed(_detailKey);
        if (r && r->isToMany())
            return core::cast<core::Array>(value);
        // A key that names no relationship is treated like a to-one. The orderings are not applied
        // on this path; FBDisplayGroup::fetch sorts what it receives.
        return value ? core::Array::with({value}) : nullptr;
    }
    const core::Ref<FBEntity> master = masterEntity();
    const core::Ref<FBRelationship> r = master ? master->relationshipNamed(_detailKey) : nullptr;
    // Nil says that no fetch could be set up, while the empty array below is an answer: no related
    // rows. FBDisplayGroup ends up empty with either.
    if (!r || !_editingContext)
        return {};
    const core::Ref<FBEntity> destination = r->destinationEntity();
    const core::Ref<FBQualifier> related = destinationQualififerForObject(*r, *_masterObject);
    // A master without the values the joins need has no related rows; the data source's
    // qualifier alone would fetch unrelated ones.
    if (!related)
        return core::Array::with({});
    // The orderings go to the fetch as a whole or not at all; one that fails the check drops the
    // others too.
    const bool sortable = destination->checkSortOrderings(sortOrderings);
    return _editingContext->objectsWithFetchSpecification(
        FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
            destination->name(), FBAndQualifier::qualifierWithQualifierArray({_qualifier, related}),
            sortable ? sortOrderings : nullptr));
}

core::Ref<FBObject> FBDetailDataSource::createObject()
{
    return _masterObject ? FBDataSource::createObject() : nullptr;
}

bool FBDetailDataSource::insertObject(const core::Ref<FBObject> &object)
{
    return _masterObject &&
           _masterObject->addObjectToBothSidesOfRelationshipWithKey(object, _detailKey);
}

bool FBDetailDataSource::deleteObject(const core::Ref<FBObject> &object)
{
    return _masterObject &&
           _masterObject->removeObjectFromBothSidesOfRelationshipWithKey(object, _detailKey);
}

bool FBDetailDataSource::shouldDeleteObjects(const core::Ref<core::Array> &objects)
{
    const core::Ref<FBRelationship> r = relationship();
    // A relationship that cannot be found counts as not owning, so the update permission decides.
    // Without an editing context there is nothing to ask and the answer is YES.
    if (r && r->ownsDestination())
        return FBDataSource::shouldDeleteObjects(objects);
    return !_editingContext || _editingContext->isUpdateEnabled();
}

} // namespace keelstone
