#pragma once

#include "FBColumnAssociation.h"

namespace panelore {

// A column of switch cells: its edits are written only while the column is editable.
class PANELORE_EXPORT FBSwitchColumnAssociation : public FBColumnAssociation
{
    CORE_OBJECT(FBSwitchColumnAssociation)
public:
    using FBColumnAssociation::FBColumnAssociation;
    ~FBSwitchColumnAssociation() override;
};

} // namespace panelore
