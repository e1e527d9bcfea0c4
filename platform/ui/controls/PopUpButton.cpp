/*
 * Keeps a list of menu items and the index of the chosen one, and shows them through a
 * non-editable QComboBox. The items and _selected are the record and the combo box is a picture of
 * it: rebuild refills the box after items come or go, and updateWidget sets its current row. Code
 * selects through selectItemAtIndex, which also stores the index as the cell's value. A choice by
 * the user runs the other way, from the box's activated signal through chosen to userActed.
 */
#include "PopUpButton.h"

#include "ActionCell.h"
#include "ControlWidgets_p.h"

#include <platform/ui/app/Guard_p.h>
#include <platform/ui/app/MenuItem.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QComboBox>
#include <QPointer>

#include <algorithm>

namespace ui {

CORE_DEFINE_CLASS(PopUpButton, Control, "PopUpButton")
{
    c.alias(QStringLiteral("NSPopUpButton"));
    c.method("addItemWithTitle:",
             [](PopUpButton &p, const core::Id &t) { p.addItemWithTitle(core::textOf(t)); });
    c.method("removeAllItems", &PopUpButton::removeAllItems);
    c.method("selectItemAtIndex:",
             [](PopUpButton &p, long long i) { p.selectItemAtIndex(long(i)); });
    c.method("indexOfSelectedItem",
             [](PopUpButton &p) -> long long { return p.indexOfSelectedItem(); });
    c.method("titleOfSelectedItem",
             [](PopUpButton &p) { return core::Id(core::str(p.titleOfSelectedItem())); });
    c.method("selectItemWithTitle:",
             [](PopUpButton &p, const core::Id &t) { p.selectItemWithTitle(core::textOf(t)); });
}

struct PopUpButton::Widgets
{
    // Turns null when Qt destroys the combo box, so rebuild and updateWidget test it before use.
    QPointer<QComboBox> box;
    bool showing = false; // the widget is being filled by code
};

PopUpButton::PopUpButton() : Control(new QComboBox(), core::make<ActionCell>())
{
    _widgets = std::make_unique<Widgets>();
    _widgets->box = static_cast<QComboBox *>(widget());
    _widgets->box->setEditable(false);
    // Qt emits activated for a choice by the user, also of the row already shown, and not for
    // setCurrentIndex. currentIndexChanged would miss a repeated choice and report selections made
    // by code.
    QObject::connect(_widgets->box.data(), &QComboBox::activated,
                     [this](int index) { detail::guarded([this, index] { chosen(index); }); });
    updateWidget();
}

PopUpButton::PopUpButton(const core::Rect &frame) : PopUpButton()
{
    setFrame(frame);
}

PopUpButton::~PopUpButton() = default;

void PopUpButton::addItemWithTitle(const QString &title)
{
    insertItemWithTitleAtIndex(title, long(_items.size()));
}

void PopUpButton::addItemsWithTitles(const QStringList &titles)
{
    for (const QString &title : titles)
        addItemWithTitle(title);
}

void PopUpButton::insertItemWithTitleAtIndex(const QString &title, long index)
{
    const MenuItem *selected = selectedItem();
    // Holds the selected item while the erase below may take it out of the list. indexOfItem
    // compares addresses, so a new item placed at a freed address could otherwise pass for the old
    // selection.
    core::Ref<MenuItem> keepSelected(const_cast<MenuItem *>(selected));
    if (long old = indexOfItemWithTitle(title); old >= 0) {
        _items.erase(_items.begin() + old);
        // The items behind the erased one have moved down by one index. With A, B, C, inserting A
        // at 3 erases index 0 and lowers the target to 2, which gives B, C, A.
        if (index > old)
            --index;
    }
    index = std::clamp(index, 0L, long(_items.size()));
    auto item = MenuItem::initWithTitleActionKeyEquivalent(title, core::Selector(), QString());
    _items.insert(_items.begin() + index, item);
    // The selection stays with its item; the first item of an empty pop-up is selected.
    _selected = selected ? indexOfItem(selected) : (_items.size() == 1 ? 0 : -1);
    rebuild();
}

void PopUpButton::removeAllItems()
{
    _items.clear();
    _selected = -1;
    rebuild();
}

void PopUpButton::removeItemAtIndex(long index)
{
    if (index < 0 || index >= long(_items.size()))
        return;
    _items.erase(_items.begin() + index);
    // When the selected item goes, its successor is selected, or the new last item if there is
    // none: with three items, removing selected index 2 gives min(2, 1) = 1. When an earlier item
    // goes, the selection keeps its item, so 2 becomes 1 after index 0 is removed.
    if (_selected == index)
        _selected = _items.empty() ? -1 : std::min(index, long(_items.size()) - 1);
    else if (_selected > index)
        --_selected;
    rebuild();
}

void PopUpButton::removeItemWithTitle(const QString &title)
{
    // An unknown title yields -1, which removeItemAtIndex ignores.
    removeItemAtIndex(indexOfItemWithTitle(title));
}

long PopUpButton::numberOfItems() const
{
    return long(_items.size());
}

MenuItem *PopUpButton::itemAtIndex(long index) const
{
    return index >= 0 && index < long(_items.size()) ? _items[size_t(index)].get() : nullptr;
}

MenuItem *PopUpButton::itemWithTitle(const QString &title) const
{
    return itemAtIndex(indexOfItemWithTitle(title));
}

MenuItem *PopUpButton::lastItem() const
{
    return _items.empty() ? nullptr : _items.back().get();
}

QStringList PopUpButton::itemTitles() const
{
    QStringList titles;
    for (const auto &item : _items)
        titles << item->title();
    return titles;
}

QString PopUpButton::itemTitleAtIndex(long index) const
{
    MenuItem *item = itemAtIndex(index);
    return item ? item->title() : QString();
}

long PopUpButton::indexOfItem(const MenuItem *item) const
{
    for (size_t i = 0; i < _items.size(); ++i)
        if (_items[i].get() == item)
            return long(i);
    return -1;
}

long PopUpButton::indexOfItemWithTitle(const QString &title) const
{
    for (size_t i = 0; i < _items.size(); ++i)
        if (_items[i]->title() == title)
            return long(i);
    return -1;
}

long PopUpButton::indexOfItemWithTag(long tag) const
{
    for (size_t i = 0; i < _items.size(); ++i)
        if (_items[i]->tag() == tag)
            return long(i);
    return -1;
}

long PopUpButton::indexOfItemWithRepresentedObject(const core::Id &object) const
{
    // Objects are matched with core::isEqual, not by address, and the first match wins.
    for (size_t i = 0; i < _items.size(); ++i)
        if (core::isEqual(_items[i]->representedObject(), object))
            return long(i);
    return -1;
}

void PopUpButton::selectItemAtIndex(long index)
{
    // An index outside the list is stored as -1, so 5 with three items selects none. The searches
    // return -1 for no match, so their results can be passed here unchecked.
    _selected = index >= 0 && index < long(_items.size()) ? index : -1;
    cell()->setObjectValue(core::Number::withLongLong(_selected));
    updateWidget();
}

void PopUpButton::selectItemWithTitle(const QString &title)
{
    selectItemAtIndex(indexOfItemWithTitle(title));
}

bool PopUpButton::selectItemWithTag(long tag)
{
    const long index = indexOfItemWithTag(tag);
    selectItemAtIndex(index);
    return index >= 0;
}

void PopUpButton::selectItem(const MenuItem *item)
{
    selectItemAtIndex(indexOfItem(item));
}

MenuItem *PopUpButton::selectedItem() const
{
    return itemAtIndex(_selected);
}

QString PopUpButton::titleOfSelectedItem() const
{
    return itemTitleAtIndex(_selected);
}

void PopUpButton::synchronizeTitlesAndSelectedItem()
{
    rebuild();
}

void PopUpButton::rebuild()
{
    QComboBox *box = _widgets->box;
    if (!box)
        return;
    _widgets->showing = true;
    box->clear();
    for (const auto &item : _items)
        box->addItem(item->title());
    _widgets->showing = false;
    // Qt makes the first item added to an empty combo box current, so the real selection must be
    // set again after filling.
    selectItemAtIndex(_selected);
}

void PopUpButton::updateWidget()
{
    // _widgets is unset until the constructor body creates it, and the box may be gone; in both
    // cases there is nothing to show.
    QComboBox *box = _widgets ? _widgets->box.data() : nullptr;
    if (!box)
        return;
    _widgets->showing = true;
    box->setCurrentIndex(int(_selected));
    box->setFont(detail::qtFont(*font()));
    box->setEnabled(isEnabled());
    _widgets->showing = false;
}

void PopUpButton::chosen(int index)
{
    if (_widgets->showing)
        return;
    // The action sent by userActed may release the last outside reference to this pop-up, so this
    // one keeps it alive until the method returns.
    core::Ref<PopUpButton> keep(this);
    _selected = index;
    cell()->setObjectValue(core::Number::withLongLong(_selected));
    userActed();
}

} // namespace ui
