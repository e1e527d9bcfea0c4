#pragma once

#include "FBAssociation.h"

namespace ui {
class TableColumn;
}

namespace panelore {

class FBTableViewAssociation;

// Binds one column of a table: "value" is the group and key path of its cells. Connecting
// joins the table's association (or makes it, bound to the same group, when the table has
// none yet) and registers the column there under its identifier; the table association
// serves the cells, so the column's own refresh does nothing.
class PANELORE_EXPORT FBColumnAssociation : public FBAssociation
{
    CORE_OBJECT(FBColumnAssociation)
public:
    using FBAssociation::FBAssociation;
    ~FBColumnAssociation() override;

    [[nodiscard]] static core::Ref<core::Array> aspects();
    [[nodiscard]] core::Ref<core::Array> classAspects() const override;

    void establishConnection() override;
    void subjectChanged() override;

    [[nodiscard]] ui::TableColumn *tableColumn() const;
};

} // namespace panelore
