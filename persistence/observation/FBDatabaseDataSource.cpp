/*
 * Fetches objects through the editing context and passes inserts and deletes on to it. A fetch
 * uses the stored fetch specification if there is one, and otherwise builds a fresh one from the
 * entity, the qualifier and the requested orderings. Without a context, fetches give nil and edits
 * give false.
 */
#include "FBDatabaseDataSource.h"

#include <persistence/context/FBEditingContext.h>
#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/objects/FBObject.h>

#include <platform/core/runtime/Class.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBDatabaseDataSource, FBDataSource, "FBDatabaseDataSource") {}

FBDatabaseDataSource::~FBDatabaseDataSource() = default;

core::Ref<FBDatabaseDataSource> FBDatabaseDataSource::initWithEditingContextEntityName(
    const core::Ref<FBEditingContext> &editingContext, const QString &entityName)
{
    const core::Ref<FBModel> model = editingContext ? editingContext->model() : nullptr;
    core::Ref<FBEntity> entity = model ? model->entityNamed(entityName) : nullptr;
    // Covers a missing context, model or entity at once, so a source made by this method starts
    // out with an entity.
    if (!entity)
        return {};
    auto source = core::make<FBDatabaseDataSource>(editingContext);
    source->_entity = std::move(entity);
    return source;
}

core::Ref<FBDatabaseDataSource>
FBDatabaseDataSource::initWithEditingContext(const core::Ref<FBEditingContext> &editingContext)
{
    // Such a source has no entity yet and fetches nil until a fetch specification is set.
    return core::make<FBDatabaseDataSource>(editingContext);
}

void FBDatabaseDataSource::setFetchSpecification(
    const core::Ref<FBFetchSpecification> &fetchSpecification)
{
    _fetchSpecification = fetchSpecification;
}

core::Ref<core::Array>
FBDatabaseDataSource::fetchObjectsWithSortOrderings(const core::Ref<core::Array> &sortOrderings)
{
    if (!_editingContext)
        return {};
    // A stored specification is used as it stands: this source's qualifier and the orderings
    // passed in have no effect on the fetch.
    if (_fetchSpecification)
        return _editingContext->objectsWithFetchSpecification(_fetchSpecification);
    if (!_entity)
        return {};
    // Orderings that fail the entity's check are dropped as a whole, and the fetch still runs
    // without them.
    const bool sortable = _entity->checkSortOrderings(sortOrderings);
    return _editingContext->objectsWithFetchSpecification(
        FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
            _entity->name(), _qualifier, sortable ? sortOrderings : nullptr));
}

bool FBDatabaseDataSource::insertObject(const core::Ref<FBObject> &object)
{
    return _editingContext && _editingContext->insertObject(object);
}

bool FBDatabaseDataSource::deleteObject(const core::Ref<FBObject> &object)
{
    return _editingContext && _editingContext->deleteObject(object);
}

bool FBDatabaseDataSource::isQualifyingDatabaseDataSource() const
{
    return _qualifier || _fetchSpecification;
}

} // namespace keelstone
