#pragma once

#include "FBAssociation.h"

namespace ui {
class Control;
}

namespace panelore {

// Binds a control whose text the user edits (a text field) to the key path of a group's
// selected object ("value"; a dotted path reads through the objects it leads to) and,
// optionally, its enabled state to whether another key holds a value ("enabled": nil and
// the null marker count as none, anything else, even 0, enables). The null marker shows
// as the empty text; without a selected object the control is disabled. An edit is
// written when it ends; the stored value then comes back and is shown as stored. The
// association is the control's delegate.
class PANELORE_EXPORT FBControlAssociation : public FBAssociation
{
    CORE_OBJECT(FBControlAssociation)
public:
    using FBAssociation::FBAssociation;
    ~FBControlAssociation() override;

    [[nodiscard]] static core::Ref<core::Array> aspects();
    [[nodiscard]] core::Ref<core::Array> classAspects() const override;

    void establishConnection() override;
    void breakConnection() override;
    void subjectChanged() override;

    void controlTextDidBeginEditing(const core::Id &notification);
    void controlTextDidEndEditing(const core::Id &notification);
    // While the control is being edited the window gives up its first responder, which
    // ends the edit and writes it; the answer is whether it did.
    [[nodiscard]] std::optional<bool>
    shouldDisplayGroupChangeSelection(keelstone::FBDisplayGroup &group) override;

    [[nodiscard]] ui::Control *control() const;
    [[nodiscard]] bool isEditing() const { return _editing; }

private:
    bool _editing = false;
};

} // namespace panelore
