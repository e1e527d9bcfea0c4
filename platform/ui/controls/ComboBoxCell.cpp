/*
 * Keeps a list of items beside the text value of the cell, or asks a data source for them, and
 * draws the value with an arrow part at its right. numberOfItems and itemObjectValueAtIndex hide
 * which of the two is in use, and searching, selecting and collecting the items build on them. The
 * selection is an index, not an object, so edits of the stored list shift it, and a value set from
 * elsewhere drops it.
 */
#include "ComboBoxCell.h"

#include <platform/ui/format/Formatter.h>
#include <platform/ui/graphics/BezierPath.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/GraphicsContext.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <algorithm>

namespace ui {

CORE_DEFINE_CLASS(ComboBoxCell, TextFieldCell, "ComboBoxCell")
{
    c.alias(QStringLiteral("NSComboBoxCell"));
    c.method("numberOfItems", [](ComboBoxCell &cell) -> long long { return cell.numberOfItems(); });
    c.method("addItemWithObjectValue:", &ComboBoxCell::addItemWithObjectValue);
    c.method("removeAllItems", &ComboBoxCell::removeAllItems);
}

namespace {

// Width of the arrow part that opens the list.
constexpr double ArrowWidth = 16;

} // namespace

ComboBoxCell::ComboBoxCell()
{
    setEditable(true);
}

ComboBoxCell::~ComboBoxCell() = default;

void ComboBoxCell::addItemWithObjectValue(const core::Id &object)
{
    // Null is kept out of the list, because itemObjectValueAtIndex returns null to mean that there
    // is no such item.
    if (object)
        _items.push_back(object);
}

void ComboBoxCell::addItemsWithObjectValues(const core::Ref<core::Array> &objects)
{
    if (!objects)
        return;
    for (qsizetype i = 0; i < objects->count(); ++i)
        addItemWithObjectValue(objects->objectAtIndex(i));
}

void ComboBoxCell::insertItemWithObjectValueAtIndex(const core::Id &object, long index)
{
    if (!object || index < 0 || index > long(_items.size()))
        return;
    _items.insert(_items.begin() + index, object);
    // The selection follows its item: with item 2 selected, an insertion at 1 or 2 makes it 3 and
    // one at 3 leaves it. No selection, -1, is below every valid index and stays.
    if (_selected >= index)
        ++_selected;
}

void ComboBoxCell::removeItemAtIndex(long index)
{
    if (index < 0 || index >= long(_items.size()))
        return;
    _items.erase(_items.begin() + index);
    // With item 3 selected, removing item 1 makes the selection 2. Removing the selected item
    // clears only the index; the cell's value stays.
    if (_selected == index)
        _selected = -1;
    else if (_selected > index)
        --_selected;
}

void ComboBoxCell::removeItemWithObjectValue(const core::Id &object)
{
    removeItemAtIndex(indexOfItemWithObjectValue(object));
}

void ComboBoxCell::removeAllItems()
{
    _items.clear();
    _selected = -1;
}

core::Ref<core::Array> ComboBoxCell::objectValues() const
{
    if (!_usesDataSource)
        return core::Array::with(_items);
    std::vector<core::Id> items;
    const long count = numberOfItems();
    // itemObjectValueAtIndex checks the count again for each item, so a source with 3 items is
    // asked for its count four times.
    for (long i = 0; i < count; ++i)
        items.push_back(itemObjectValueAtIndex(i));
    return core::Array::with(std::move(items));
}

long ComboBoxCell::numberOfItems() const
{
    if (!_usesDataSource)
        return long(_items.size());
    if (!_dataSource)
        return 0;
    const bool control = _comboBox != nullptr;
    const core::Selector sel(control ? "numberOfItemsInComboBox:" : "numberOfItemsInComboBoxCell:");
    if (!_dataSource->respondsToSelector(sel))
        return 0;
    core::Argument who = control ? core::Id(_comboBox) : core::Id(const_cast<ComboBoxCell *>(this));
    const core::Argument answer =
        _dataSource->perform(sel, std::span<const core::Argument>(&who, 1));
    // A negative answer counts as an empty list.
    return std::max(0L, long(answer.longLongValue()));
}

core::Id ComboBoxCell::itemObjectValueAtIndex(long index) const
{
    // This also covers the -1 of an empty selection, which objectValueOfSelectedItem passes on
    // unchecked.
    if (index < 0)
        return nullptr;
    if (!_usesDataSource)
        return index < long(_items.size()) ? _items[size_t(index)] : nullptr;
    // The data source is asked only for items it has.
    if (!_dataSource || index >= numberOfItems())
        return nullptr;
    const bool control = _comboBox != nullptr;
    const core::Selector sel(control ? "comboBox:objectValueForItemAtIndex:"
                                     : "comboBoxCell:objectValueForItemAtIndex:");
    if (!_dataSource->respondsToSelector(sel))
        return nullptr;
    const core::Argument arguments[] = {control ? core::Id(_comboBox)
                                                : core::Id(const_cast<ComboBoxCell *>(this)),
                                        core::Argument::fromInt(index)};
    return _dataSource->perform(sel, arguments).object();
}

long ComboBoxCell::indexOfItemWithObjectValue(const core::Id &object) const
{
    if (!object)
        return -1;
    const long count = numberOfItems();
    // Of several equal items the first is found.
    for (long i = 0; i < count; ++i)
        if (core::isEqual(itemObjectValueAtIndex(i), object))
            return i;
    return -1;
}

void ComboBoxCell::selectItemAtIndex(long index)
{
    // The value is left as it was; only the index is cleared.
    if (index < 0 || index >= numberOfItems()) {
        _selected = -1;
        return;
    }
    _selected = index;
    // The flag keeps the new index from being dropped if the base class comes back into this
    // class's setObjectValue.
    _selecting = true;
    TextFieldCell::setObjectValue(itemObjectValueAtIndex(index));
    _selecting = false;
}

void ComboBoxCell::selectItemWithObjectValue(const core::Id &object)
{
    selectItemAtIndex(indexOfItemWithObjectValue(object));
}

void ComboBoxCell::deselectItemAtIndex(long index)
{
    if (index == _selected)
        _selected = -1;
}

core::Id ComboBoxCell::objectValueOfSelectedItem() const
{
    return itemObjectValueAtIndex(_selected);
}

void ComboBoxCell::setObjectValue(const core::Id &object)
{
    // A value set by itself no longer names the selected item.
    if (!_selecting)
        _selected = -1;
    TextFieldCell::setObjectValue(object);
}

void ComboBoxCell::drawWithFrameInView(const core::Rect &frame, View *view)
{
    core::Rect text = frame;
    // A frame 100 wide gives 84 to the text and 16 to the arrow; one 10 wide leaves no text and
    // the arrow takes all 10.
    text.size.width = std::max(0.0, frame.width() - ArrowWidth);
    TextFieldCell::drawWithFrameInView(text, view);
    const core::Rect arrow(text.maxX(), frame.minY(), frame.maxX() - text.maxX(), frame.height());
    Color::grayColor()->setFill();
    FrameRect(arrow);
    auto path = BezierPath::bezierPath();
    const double cx = arrow.midX(), cy = arrow.midY();
    const bool flipped =
        GraphicsContext::currentContext() && GraphicsContext::currentContext()->isFlipped();
    // The tip lies at cy + down, so the sign makes the triangle point down on the screen whichever
    // way the y axis runs.
    const double down = flipped ? 2.5 : -2.5;
    path->moveToPoint({cx - 4, cy - down});
    path->lineToPoint({cx + 4, cy - down});
    path->lineToPoint({cx, cy + down});
    path->closePath();
    Color::darkGrayColor()->setFill();
    path->fill();
}

QString ComboBoxCell::stringValueOfItem(const core::Id &item) const
{
    if (auto f = formatter())
        return f->stringForObjectValue(item);
    if (auto number = core::cast<core::Number>(item))
        return number->stringValue();
    return core::textOf(item);
}

core::Id ComboBoxCell::copy() const
{
    auto cell = core::make<ComboBoxCell>(*this);
    // The copy belongs to no combo box. It keeps the data source, but asks it the combo box cell
    // questions and passes itself.
    cell->_comboBox = nullptr;
    return cell;
}

} // namespace ui
