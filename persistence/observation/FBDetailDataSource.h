#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBDataSource.h"

namespace keelstone {

class FBRelationship;

// The objects related to one master object through the relationship named by the detail
// key. Inserting and deleting link and unlink on both sides of that relationship; an
// unlinked object is deleted only as the relationship's own rules say. Made by the master
// data source's dataSourceQualifiedByKey, which owns it; the back reference to the master
// is cleared when the master goes. Without a master object it fetches nil, creates nothing
// and inserts and deletes nothing (NO).
class KEELSTONE_EXPORT FBDetailDataSource : public FBDataSource
{
    CORE_OBJECT(FBDetailDataSource)
public:
    FBDetailDataSource() = default;
    ~FBDetailDataSource() override;

    // Works in the master's editing context.
    [[nodiscard]] static core::Ref<FBDetailDataSource>
    initWithMasterDataSourceDetailKey(FBDataSource &master, const QString &detailKey);

    [[nodiscard]] FBDataSource *masterDataSource() const { return _masterSource; }
    [[nodiscard]] const QString &detailKey() const { return _detailKey; }
    [[nodiscard]] const core::Ref<FBObject> &masterObject() const { return _masterObject; }
    [[nodiscard]] core::Ref<FBEntity> masterEntity() const;
    [[nodiscard]] core::Ref<FBRelationship> relationship() const;
    // The relationship's destination.
    [[nodiscard]] core::Ref<FBEntity> entity() const override;

    // The new master object (nil allowed).
    void qualifyWithObject(const core::Ref<FBObject> &object) override;
    // Without a qualifier: the master object's value for the key (to-many: the array as it
    // stands; to-one: a one-element array, nil when unset). With one: a fetch of the
    // destinations of the master object that also satisfy it.
    [[nodiscard]] core::Ref<core::Array>
    fetchObjectsWithSortOrderings(const core::Ref<core::Array> &sortOrderings) override;
    [[nodiscard]] core::Ref<FBObject> createObject() override;
    bool insertObject(const core::Ref<FBObject> &object) override;
    bool deleteObject(const core::Ref<FBObject> &object) override;
    // A relationship that owns its destination asks the context's deletion test; unlinking
    // from any other is an update of the master, so the context's update permission decides.
    [[nodiscard]] bool shouldDeleteObjects(const core::Ref<core::Array> &objects) override;

private:
    friend class FBDataSource;

    FBDataSource *_masterSource = nullptr; // not owned: the master owns this; it clears it
    QString _detailKey;
    core::Ref<FBObject> _masterObject;
};

} // namespace keelstone
