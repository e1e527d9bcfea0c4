#pragma once

#include "FBAssociation.h"

namespace ui {
class Matrix;
}

namespace panelore {

// Binds a one-column matrix of radio cells, whose cell in row i carries tag i:
// "selectedTag" selects the cell of the number at the key (a value that is no number
// selects none), "selectedTitle" the cell of that title; with neither giving a value the
// matrix shows no selected cell (track mode). The cells are enabled only while the group
// has a selected object. The association is the matrix's target (action selectionChanged:).
class PANELORE_EXPORT FBRadioMatrixAssociation : public FBAssociation
{
    CORE_OBJECT(FBRadioMatrixAssociation)
public:
    using FBAssociation::FBAssociation;
    ~FBRadioMatrixAssociation() override;

    [[nodiscard]] static core::Ref<core::Array> aspects();
    [[nodiscard]] core::Ref<core::Array> classAspects() const override;

    void establishConnection() override;
    void breakConnection() override;
    void subjectChanged() override;

    // The user chose a cell: its tag and title are written where bound.
    void selectionChanged(const core::Id &sender);

    [[nodiscard]] ui::Matrix *matrix() const;
};

} // namespace panelore
