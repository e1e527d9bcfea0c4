/*
 * Keeps an ordered list of menu items and mirrors it into a QMenu. A choice in the QMenu and a
 * matching key event both end in performActionForItemAtIndex(), which sends the item's action
 * through the application; update() decides beforehand which items are enabled. Each item has a
 * plain pointer back to its menu, set on insertion and cleared on removal or when the menu is
 * destroyed. Validation and actions run foreign code that may change the menu, so those paths work
 * on copies and hold references.
 */
#include "Menu.h"

#include "Application.h"
#include "Application_p.h"
#include "Event.h"
#include "Guard_p.h"
#include "MenuItem.h"
#include "View.h"
#include "Window.h"
#include "Menu_p.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>

#include <algorithm>

namespace ui {

CORE_DEFINE_CLASS(Menu, core::Object, "Menu")
{
    c.alias(QStringLiteral("NSMenu"));
    c.method("update", &Menu::update);
    c.method("numberOfItems", &Menu::numberOfItems);
}

namespace {

// Valid indexes run from 0 to count - 1. Insertion passes one more than the number of items, which
// allows appending: with 3 items the count is 4 and the message names the bounds [0 .. 3].
void checkIndex(int index, int count, const char *operation)
{
    if (index < 0 || index >= count)
        core::Exception::raise(core::RangeException,
                               QStringLiteral("-[Menu %1]: index %2 beyond bounds [0 .. %3]")
                                   .arg(QLatin1String(operation))
                                   .arg(index)
                                   .arg(count - 1));
}

} // namespace

void Menu::Impl::rebuild()
{
    // QMenu::clear() deletes just the actions that the QMenu owns. The items create theirs without
    // a parent, so they survive and can be added again in the new order.
    menu->clear();
    for (const auto &item : items)
        menu->addAction(item->impl().action);
    // A change inside a submenu does not report here, since self is then the submenu.
    if (self == Application::sharedApplication()->mainMenu())
        Application::sharedApplication()->impl().mainMenuChanged();
}

Menu::Menu() : Menu(QString()) {}

Menu::Menu(const QString &title) : d(std::make_unique<Impl>())
{
    d->self = this;
    d->menu = new QMenu();
    d->title = title;
    d->menu->setTitle(title);
    // Validated before it opens; the guard keeps exceptions of validateMenuItem: from Qt.
    QObject::connect(d->menu, &QMenu::aboutToShow,
                     [this] { detail::guarded([this] { update(); }); });
}

Menu::~Menu()
{
    // Items can outlive the menu through other references, so their back pointers must not dangle.
    // Deleting the QMenu also ends the triggered connections, which have it as their context.
    for (const auto &item : d->items)
        item->impl().menu = nullptr;
    delete d->menu;
}

core::Ref<Menu> Menu::initWithTitle(const QString &title)
{
    return core::make<Menu>(title);
}

QString Menu::title() const
{
    return d->title;
}

void Menu::setTitle(const QString &title)
{
    d->title = title;
    d->menu->setTitle(title);
}

Menu *Menu::supermenu() const
{
    // Also nullptr when the item that holds this menu is itself in no menu.
    return d->superitem ? d->superitem->menu() : nullptr;
}

void Menu::addItem(const core::Ref<MenuItem> &item)
{
    insertItemAtIndex(item, numberOfItems());
}

void Menu::insertItemAtIndex(const core::Ref<MenuItem> &item, int index)
{
    CORE_ASSERT(item);
    // An item has room for one back pointer, so it must be removed from its old menu before it is
    // added to another.
    CORE_ASSERT(item->menu() == nullptr);
    checkIndex(index, numberOfItems() + 1, "insertItem:atIndex:");
    d->items.insert(d->items.begin() + index, item);
    item->impl().menu = this;
    // The item is captured as a plain pointer, because a reference held by its own action's
    // connection would keep the item alive for good. Its index is looked up when it fires, as
    // items may have moved since, and keep holds the menu while the action runs.
    QObject::connect(item->impl().action, &QAction::triggered, d->menu, [this, raw = item.get()] {
        detail::guarded([this, raw] {
            core::Ref<Menu> keep(this);
            const int at = indexOfItem(raw);
            if (at >= 0)
                performActionForItemAtIndex(at);
        });
    });
    d->rebuild();
}

core::Ref<MenuItem> Menu::addItemWithTitleActionKeyEquivalent(const QString &title,
                                                              core::Selector action,
                                                              const QString &keyEquivalent)
{
    auto item = MenuItem::initWithTitleActionKeyEquivalent(title, action, keyEquivalent);
    addItem(item);
    return item;
}

void Menu::removeItem(const MenuItem *item)
{
    // An item that is not in this menu is ignored, whereas removeItemAtIndex() raises for a bad
    // index.
    const int index = indexOfItem(item);
    if (index >= 0)
        removeItemAtIndex(index);
}

void Menu::removeItemAtIndex(int index)
{
    checkIndex(index, numberOfItems(), "removeItemAtIndex:");
    // Holds the item past the erase, which may drop the last other reference to it.
    core::Ref<MenuItem> item = d->items.at(size_t(index));
    d->items.erase(d->items.begin() + index);
    item->impl().menu = nullptr;
    // Without this, adding the item back would connect it twice and one click would send its
    // action twice.
    QObject::disconnect(item->impl().action, &QAction::triggered, d->menu, nullptr);
    d->rebuild();
}

void Menu::removeAllItems()
{
    while (numberOfItems() > 0)
        removeItemAtIndex(numberOfItems() - 1);
}

int Menu::numberOfItems() const
{
    return int(d->items.size());
}

MenuItem *Menu::itemAtIndex(int index) const
{
    checkIndex(index, numberOfItems(), "itemAtIndex:");
    return d->items.at(size_t(index)).get();
}

core::Ref<core::Array> Menu::itemArray() const
{
    return core::Array::withRefs(d->items);
}

// Compares by identity, so an equal title or tag does not count.
int Menu::indexOfItem(const MenuItem *item) const
{
    for (size_t i = 0; i < d->items.size(); ++i)
        if (d->items[i].get() == item)
            return int(i);
    return -1;
}

// With duplicate titles the first item wins; the search by tag works the same way.
int Menu::indexOfItemWithTitle(const QString &title) const
{
    for (size_t i = 0; i < d->items.size(); ++i)
        if (d->items[i]->title() == title)
            return int(i);
    return -1;
}

int Menu::indexOfItemWithTag(long tag) const
{
    for (size_t i = 0; i < d->items.size(); ++i)
        if (d->items[i]->tag() == tag)
            return int(i);
    return -1;
}

MenuItem *Menu::itemWithTitle(const QString &title) const
{
    const int index = indexOfItemWithTitle(title);
    return index < 0 ? nullptr : d->items[size_t(index)].get();
}

MenuItem *Menu::itemWithTag(long tag) const
{
    const int index = indexOfItemWithTag(tag);
    return index < 0 ? nullptr : d->items[size_t(index)].get();
}

void Menu::setSubmenuForItem(const core::Ref<Menu> &menu, MenuItem *item)
{
    CORE_ASSERT(item);
    item->setSubmenu(menu);
}

bool Menu::autoenablesItems() const
{
    return d->autoenablesItems;
}

void Menu::setAutoenablesItems(bool flag)
{
    d->autoenablesItems = flag;
}

void Menu::itemChanged(MenuItem *item)
{
    // Copied, so that a listener may add or remove listeners while the loop runs.
    const auto listeners = d->changeListeners;
    for (const auto &listener : listeners)
        listener(item);
}

namespace {

// Under a modal run only what belongs to the modal window may act: its views, the window
// and its delegate (the application's Quit and the other windows wait).
bool worksWhenModal(core::Object *target, Window *modal)
{
    if (!modal || target == modal || target == modal->delegate())
        return true;
    if (auto *view = dynamic_cast<View *>(target))
        return view->window() == modal;
    return false;
}

} // namespace

// Decides the enabled state of each item that is not a separator. Without an action, an item is
// enabled just when it has a submenu; with one, it needs a target that may act under the current
// modal window and that does not refuse in validateMenuItem:.
void Menu::update()
{
    if (!d->autoenablesItems)
        return;
    Application *app = Application::sharedApplication();
    Window *modal = app->modalWindow();
    const auto items = d->items; // validation may change the menu
    for (const auto &item : items) {
        if (item->isSeparatorItem())
            continue;
        const core::Selector action = item->action();
        bool enabled = false;
        if (action.isNull()) {
            enabled = item->hasSubmenu();
        } else if (core::Object *target =
                       item->target() ? item->target() : app->targetForAction(action)) {
            enabled = worksWhenModal(target, modal);
            const core::Selector validate("validateMenuItem:");
            // Tested after the modal rule, so a target that has to wait is not asked at all.
            if (enabled && target->respondsToSelector(validate)) {
                core::Argument arg{core::Id(item)};
                enabled =
                    target->perform(validate, std::span<const core::Argument>(&arg, 1)).boolValue();
            }
        }
        // Overrides a state set by hand while autoenablesItems is on. An unchanged value returns
        // early and notifies nobody.
        item->setEnabled(enabled);
    }
}

// Searches depth first in item order, testing an item before its submenu. update() runs just in
// the menu that holds the match, not in each menu passed on the way.
bool Menu::performKeyEquivalent(const core::Ref<Event> &event)
{
    CORE_ASSERT(event);
    if (event->type() != EventType::KeyDown)
        return false;
    core::Ref<Menu> keep(this);
    const auto items = d->items;
    for (const auto &item : items) {
        if (item->impl().matches(*event)) {
            update();
            // Validation may have removed or disabled the item, so both are checked anew. A
            // disabled match ends the search of this menu, and a later item here with the same key
            // is not tried; a calling parent menu goes on with its next item.
            const int index = indexOfItem(item.get());
            if (index < 0 || !item->isEnabled())
                return false;
            performActionForItemAtIndex(index);
            return true;
        }
        if (Menu *submenu = item->submenu())
            if (submenu->performKeyEquivalent(event))
                return true;
    }
    return false;
}

void Menu::performActionForItemAtIndex(int index)
{
    // The reference keeps the item alive if its action removes it from the menu. The enabled state
    // is the one last set; no validation happens here.
    core::Ref<MenuItem> item(itemAtIndex(index));
    if (!item->isEnabled() || item->action().isNull())
        return;
    Application::sharedApplication()->sendActionToFrom(item->action(), item->target(), item.get());
}

QString Menu::description() const
{
    return QStringLiteral("<Menu \"%1\" with %2 items>").arg(d->title).arg(d->items.size());
}

} // namespace ui
