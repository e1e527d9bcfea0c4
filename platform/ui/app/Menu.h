#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>
#include <platform/core/runtime/Selector.h>

#include <QString>

#include <memory>

namespace core {
class Array;
}

namespace ui {

class Event;
class MenuItem;

// A menu over a QMenu that it owns; it holds its items. Menus are validated (update)
// before they open and before one of their key equivalents fires: with autoenablesItems
// (the default) each item's target, given or found for its action along the responder
// chain, is asked validateMenuItem: (which may also change the item's state and title)
// when it answers it, and an item whose action finds no target is disabled.
class UI_EXPORT Menu : public core::Object
{
    CORE_OBJECT(Menu)
public:
    Menu();
    explicit Menu(const QString &title);
    ~Menu() override;
    static core::Ref<Menu> initWithTitle(const QString &title);

    [[nodiscard]] QString title() const;
    void setTitle(const QString &title);
    // The menu whose item holds this one as submenu; nullptr when none.
    [[nodiscard]] Menu *supermenu() const;

    void addItem(const core::Ref<MenuItem> &item);
    // Raises NSRangeException outside 0 ... numberOfItems.
    void insertItemAtIndex(const core::Ref<MenuItem> &item, int index);
    core::Ref<MenuItem> addItemWithTitleActionKeyEquivalent(const QString &title,
                                                            core::Selector action,
                                                            const QString &keyEquivalent);
    void removeItem(const MenuItem *item);
    // Raises NSRangeException outside the items.
    void removeItemAtIndex(int index);
    void removeAllItems();
    [[nodiscard]] int numberOfItems() const;
    // Raises NSRangeException outside the items.
    [[nodiscard]] MenuItem *itemAtIndex(int index) const;
    [[nodiscard]] core::Ref<core::Array> itemArray() const;
    // -1 when absent.
    [[nodiscard]] int indexOfItem(const MenuItem *item) const;
    [[nodiscard]] int indexOfItemWithTitle(const QString &title) const;
    [[nodiscard]] int indexOfItemWithTag(long tag) const;
    [[nodiscard]] MenuItem *itemWithTitle(const QString &title) const;
    [[nodiscard]] MenuItem *itemWithTag(long tag) const;
    void setSubmenuForItem(const core::Ref<Menu> &menu, MenuItem *item);

    [[nodiscard]] bool autoenablesItems() const;
    void setAutoenablesItems(bool flag);
    // Tells the menu that the item changed, so that whoever shows it shows it anew.
    void itemChanged(MenuItem *item);
    // Validates the items (see above); submenus are validated when they open.
    void update();
    // Finds an enabled item (here or in a submenu) whose key equivalent the key event
    // types and sends its action; whether one did.
    bool performKeyEquivalent(const core::Ref<Event> &event);
    // Sends the item's action as choosing it does, when it is enabled after validation.
    void performActionForItemAtIndex(int index);

    QString description() const override;

    struct Impl;
    [[nodiscard]] Impl &impl() const { return *d; }

private:
    std::unique_ptr<Impl> d;
};

} // namespace ui
