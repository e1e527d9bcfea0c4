#pragma once

#include "FBAssociation.h"

namespace ui {
class Matrix;
}

namespace panelore {

// Binds a one-column matrix of switch cells to one integer, a bit set: row i (the cell of
// tag i) is on exactly when bit i is set. A value that is no number shows every cell off;
// the cells are enabled only while the group has a selected object. The association is
// the matrix's target (action matrixClicked:).
class PANELORE_EXPORT FBSwitchMatrixAssociation : public FBAssociation
{
    CORE_OBJECT(FBSwitchMatrixAssociation)
public:
    using FBAssociation::FBAssociation;
    ~FBSwitchMatrixAssociation() override;

    [[nodiscard]] static core::Ref<core::Array> aspects();
    [[nodiscard]] core::Ref<core::Array> classAspects() const override;

    void establishConnection() override;
    void breakConnection() override;
    void subjectChanged() override;

    // The user turned a cell: the bits of the cells that are on are written.
    void matrixClicked(const core::Id &sender);

    [[nodiscard]] ui::Matrix *matrix() const;
};

} // namespace panelore
