#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Ref.h>

#include <QString>

namespace keelstone {
class FBDisplayGroup;
}

namespace ui {
class ComboBox;
class Control;
class PopUpButton;
class TableView;
class TextView;
} // namespace ui

namespace panelore {

// The binding operations of the controls. Each makes the control's association, binds it,
// connects it and leaves it to the observer center, which holds it until the association
// is disconnected (breakConnection, or destroyAssociations for a table).

// "titles" of the pop-up; the pop-up is filled at once.
PANELORE_EXPORT void bindToDisplayGroupKey(ui::PopUpButton &popUp,
                                           const core::Ref<keelstone::FBDisplayGroup> &group,
                                           const QString &key);
// "value" of the text view; it shows the group from its first change on.
PANELORE_EXPORT void bindToDisplayGroupKey(ui::TextView &textView,
                                           const core::Ref<keelstone::FBDisplayGroup> &group,
                                           const QString &key);
// "titles" of the combo box, which then shows the current value.
PANELORE_EXPORT void bindToDisplayGroupKey(ui::ComboBox &comboBox,
                                           const core::Ref<keelstone::FBDisplayGroup> &group,
                                           const QString &key);
// "value" of a text field (any control edited as text); it shows the group from its first
// change on. A combo box takes the combo-box binding above.
PANELORE_EXPORT void bindToDisplayGroupKey(ui::Control &field,
                                           const core::Ref<keelstone::FBDisplayGroup> &group,
                                           const QString &key);

// Every column whose identifier is a non-empty string shows the key of that name of the
// group's objects; every column becomes editable or not. Every association bound to the
// group refreshes once at the end of the event.
PANELORE_EXPORT void bindToDisplayGroupEditable(ui::TableView &table,
                                                const core::Ref<keelstone::FBDisplayGroup> &group,
                                                bool editable);
// Disconnects the table's association (and so every column association of it).
PANELORE_EXPORT void destroyAssociations(ui::TableView &table);

} // namespace panelore
