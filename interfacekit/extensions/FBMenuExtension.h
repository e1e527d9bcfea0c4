#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Selector.h>

#include <QString>

namespace core {
class Object;
}

namespace ui {
class Menu;
}

namespace panelore {

// Reduces the menu to its last item, which takes the title, action, key equivalent and
// target (not retained, as a menu item's); the menu then shows it anew. An empty menu is
// left alone, with the log line "NSMenu should have at least one item".
PANELORE_EXPORT void setFirstMenuItemTitleActionKeyEquivalentTarget(ui::Menu *menu,
                                                                    const QString &title,
                                                                    core::Selector action,
                                                                    const QString &keyEquivalent,
                                                                    core::Object *target);
// The same with an empty title, no action, no key equivalent and no target.
PANELORE_EXPORT void decompose(ui::Menu *menu);

} // namespace panelore
