/*
 * Connects a table column to a display group by way of one association shared by the whole table.
 * Connecting first observes the column's own group, then looks for the shared association as the
 * table's delegate, creates it if needed, and registers this column there. The column's "value"
 * aspect must be bound before connecting, because its group also becomes the source of a newly
 * made table association.
 */
#include "FBColumnAssociation.h"

#include "FBTableViewAssociation.h"

#include <persistence/observation/FBDisplayGroup.h>

#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

namespace panelore {

CORE_DEFINE_CLASS(FBColumnAssociation, FBAssociation, "FBColumnAssociation")
{
    c.classMethod("aspects", [] { return core::Id(FBColumnAssociation::aspects()); });
}

FBColumnAssociation::~FBColumnAssociation() = default;

core::Ref<core::Array> FBColumnAssociation::aspects()
{
    static const core::Ref<core::Array> list = core::Array::with({core::str("value")});
    return list;
}

core::Ref<core::Array> FBColumnAssociation::classAspects() const
{
    return aspects();
}

ui::TableColumn *FBColumnAssociation::tableColumn() const
{
    return dynamic_cast<ui::TableColumn *>(_displayObject.get());
}

void FBColumnAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    ui::TableColumn *column = tableColumn();
    ui::TableView *table = column ? column->tableView() : nullptr;
    // A column that is not in a table yet is only observed. Nothing registers it later, so add it
    // to its table before connecting.
    if (!table)
        return;
    core::Ref<FBTableViewAssociation> tableAssociation(
        dynamic_cast<FBTableViewAssociation *>(table->delegate()));
    // The table's delegate serves as the lookup, so later columns join the association they find
    // there instead of making a second one.
    if (!tableAssociation) {
        tableAssociation = core::make<FBTableViewAssociation>(core::Id(table));
        // The null key binds the group as a whole, since the keys belong to the columns. An
        // unbound "value" would pass a nil group here, which raises.
        tableAssociation->bindAspectDisplayGroupKey(
            QStringLiteral("source"), displayGroupForAspect(QStringLiteral("value")), QString());
        tableAssociation->establishConnection();
    }
    tableAssociation->setColumnAssociationForIdentifier(core::Ref<FBColumnAssociation>(this),
                                                        column->identifier());
}

void FBColumnAssociation::subjectChanged() {}

} // namespace panelore
