#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Object.h>

#include <QString>

namespace keelstone {

class FBDetailDataSource;
class FBEditingContext;
class FBEntity;
class FBObject;
class FBQualifier;

// Where a display group gets its objects and where it sends the objects the user inserts
// or deletes. The base holds the editing context, a qualifier and the detail data sources
// made for it (one per detail key, owned here); it fetches nothing, inserts and deletes
// nothing (NO) and creates objects of its entity. A data source never keeps what it
// fetched: every fetch asks the editing context again.
class KEELSTONE_EXPORT FBDataSource : public core::Object
{
    CORE_OBJECT(FBDataSource)
public:
    FBDataSource();
    explicit FBDataSource(const core::Ref<FBEditingContext> &editingContext);
    ~FBDataSource() override;

    [[nodiscard]] const core::Ref<FBEditingContext> &editingContext() const
    {
        return _editingContext;
    }
    // nil here; subclasses answer their entity.
    [[nodiscard]] virtual core::Ref<FBEntity> entity() const;

    [[nodiscard]] core::Ref<core::Array> fetchObjects();
    // Orderings of FBSortOrdering or nil. nil here.
    [[nodiscard]] virtual core::Ref<core::Array>
    fetchObjectsWithSortOrderings(const core::Ref<core::Array> &sortOrderings);
    // A new object of the entity, inserted nowhere yet; nil without entity.
    [[nodiscard]] virtual core::Ref<FBObject> createObject();

    // One field, two names.
    void setQualifier(const core::Ref<FBQualifier> &qualifier);
    [[nodiscard]] const core::Ref<FBQualifier> &qualifier() const { return _qualifier; }
    void setAuxiliaryQualifier(const core::Ref<FBQualifier> &qualifier);
    [[nodiscard]] const core::Ref<FBQualifier> &auxiliaryQualifier() const { return _qualifier; }

    // NO here.
    virtual bool insertObject(const core::Ref<FBObject> &object);
    virtual bool deleteObject(const core::Ref<FBObject> &object);
    // Nothing here; a detail data source serves the object's related objects.
    virtual void qualifyWithObject(const core::Ref<FBObject> &object);
    // The detail data source of the key, made on first request and the same afterwards.
    [[nodiscard]] core::Ref<FBDetailDataSource> dataSourceQualifiedByKey(const QString &detailKey);
    // YES without an editing context; otherwise the context's deletion test.
    [[nodiscard]] virtual bool shouldDeleteObjects(const core::Ref<core::Array> &objects);
    [[nodiscard]] virtual bool isQualifyingDatabaseDataSource() const;

protected:
    core::Ref<FBEditingContext> _editingContext;
    core::Ref<core::MutableDictionary> _detailDataSourcesDic;
    core::Ref<FBQualifier> _qualifier;
};

} // namespace keelstone
