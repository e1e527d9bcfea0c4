/*
 * Supplies the neutral defaults of a data source and keeps track of its detail data sources.
 * Subclasses override the virtual methods: fetchObjects and createObject already go through
 * fetchObjectsWithSortOrderings and entity, so overriding those two changes what is fetched and
 * created. The master holds its details through a dictionary, while each detail points back to the
 * master with a pointer that the master's destructor clears.
 */
#include "FBDataSource.h"

#include "FBDetailDataSource.h"

#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBEntity.h>
#include <persistence/objects/FBObject.h>
#include <persistence/qualifiers/FBQualifier.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBDataSource, core::Object, "FBDataSource") {}

// Delegates so that the dictionary exists here too; the destructor and the lookup by key use it
// without a nil check.
FBDataSource::FBDataSource() : FBDataSource(core::Ref<FBEditingContext>()) {}

FBDataSource::FBDataSource(const core::Ref<FBEditingContext> &editingContext)
    : _editingContext(editingContext), _detailDataSourcesDic(core::MutableDictionary::with())
{
}

FBDataSource::~FBDataSource()
{
    // Detail data sources others still hold must not reach back here.
    for (const auto &e : _detailDataSourcesDic->entries())
        if (auto *detail = dynamic_cast<FBDetailDataSource *>(e.value.get()))
            detail->_masterSource = nullptr;
}

core::Ref<FBEntity> FBDataSource::entity() const
{
    return {};
}

core::Ref<core::Array> FBDataSource::fetchObjects()
{
    return fetchObjectsWithSortOrderings({});
}

core::Ref<core::Array> FBDataSource::fetchObjectsWithSortOrderings(const core::Ref<core::Array> &)
{
    return {};
}

core::Ref<FBObject> FBDataSource::createObject()
{
    return FBObject::createObjectForEntity(entity());
}

void FBDataSource::setQualifier(const core::Ref<FBQualifier> &qualifier)
{
    _qualifier = qualifier;
}

void FBDataSource::setAuxiliaryQualifier(const core::Ref<FBQualifier> &qualifier)
{
    _qualifier = qualifier;
}

bool FBDataSource::insertObject(const core::Ref<FBObject> &)
{
    return false;
}

bool FBDataSource::deleteObject(const core::Ref<FBObject> &)
{
    return false;
}

void FBDataSource::qualifyWithObject(const core::Ref<FBObject> &) {}

core::Ref<FBDetailDataSource> FBDataSource::dataSourceQualifiedByKey(const QString &detailKey)
{
    // Callers asking for the same key share one object, so what one of them changes in it the
    // others see.
    if (auto known = core::cast<FBDetailDataSource>(_detailDataSourcesDic->objectForKey(detailKey)))
        return known;
    auto detail = FBDetailDataSource::initWithMasterDataSourceDetailKey(*this, detailKey);
    _detailDataSourcesDic->setObjectForKey(detail, detailKey);
    return detail;
}

bool FBDataSource::shouldDeleteObjects(const core::Ref<core::Array> &objects)
{
    // The context is asked only when there is one; without it nothing can veto the deletion.
    return !_editingContext || _editingContext->shouldDeleteObjects(objects);
}

bool FBDataSource::isQualifyingDatabaseDataSource() const
{
    return false;
}

} // namespace keelstone
