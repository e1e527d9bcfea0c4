/*
 * Ties controls and table columns to display groups by building the matching association, binding
 * one aspect to a group and key, and connecting it. The overloads for single controls share one
 * helper template that fixes the order: bind first, then connect, because connecting observes the
 * groups bound so far. A table is bound column by column, each column under the key named by its
 * identifier, and is released again through the association found as its delegate.
 */
#include "AssociationExtensions.h"

#include "FBColumnAssociation.h"
#include "FBComboAssociation.h"
#include "FBControlAssociation.h"
#include "FBPopUpAssociation.h"
#include "FBTableViewAssociation.h"
#include "FBTextViewAssociation.h"

#include <persistence/observation/FBDisplayGroup.h>
#include <persistence/observation/FBObserverCenter.h>

#include <platform/ui/controls/ComboBox.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/text/TextView.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

namespace panelore {

namespace {

// Binds and connects; from here on the observer center holds the association.
template <class Association>
core::Ref<Association> connect(const core::Id &control, const QString &aspect,
                               const core::Ref<keelstone::FBDisplayGroup> &group,
                               const QString &key)
{
    // The local reference keeps the association alive until establishConnection has registered it,
    // and the returned one lets a caller refresh it in the same expression.
    auto association = core::make<Association>(control);
    association->bindAspectDisplayGroupKey(aspect, group, key);
    association->establishConnection();
    return association;
}

} // namespace

void bindToDisplayGroupKey(ui::PopUpButton &popUp,
                           const core::Ref<keelstone::FBDisplayGroup> &group, const QString &key)
{
    connect<FBPopUpAssociation>(core::Id(&popUp), QStringLiteral("titles"), group, key)
        ->subjectChanged();
}

void bindToDisplayGroupKey(ui::TextView &textView,
                           const core::Ref<keelstone::FBDisplayGroup> &group, const QString &key)
{
    connect<FBTextViewAssociation>(core::Id(&textView), QStringLiteral("value"), group, key);
}

void bindToDisplayGroupKey(ui::ComboBox &comboBox,
                           const core::Ref<keelstone::FBDisplayGroup> &group, const QString &key)
{
    // Connecting draws nothing by itself. This direct call comes outside a burst of changes, so
    // the mask covers every change and the list is loaded at once.
    connect<FBComboAssociation>(core::Id(&comboBox), QStringLiteral("titles"), group, key)
        ->subjectChanged();
}

void bindToDisplayGroupKey(ui::Control &field, const core::Ref<keelstone::FBDisplayGroup> &group,
                           const QString &key)
{
    // Overloads are chosen by the declared type, so a combo box passed as a plain control arrives
    // here. Without the cast it would get the "value" text binding instead of its list.
    if (auto *comboBox = dynamic_cast<ui::ComboBox *>(&field)) {
        bindToDisplayGroupKey(*comboBox, group, key);
        return;
    }
    connect<FBControlAssociation>(core::Id(&field), QStringLiteral("value"), group, key);
}

void bindToDisplayGroupEditable(ui::TableView &table,
                                const core::Ref<keelstone::FBDisplayGroup> &group, bool editable)
{
    const core::Ref<core::Array> columns = table.tableColumns();
    for (const core::Id &c : columns->items()) {
        auto column = core::cast<ui::TableColumn>(c);
        if (!column)
            continue;
        auto association = core::make<FBColumnAssociation>(core::Id(column));
        const auto identifier = core::cast<core::String>(column->identifier());
        // A column without a usable identifier has no key to show. Its association is never
        // connected and goes away at the end of this pass.
        if (identifier && !identifier->string().isEmpty()) {
            association->bindAspectDisplayGroupKey(QStringLiteral("value"), group,
                                                   identifier->string());
            association->establishConnection();
        }
        // This stands outside the test above, so unbound columns are switched as well.
        column->setEditable(editable);
    }
    keelstone::FBObserverCenter::notifyObserversObjectWillChange(group);
}

void destroyAssociations(ui::TableView &table)
{
    if (auto *association = dynamic_cast<FBAssociation *>(table.delegate())) {
        // Disconnecting may drop the observer center's last reference, so this one must outlive
        // the call. A delegate of another kind fails the cast and is left alone.
        const core::Ref<FBAssociation> keep(association);
        association->breakConnection();
    }
}

} // namespace panelore
