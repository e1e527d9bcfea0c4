#pragma once

#include "FBAssociation.h"

namespace ui {
class Control;
}

namespace panelore {

// Binds a text field used as a search field: at every change of its text the group of
// "matchKey1" shows only the objects whose value for one of the bound keys ("matchKey1",
// "matchKey2", "matchKey3"; only the keys of the last two count) contains the text, case
// ignored; an empty text shows all. The filter is an in-memory qualifier of the group:
// the text never reaches the database. The association is the field's delegate.
class PANELORE_EXPORT FBPickTextAssociation : public FBAssociation
{
    CORE_OBJECT(FBPickTextAssociation)
public:
    using FBAssociation::FBAssociation;
    ~FBPickTextAssociation() override;

    [[nodiscard]] static core::Ref<core::Array> aspects();
    [[nodiscard]] core::Ref<core::Array> classAspects() const override;

    void establishConnection() override;
    void breakConnection() override;
    // Nothing: the field shows what the user types.
    void subjectChanged() override;

    void controlTextDidChange(const core::Id &notification);

    [[nodiscard]] ui::Control *control() const;
};

} // namespace panelore
