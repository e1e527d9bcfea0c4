#pragma once

#include "FBAssociation.h"
#include "FBOutlineItem.h"

#include <platform/ui/lists/OutlineViewDataSource.h>
#include <platform/ui/lists/OutlineViewDelegate.h>

namespace keelstone {
class FBEntity;
class FBObject;
class FBRelationship;
} // namespace keelstone

namespace ui {
class OutlineView;
}

namespace panelore {

class OutlineCellManagerProtocol;

// Shows the selected object of a display group ("source", bound without key) as the
// invisible root of an outline and its related objects level by level. A binding is an
// array of level descriptions (dictionaries of texts): "sortKey" ("relationship.attribute",
// the to-many relationship holding the children or the join objects leading to them, and
// their sort attribute), "valueKey" (the title key, or "joinToOne.titleKey" through join
// objects), "targetEditable" and "targetReceptive" (integers; above 0 makes the titles
// editable and the level accept dropped object IDs).
//
// Children are cached per item until the item is invalidated (an insertion, a removal, a
// reload of the outline); the cell manager may filter them each time without touching the
// cache. A drop's place is counted among the children shown and turned into the place
// among the stored children, so hidden children never shift where a drop lands.
class PANELORE_EXPORT FBOutlineViewAssociation : public FBAssociation,
                                                 public ui::OutlineViewDataSource,
                                                 public ui::OutlineViewDelegate
{
    CORE_OBJECT(FBOutlineViewAssociation)
public:
    explicit FBOutlineViewAssociation(const core::Id &outlineView);
    ~FBOutlineViewAssociation() override;

    [[nodiscard]] static core::Ref<core::Array> aspects();
    [[nodiscard]] core::Ref<core::Array> classAspects() const override;

    void setBinding(const core::Ref<core::Array> &bindArray) { _bindArray = bindArray; }
    [[nodiscard]] const core::Ref<core::Array> &binding() const { return _bindArray; }
    // Held while connected; the object must answer OutlineCellManagerProtocol.
    void setOutlineCellManager(const core::Id &manager) { _outlineCellManager = manager; }

    void establishConnection() override;
    void breakConnection() override;
    void subjectChanged() override;

    // Data source and delegate of the outline.
    long outlineViewNumberOfChildrenOfItem(ui::OutlineView *outlineView,
                                           const core::Id &item) override;
    bool outlineViewIsItemExpandable(ui::OutlineView *outlineView, const core::Id &item) override;
    core::Id outlineViewChildOfItem(ui::OutlineView *outlineView, long index,
                                    const core::Id &item) override;
    core::Id outlineViewObjectValueForTableColumnByItem(ui::OutlineView *outlineView,
                                                        ui::TableColumn *column,
                                                        const core::Id &item) override;
    void outlineViewSetObjectValueForTableColumnByItem(ui::OutlineView *outlineView,
                                                       const core::Id &object,
                                                       ui::TableColumn *column,
                                                       const core::Id &item) override;
    bool outlineViewShouldEditTableColumnItem(ui::OutlineView *outlineView, ui::TableColumn *column,
                                              const core::Id &item) override;
    void outlineViewWillDisplayCellForTableColumnItem(ui::OutlineView *outlineView, ui::Cell *cell,
                                                      ui::TableColumn *column,
                                                      const core::Id &item) override;
    bool outlineViewShouldExpandItem(ui::OutlineView *outlineView, const core::Id &item) override;
    bool outlineViewWriteItemsToPasteboard(ui::OutlineView *outlineView,
                                           const core::Ref<core::Array> &items,
                                           ui::Pasteboard *pasteboard) override;
    unsigned outlineViewValidateDropProposedItemProposedChildIndex(ui::OutlineView *outlineView,
                                                                   ui::DraggingInfo *info,
                                                                   const core::Id &item,
                                                                   long index) override;
    bool outlineViewAcceptDropItemChildIndex(ui::OutlineView *outlineView, ui::DraggingInfo *info,
                                             const core::Id &item, long index) override;
    // The drag left the outline without a drop: expansions are allowed again.
    void draggingExited() { _isDragging = false; }
    [[nodiscard]] bool isDragging() const { return _isDragging; }

    // Tree operations.
    [[nodiscard]] const core::Ref<FBOutlineItem> &rootItem() const { return _rootItem; }
    [[nodiscard]] core::Ref<core::Array> childrenForItem(FBOutlineItem *item);
    // nil for an item without a row or whose parent does not show it.
    [[nodiscard]] core::Ref<FBOutlineItem> parentForItem(FBOutlineItem *item);
    // The child's place among the children the item shows; -1 when either has no row.
    [[nodiscard]] long indexOfChildInItem(FBOutlineItem *child, FBOutlineItem *item);
    // With the root, the whole outline; otherwise the item and its children.
    virtual void reloadItem(FBOutlineItem *item);
    void reloadObject(const core::Ref<keelstone::FBObject> &object);
    [[nodiscard]] core::Ref<FBOutlineItem> itemForObjectItems(const core::Id &object,
                                                              const core::Ref<core::Array> &items);
    void insertObjectsIntoItemAtIndex(const core::Ref<core::Array> &objects, FBOutlineItem *item,
                                      long index);
    void insertObjectsIntoObjectAtIndex(const core::Ref<core::Array> &objects,
                                        const core::Ref<keelstone::FBObject> &object, long index);
    void removeObjectsFromItem(const core::Ref<core::Array> &objects, FBOutlineItem *item);
    void removeObjectsFromObject(const core::Ref<core::Array> &objects,
                                 const core::Ref<keelstone::FBObject> &object);

    // Model look-ups.
    [[nodiscard]] core::Ref<core::Dictionary>
    progressDicForEntity(const keelstone::FBEntity *entity);
    [[nodiscard]] QString valueRelationshipKeyForEntity(const keelstone::FBEntity *entity);
    [[nodiscard]] core::Ref<keelstone::FBRelationship>
    valueRelationshipForEntity(const keelstone::FBEntity *entity);
    [[nodiscard]] core::Ref<keelstone::FBRelationship>
    sortRelationshipForEntityProperty(const keelstone::FBEntity *entity, QString *property);
    [[nodiscard]] core::Ref<keelstone::FBRelationship>
    extendingRelationshipForEntity(const keelstone::FBEntity *entity);
    void makeRoomInObjectForNumberOfToBeInsertedItemsAfterItemWithSortIndex(
        const core::Ref<keelstone::FBObject> &object, long count, const core::Id &sortIndex);
    void refreshSortIndexesOfObject(const core::Ref<keelstone::FBObject> &object);

    // The drop's child index among the shown children of the item, as a place among its
    // cached children: past the last shown child is just behind it; with none shown, as
    // given.
    [[nodiscard]] long storedIndexForShownIndex(FBOutlineItem *item, long index);

    [[nodiscard]] ui::OutlineView *outlineView() const;

private:
    [[nodiscard]] FBOutlineItem *itemOrRoot(const core::Id &item) const;
    [[nodiscard]] OutlineCellManagerProtocol *cellManager() const;
    // The dropped objects, nil for damaged data or IDs of another database.
    [[nodiscard]] core::Ref<core::Array> droppedObjects(ui::DraggingInfo *info) const;
    [[nodiscard]] static bool holds(const keelstone::FBEntity *destination,
                                    const keelstone::FBEntity *entity);

    core::Ref<core::Array> _bindArray;
    core::Ref<core::MutableDictionary> _progressDic;
    bool _isDragging = false;
    core::Ref<FBOutlineItem> _rootItem;
    core::Id _outlineCellManager;
};

} // namespace panelore
