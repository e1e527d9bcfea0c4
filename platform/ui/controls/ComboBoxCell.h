#pragma once

#include "TextFieldCell.h"

#include <vector>

namespace core {
class Array;
}

namespace ui {

class ComboBox;

// The cell of a combo box and of combo-box columns: a text with a list of items to choose
// from, kept in the cell or asked of a data source. The data source is not retained; it is
// asked numberOfItemsInComboBoxCell: and comboBoxCell:objectValueForItemAtIndex: (a combo
// box's own cell asks numberOfItemsInComboBox: and comboBox:objectValueForItemAtIndex:
// with the combo box). Without an answer the list is empty.
class UI_EXPORT ComboBoxCell : public TextFieldCell
{
    CORE_OBJECT(ComboBoxCell)
public:
    ComboBoxCell();
    ComboBoxCell(const ComboBoxCell &other) = default;
    ~ComboBoxCell() override;

    [[nodiscard]] bool usesDataSource() const { return _usesDataSource; }
    void setUsesDataSource(bool flag) { _usesDataSource = flag; }
    [[nodiscard]] core::Object *dataSource() const { return _dataSource; }
    void setDataSource(core::Object *source) { _dataSource = source; }

    // The item list; with a data source these raise nothing and change nothing.
    void addItemWithObjectValue(const core::Id &object);
    void addItemsWithObjectValues(const core::Ref<core::Array> &objects);
    void insertItemWithObjectValueAtIndex(const core::Id &object, long index);
    void removeItemAtIndex(long index);
    void removeItemWithObjectValue(const core::Id &object);
    void removeAllItems();
    [[nodiscard]] core::Ref<core::Array> objectValues() const;

    // From the list or the data source.
    [[nodiscard]] long numberOfItems() const;
    // nil outside the list.
    [[nodiscard]] core::Id itemObjectValueAtIndex(long index) const;
    // -1 when no item is equal to the object.
    [[nodiscard]] long indexOfItemWithObjectValue(const core::Id &object) const;

    // The selected item, -1 when none; selecting an item makes it the cell's value.
    [[nodiscard]] long indexOfSelectedItem() const { return _selected; }
    void selectItemAtIndex(long index);
    void selectItemWithObjectValue(const core::Id &object);
    void deselectItemAtIndex(long index);
    [[nodiscard]] core::Id objectValueOfSelectedItem() const;

    void setObjectValue(const core::Id &object) override;
    void drawWithFrameInView(const core::Rect &frame, View *view) override;
    core::Id copy() const override;

private:
    friend class ComboBox;
    // The text an item shows in the list.
    [[nodiscard]] QString stringValueOfItem(const core::Id &item) const;
    std::vector<core::Id> _items;
    bool _usesDataSource = false;
    core::Object *_dataSource = nullptr; // not owned
    core::Object *_comboBox = nullptr;   // not owned: the combo box whose cell this is
    long _selected = -1;
    bool _selecting = false;
};

} // namespace ui
