#pragma once

#include "FBAssociation.h"

namespace ui {
class ComboBox;
}

namespace panelore {

// Posted (object: the combo box) after the user chose an item of a bound combo box.
inline const QString FBComboClickedNotification = QStringLiteral("FBComboClickedNotification");

// Binds a combo box like a pop-up: "titles" serves the list from a group's displayed
// objects by the key (the association is the combo box's data source) and follows the
// group's selection; "selectedTitle" shows and writes the chosen text into the key of
// another group's selected object, "selectedObject" the listed object itself. The
// association is the combo box's delegate: a choice is written once the list has closed.
class PANELORE_EXPORT FBComboAssociation : public FBAssociation
{
    CORE_OBJECT(FBComboAssociation)
public:
    using FBAssociation::FBAssociation;
    ~FBComboAssociation() override;

    [[nodiscard]] static core::Ref<core::Array> aspects();
    [[nodiscard]] core::Ref<core::Array> classAspects() const override;

    void establishConnection() override;
    void breakConnection() override;
    void subjectChanged() override;

    // Data source: the displayed objects of "titles"; nil outside them.
    [[nodiscard]] long numberOfItemsInComboBox(const core::Id &comboBox);
    [[nodiscard]] core::Id comboBoxObjectValueForItemAtIndex(const core::Id &comboBox, long index);
    // The list closes: the choice is written after the current event, when the combo box
    // shows it.
    void comboBoxWillDismiss(const core::Id &notification);
    // A mouse-down with the Command and Control keys held clears the binding's value.
    void mouseDownWithCommandAndControl();
    void notifyControlCarrier();

    [[nodiscard]] ui::ComboBox *comboBox() const;

private:
    void writeChoice();
};

} // namespace panelore
