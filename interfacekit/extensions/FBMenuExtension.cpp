/*
 * Turns a menu into a single item with new content, reusing an item already there instead of
 * making one. Calling decompose clears that item but keeps it, so the menu can be filled again
 * later.
 */
#include "FBMenuExtension.h"

#include <platform/ui/app/Menu.h>
#include <platform/ui/app/MenuItem.h>

#include <platform/core/runtime/Log.h>

namespace panelore {

void setFirstMenuItemTitleActionKeyEquivalentTarget(ui::Menu *menu, const QString &title,
                                                    core::Selector action,
                                                    const QString &keyEquivalent,
                                                    core::Object *target)
{
    if (!menu)
        return;
    // Removal goes from the front, so of three items the third survives.
    while (menu->numberOfItems() > 1)
        menu->removeItemAtIndex(0);
    if (menu->numberOfItems() == 0) {
        core::Log::warning(QStringLiteral("NSMenu should have at least one item"));
        return;
    }
    ui::MenuItem *item = menu->itemAtIndex(0);
    item->setTitle(title);
    item->setAction(action);
    item->setKeyEquivalent(keyEquivalent);
    item->setTarget(target);
    // Announced after all four setters, so the menu sees the finished item before it updates.
    menu->itemChanged(item);
    menu->update();
}

void decompose(ui::Menu *menu)
{
    setFirstMenuItemTitleActionKeyEquivalentTarget(menu, QString(), core::Selector(), QString(),
                                                   nullptr);
}

} // namespace panelore
