#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/ui/lists/OutlineView.h>

namespace keelstone {
class FBEntity;
class FBObject;
} // namespace keelstone

namespace panelore {

class FBOutlineViewAssociation;

// An outline driven by an FBOutlineViewAssociation (its delegate): one column, dropped
// object IDs, the selected items and objects, removal of rows from their parents, and
// expanding or collapsing one level at a time.
class PANELORE_EXPORT FBOutlineView : public ui::OutlineView
{
    CORE_OBJECT(FBOutlineView)
public:
    FBOutlineView();
    explicit FBOutlineView(const core::Rect &frame);
    ~FBOutlineView() override;

    // The entity of the rows at the level (0: the root object's children); nil when a
    // level description on the way lacks a key.
    [[nodiscard]] static core::Ref<keelstone::FBEntity>
    entityAtLevelRootEntityBindArray(long level, const core::Ref<keelstone::FBEntity> &rootEntity,
                                     const core::Ref<core::Array> &bindArray);

    // Keeps one column, the outline column, and takes dropped object IDs.
    void awakeFromNib() override;
    [[nodiscard]] FBOutlineViewAssociation *association() const;
    [[nodiscard]] core::Ref<core::Array> selectedItems() const;
    [[nodiscard]] core::Ref<core::Array> selectedObjects() const;
    [[nodiscard]] core::Id selectedObject() const;
    // Takes the selected rows out of their parents (not out of the database).
    void delete_(const core::Id &sender);
    void expandItems(const core::Id &sender);
    void collapseItems(const core::Id &sender);
    // The deepest level among the rows; 0 without rows.
    [[nodiscard]] long expandLevel() const;
    void reloadData() override;
    void reloadObject(const core::Ref<keelstone::FBObject> &object);
    [[nodiscard]] bool shouldCollapseAutoExpandedItemsForDeposited(bool deposited) override;
    void draggingExited(ui::DraggingInfo *sender) override;
};

} // namespace panelore
