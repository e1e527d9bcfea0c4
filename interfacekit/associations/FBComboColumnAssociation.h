#pragma once

#include "FBColumnAssociation.h"

namespace ui {
class ComboBoxCell;
}

namespace panelore {

// A column of combo-box cells: "value" is a key path whose last component is shown (a
// relationship and an attribute of its destination), "items" the group of the objects
// offered. The cell's list holds the shown attribute of each offered object; choosing one
// sets the relationship of the row's object to that object, while the column is editable.
// A text that is not in the list writes nothing.
class PANELORE_EXPORT FBComboColumnAssociation : public FBColumnAssociation
{
    CORE_OBJECT(FBComboColumnAssociation)
public:
    using FBColumnAssociation::FBColumnAssociation;
    ~FBComboColumnAssociation() override;

    [[nodiscard]] static core::Ref<core::Array> aspects();
    [[nodiscard]] core::Ref<core::Array> classAspects() const override;

    // Refills the list when the offered objects changed.
    void subjectChanged() override;

    // The column's data cell; nullptr when it is no combo-box cell.
    [[nodiscard]] ui::ComboBoxCell *comboBoxCell() const;
};

} // namespace panelore
