#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBDataSource.h"

namespace keelstone {

class FBFetchSpecification;

// The objects of one entity, fetched through the editing context with the data source's
// qualifier, or those of a ready-made fetch specification, which then replaces entity,
// qualifier and orderings entirely. Inserts and deletes go to the editing context.
class KEELSTONE_EXPORT FBDatabaseDataSource : public FBDataSource
{
    CORE_OBJECT(FBDatabaseDataSource)
public:
    using FBDataSource::FBDataSource;
    ~FBDatabaseDataSource() override;

    // nil when the context's model holds no entity of that name.
    [[nodiscard]] static core::Ref<FBDatabaseDataSource>
    initWithEditingContextEntityName(const core::Ref<FBEditingContext> &editingContext,
                                     const QString &entityName);
    // Without entity, for use with setFetchSpecification.
    [[nodiscard]] static core::Ref<FBDatabaseDataSource>
    initWithEditingContext(const core::Ref<FBEditingContext> &editingContext);

    [[nodiscard]] core::Ref<FBEntity> entity() const override { return _entity; }
    void setFetchSpecification(const core::Ref<FBFetchSpecification> &fetchSpecification);
    [[nodiscard]] const core::Ref<FBFetchSpecification> &fetchSpecification() const
    {
        return _fetchSpecification;
    }

    // Orderings whose keys are not all attributes of the entity are left out of the fetch
    // (the database is never asked to sort by what it cannot); the display group sorts
    // again in memory. nil without entity and fetch specification.
    [[nodiscard]] core::Ref<core::Array>
    fetchObjectsWithSortOrderings(const core::Ref<core::Array> &sortOrderings) override;
    // The editing context's answers.
    bool insertObject(const core::Ref<FBObject> &object) override;
    bool deleteObject(const core::Ref<FBObject> &object) override;
    // YES with a qualifier or a fetch specification.
    [[nodiscard]] bool isQualifyingDatabaseDataSource() const override;

private:
    core::Ref<FBEntity> _entity;
    core::Ref<FBFetchSpecification> _fetchSpecification;
};

} // namespace keelstone
