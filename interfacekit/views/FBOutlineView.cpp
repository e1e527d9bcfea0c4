/*
 * Shows rows that are expected to be FBOutlineItem objects supplied by the delegate, and acts on
 * the selected ones. The view has no fields of its own: association() casts the delegate on each
 * call, and the steps that need it are skipped when the delegate is of another kind. Deleting
 * turns row numbers into items and their parents before it changes anything, because a reload
 * moves the rows. Children are invalidated before the rows above them are reloaded. Expanding and
 * collapsing both measure the open depth with expandLevel first and work relative to it.
 */
#include "FBOutlineView.h"

#include <interfacekit/associations/FBOutlineViewAssociation.h>
#include <interfacekit/associations/FBTableViewAssociation.h>

#include <persistence/model/FBEntity.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/objects/FBObject.h>

#include <platform/ui/app/Application.h>
#include <platform/ui/lists/TableColumn.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <set>

namespace panelore {

CORE_DEFINE_CLASS(FBOutlineView, ui::OutlineView, "FBOutlineView")
{
    c.method("delete:", &FBOutlineView::delete_);
    c.method("expandItems:", &FBOutlineView::expandItems);
    c.method("collapseItems:", &FBOutlineView::collapseItems);
    c.method("selectedObject", &FBOutlineView::selectedObject);
    // The two array getters go through lambdas that wrap their typed reference in a core::Id;
    // selectedObject already returns one.
    c.method("selectedObjects", [](FBOutlineView &v) { return core::Id(v.selectedObjects()); });
    c.method("selectedItems", [](FBOutlineView &v) { return core::Id(v.selectedItems()); });
}

FBOutlineView::FBOutlineView() = default;

FBOutlineView::FBOutlineView(const core::Rect &frame) : ui::OutlineView(frame) {}

FBOutlineView::~FBOutlineView() = default;

core::Ref<keelstone::FBEntity>
FBOutlineView::entityAtLevelRootEntityBindArray(long level,
                                                const core::Ref<keelstone::FBEntity> &rootEntity,
                                                const core::Ref<core::Array> &bindArray)
{
    // Each pass follows one relationship, so level 0 takes one step away from the root entity and
    // level 2 takes three. A level below 0 takes none and gives back the root entity.
    core::Ref<keelstone::FBEntity> entity = rootEntity;
    for (long n = 0; n <= level && entity; ++n) {
        const auto description = bindArray && n < bindArray->count()
                                     ? core::cast<core::Dictionary>(bindArray->objectAtIndex(n))
                                     : nullptr;
        const QStringList sort =
            description ? core::textOf(description->objectForKey("sortKey")).split(u'.')
                        : QStringList();
        const QStringList value =
            description ? core::textOf(description->objectForKey("valueKey")).split(u'.')
                        : QStringList();
        if (sort.first().isEmpty() || value.first().isEmpty())
            return nullptr;
        // With the sortKey "entries.position" and the valueKey "song.title" the path is
        // "entries.song", a relationship reached through another one. With the valueKey "title" it
        // is just "entries".
        const QString path = value.size() > 1 ? sort.first() + u'.' + value.first() : sort.first();
        const core::Ref<keelstone::FBRelationship> relationship =
            entity->findRelationshipNamed(path, true);
        // A relationship that is not found leaves the entity nil, which ends the loop and becomes
        // the result.
        entity = relationship ? relationship->destinationEntity() : nullptr;
    }
    return entity;
}

void FBOutlineView::awakeFromNib()
{
    ui::OutlineView::awakeFromNib();
    while (numberOfColumns() > 1) {
        // The outline column is the first to go, and later passes remove the last column until one
        // is left: of A (outline), B and C, B remains. A single column is not touched. The local
        // reference keeps the column alive between clearing it as outline column and removing it.
        if (ui::TableColumn *outline = outlineTableColumn()) {
            const core::Ref<ui::TableColumn> keep(outline);
            setOutlineTableColumn(nullptr);
            removeTableColumn(outline);
        } else {
            removeTableColumn(core::cast<ui::TableColumn>(tableColumns()->lastObject()).get());
        }
    }
    // Ensures that index 0 exists for the line after this block.
    if (numberOfColumns() == 0) {
        auto column = ui::TableColumn::initWithIdentifier(core::str(QStringLiteral("valueKey")));
        column->setTitle(QStringLiteral("Mein Label"));
        column->setResizable(true);
        column->setEditable(true);
        addTableColumn(column);
    }
    setOutlineTableColumn(core::cast<ui::TableColumn>(tableColumns()->objectAtIndex(0)).get());
    registerForDraggedTypes({FBObjectIDPboardType});
}

FBOutlineViewAssociation *FBOutlineView::association() const
{
    return dynamic_cast<FBOutlineViewAssociation *>(outlineDelegate());
}

core::Ref<core::Array> FBOutlineView::selectedItems() const
{
    std::vector<core::Id> items;
    // Rows without an item are left out, so the result can be shorter than the selection and its
    // indexes are no row numbers.
    for (long row : selectedRows())
        if (core::Id item = itemAtRow(row))
            items.push_back(item);
    return core::Array::with(std::move(items));
}

core::Ref<core::Array> FBOutlineView::selectedObjects() const
{
    std::vector<core::Id> objects;
    const core::Ref<core::Array> items = selectedItems();
    for (const core::Id &item : items->items())
        if (auto node = core::cast<FBOutlineItem>(item))
            objects.push_back(node->object());
    return core::Array::with(std::move(objects));
}

core::Id FBOutlineView::selectedObject() const
{
    const auto item = core::cast<FBOutlineItem>(itemAtRow(selectedRow()));
    return item ? core::Id(item->object()) : core::Id();
}

void FBOutlineView::delete_(const core::Id &)
{
    FBOutlineViewAssociation *owner = association();
    if (!owner)
        return;
    // Holds the association through the removals and reloads below, which all run through it.
    const core::Ref<FBOutlineViewAssociation> keep(owner);
    // Every parent first: removing from one reloads it and changes the rows.
    std::vector<std::pair<core::Ref<FBOutlineItem>, core::Ref<FBOutlineItem>>> removals;
    const core::Ref<core::Array> selected = selectedItems();
    for (const core::Id &entry : selected->items()) {
        const auto item = core::cast<FBOutlineItem>(entry);
        // An item without a parent is skipped, as there is nothing to take it out of.
        if (core::Ref<FBOutlineItem> parent = item ? owner->parentForItem(item.get()) : nullptr)
            removals.emplace_back(parent, item);
    }
    // Reloading waits until every removal is done, and each parent is listed once. Two rows under
    // P and one under Q make three removals but two reloads.
    std::vector<core::Ref<FBOutlineItem>> touched;
    for (const auto &[parent, item] : removals) {
        owner->removeObjectsFromObject(core::Array::with({core::Id(item->object())}),
                                       parent->object());
        if (std::find(touched.begin(), touched.end(), parent) == touched.end())
            touched.push_back(parent);
    }
    for (const core::Ref<FBOutlineItem> &parent : touched) {
        parent->invalidateChildren();
        owner->reloadItem(parent.get());
    }
}

long FBOutlineView::expandLevel() const
{
    long deepest = 0;
    for (long row = 0; row < numberOfRows(); ++row)
        deepest = std::max(deepest, levelForRow(row));
    return deepest;
}

void FBOutlineView::expandItems(const core::Id &)
{
    // The depth is fixed before the walk, so it does not grow with the rows that appear. If the
    // deepest row is at level 1, a closed row at level 0 opens, its children at level 1 are
    // visited later and open too, and those at level 2 stay closed.
    const long level = expandLevel();
    bool expanded = false;
    // Rows appear below an expanded one as the walk goes on.
    for (long row = 0; row < numberOfRows(); ++row) {
        const core::Id item = itemAtRow(row);
        if (levelForRow(row) <= level && isExpandable(item) && !isItemExpanded(item)) {
            expandItem(item);
            // Asks again after the call, so an item that did not open does not count and the beep
            // can still sound.
            expanded = expanded || isItemExpanded(item);
        }
    }
    if (!expanded)
        ui::Beep();
}

void FBOutlineView::collapseItems(const core::Id &)
{
    const long level = expandLevel();
    // Level 0 means no rows or top rows only, so there is nothing to fold.
    if (level == 0) {
        ui::Beep();
        return;
    }
    // From the bottom, so that rows above keep their places.
    for (long row = numberOfRows() - 1; row >= 0; --row)
        if (levelForRow(row) >= level - 1) {
            const core::Id item = itemAtRow(row);
            if (isItemExpanded(item))
                collapseItem(item);
        }
}

void FBOutlineView::reloadData()
{
    // Must precede the inherited reload, which would otherwise run on the old children.
    if (FBOutlineViewAssociation *owner = association())
        if (const core::Ref<FBOutlineItem> &root = owner->rootItem())
            root->invalidateChildren();
    ui::OutlineView::reloadData();
}

void FBOutlineView::reloadObject(const core::Ref<keelstone::FBObject> &object)
{
    if (FBOutlineViewAssociation *owner = association())
        owner->reloadObject(object);
}

bool FBOutlineView::shouldCollapseAutoExpandedItemsForDeposited(bool)
{
    // Items that opened by themselves during a drag close again, whether or not the drop was made
    // here.
    return true;
}

void FBOutlineView::draggingExited(ui::DraggingInfo *sender)
{
    // The association hears of the exit before the inherited handling runs.
    if (FBOutlineViewAssociation *owner = association())
        owner->draggingExited();
    ui::OutlineView::draggingExited(sender);
}

} // namespace panelore
