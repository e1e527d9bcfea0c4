#pragma once

#include "Menu.h"
#include "MenuItem.h"

#include <platform/core/runtime/Ref.h>

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <vector>

namespace ui {

struct MenuItem::Impl
{
    MenuItem *self;  // not owned: the item this is part of
    QAction *action; // owned
    bool separator = false;
    QString title;
    core::Selector itemAction;
    core::Object *target = nullptr; // not owned
    QString keyEquivalent;
    unsigned modifierMask = 0;
    long tag = 0;
    int state = 0;
    core::Id representedObject;
    bool enabled = true;
    core::Ref<Menu> submenu;
    Menu *menu = nullptr; // not owned: the menu holds the item

    // Shows title, key equivalent, state and enabled flag on the action.
    void show();
    // Whether the key event types this item's key equivalent.
    [[nodiscard]] bool matches(const Event &event) const;
};

struct Menu::Impl
{
    Menu *self;  // not owned
    QMenu *menu; // owned
    QString title;
    std::vector<core::Ref<MenuItem>> items;
    bool autoenablesItems = true;
    MenuItem *superitem = nullptr; // not owned: the item whose submenu this is
    // Called by itemChanged; the controls that show a menu (pop-up buttons) listen here.
    std::vector<std::function<void(MenuItem *)>> changeListeners;
    void rebuild();
};

} // namespace ui
