/*
 * Fills the list of a table column's combo-box cell from the objects shown by the "items" group. A
 * change of that group arrives in subjectChanged, which reads one attribute from every displayed
 * object and replaces the whole list at once. Nothing here writes to the objects.
 */
#include "FBComboColumnAssociation.h"

#include "AssociationValues_p.h"

#include <persistence/observation/FBDisplayGroup.h>

#include <platform/ui/controls/ComboBoxCell.h>
#include <platform/ui/lists/TableColumn.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

namespace panelore {

CORE_DEFINE_CLASS(FBComboColumnAssociation, FBColumnAssociation, "FBComboColumnAssociation")
{
    c.classMethod("aspects", [] { return core::Id(FBComboColumnAssociation::aspects()); });
}

FBComboColumnAssociation::~FBComboColumnAssociation() = default;

core::Ref<core::Array> FBComboColumnAssociation::aspects()
{
    static const core::Ref<core::Array> list =
        core::Array::with({core::str("value"), core::str("items")});
    return list;
}

core::Ref<core::Array> FBComboColumnAssociation::classAspects() const
{
    return aspects();
}

ui::ComboBoxCell *FBComboColumnAssociation::comboBoxCell() const
{
    ui::TableColumn *column = tableColumn();
    return column ? dynamic_cast<ui::ComboBoxCell *>(column->dataCell().get()) : nullptr;
}

void FBComboColumnAssociation::subjectChanged()
{
    ui::ComboBoxCell *cell = comboBoxCell();
    const core::Ref<keelstone::FBDisplayGroup> items =
        displayGroupForAspect(QStringLiteral("items"));
    if (!cell || !items || !isConnected())
        return;
    // A change of selection alone leaves the offered texts as they are, so the list is rebuilt
    // only when an object or the array of objects changed.
    if (!(refreshMaskForGroup(items.get()) &
          (keelstone::DisplayGroupObjectChange | keelstone::DisplayGroupObjectArrayChange)))
        return;
    // With "value" bound to toDepartment.name the key is name, because the listed items already
    // are the objects at the end of the relationship.
    const QString shown =
        detail::lastKeyPathComponent(displayGroupKeyForAspect(QStringLiteral("value")));
    std::vector<core::Id> values;
    values.reserve(size_t(items->numberOfDisplayedObjects()));
    for (const core::Id &item : items->displayedObjects()->items()) {
        // A missing value becomes an empty text and is not skipped, so that entry n of the list
        // stays displayed object n.
        const core::Id value = detail::valueWithoutNull(item->valueForKey(shown));
        values.push_back(value ? value : core::Id(core::str(QString())));
    }
    cell->removeAllItems();
    cell->addItemsWithObjectValues(core::Array::with(std::move(values)));
}

} // namespace panelore
