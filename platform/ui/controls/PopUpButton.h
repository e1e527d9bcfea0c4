#pragma once

#include "Control.h"

#include <QStringList>

#include <vector>

namespace ui {

class MenuItem;

// A button that shows one of a list of items and lets the user choose another. The items
// are menu items (title, tag, represented object) that the pop-up owns. A title already
// present is removed before an item of that title is added, so titles stay unique. The
// value is the index of the selected item; -1 shows none. A choice by the user sends the
// action, also when the item chosen was shown already; selecting by code sends nothing.
class UI_EXPORT PopUpButton : public Control
{
    CORE_OBJECT(PopUpButton)
public:
    PopUpButton();
    explicit PopUpButton(const core::Rect &frame);
    ~PopUpButton() override;

    void addItemWithTitle(const QString &title);
    void addItemsWithTitles(const QStringList &titles);
    void insertItemWithTitleAtIndex(const QString &title, long index);
    void removeAllItems();
    void removeItemAtIndex(long index);
    void removeItemWithTitle(const QString &title);

    [[nodiscard]] long numberOfItems() const;
    // nullptr outside the list or for an unknown title.
    [[nodiscard]] MenuItem *itemAtIndex(long index) const;
    [[nodiscard]] MenuItem *itemWithTitle(const QString &title) const;
    [[nodiscard]] MenuItem *lastItem() const;
    [[nodiscard]] QStringList itemTitles() const;
    [[nodiscard]] QString itemTitleAtIndex(long index) const;
    // -1 when none.
    [[nodiscard]] long indexOfItem(const MenuItem *item) const;
    [[nodiscard]] long indexOfItemWithTitle(const QString &title) const;
    [[nodiscard]] long indexOfItemWithTag(long tag) const;
    [[nodiscard]] long indexOfItemWithRepresentedObject(const core::Id &object) const;

    // -1 (or an index outside the list) selects none.
    void selectItemAtIndex(long index);
    void selectItemWithTitle(const QString &title);
    // NO, selecting none, when no item has the tag.
    bool selectItemWithTag(long tag);
    void selectItem(const MenuItem *item);
    [[nodiscard]] long indexOfSelectedItem() const { return _selected; }
    [[nodiscard]] MenuItem *selectedItem() const;
    // Empty when none is selected.
    [[nodiscard]] QString titleOfSelectedItem() const;
    // Shows the items' titles again after they were changed on the items themselves.
    void synchronizeTitlesAndSelectedItem();

    struct Widgets;

protected:
    void updateWidget() override;

private:
    void chosen(int index);
    void rebuild();

    std::vector<core::Ref<MenuItem>> _items;
    long _selected = -1;
    std::unique_ptr<Widgets> _widgets;
};

} // namespace ui
