#pragma once

#include "Control.h"

namespace core {
class Array;
}

namespace ui {

class ComboBoxCell;

// Posted (object: the combo box) and sent to the delegate as comboBoxWillDismiss: when the
// list closes.
inline const QString ComboBoxWillDismissNotification =
    QStringLiteral("NSComboBoxWillDismissNotification");

// A text field with a list to choose from: its own list of object values, or a data source
// (not retained) asked numberOfItemsInComboBox: and comboBox:objectValueForItemAtIndex:
// whenever the list is filled (when it opens and after reloadData). A choice closes the list
// (comboBoxWillDismiss:) and then sends the action; text typed tells the text delegate
// calls of every control. A mouse-down reaches mouseDown with its modifier flags before
// the list opens.
class UI_EXPORT ComboBox : public Control
{
    CORE_OBJECT(ComboBox)
public:
    ComboBox();
    explicit ComboBox(const core::Rect &frame);
    ~ComboBox() override;

    [[nodiscard]] core::Ref<ComboBoxCell> comboBoxCell() const;

    [[nodiscard]] bool usesDataSource() const;
    void setUsesDataSource(bool flag);
    [[nodiscard]] core::Object *dataSource() const;
    void setDataSource(core::Object *source);
    // Asks the data source again.
    void reloadData();
    void noteNumberOfItemsChanged() { reloadData(); }

    void addItemWithObjectValue(const core::Id &object);
    void addItemsWithObjectValues(const core::Ref<core::Array> &objects);
    void removeItemAtIndex(long index);
    void removeAllItems();
    [[nodiscard]] long numberOfItems() const;
    [[nodiscard]] core::Id itemObjectValueAtIndex(long index) const;
    [[nodiscard]] core::Ref<core::Array> objectValues() const;
    [[nodiscard]] long indexOfItemWithObjectValue(const core::Id &object) const;

    // Selecting an item shows it as the value; nothing is sent.
    void selectItemAtIndex(long index);
    void selectItemWithObjectValue(const core::Id &object);
    void deselectItemAtIndex(long index);
    [[nodiscard]] long indexOfSelectedItem() const;
    [[nodiscard]] core::Id objectValueOfSelectedItem() const;

    [[nodiscard]] long numberOfVisibleItems() const { return _visibleItems; }
    void setNumberOfVisibleItems(long count);

    struct Widgets;

protected:
    void updateWidget() override;
    [[nodiscard]] bool editsText() const override;
    [[nodiscard]] QString editedText() const override;

private:
    void fillList();
    void chosen(int index);
    void dismissing();

    long _visibleItems = 5;
    std::unique_ptr<Widgets> _widgets;
};

} // namespace ui
