#pragma once

#include "FBAssociation.h"

#include <platform/ui/text/TextViewDelegate.h>

namespace ui {
class TextView;
}

namespace panelore {

// Binds a text view to the key of a group's selected object ("value"): a string shows as
// plain text, data as rich text read as RTFD or else RTF (through the platform's bounded
// readers: damaged data shows nothing). The view is editable only while the group has a
// selected object. The first keystroke is written at once, while the group's editing
// context has no changes yet, so that the window is marked edited; the rest is written
// when editing ends or before the group changes its selection. A rich view writes RTFD
// (or RTF when it imports no graphics) into a data attribute, a plain view a string into
// a string attribute; any other pair logs "isRichText/valueClass mismatch!" and writes
// nothing. The association is the view's delegate.
class PANELORE_EXPORT FBTextViewAssociation : public FBAssociation, public ui::TextViewDelegate
{
    CORE_OBJECT(FBTextViewAssociation)
public:
    using FBAssociation::FBAssociation;
    ~FBTextViewAssociation() override;

    [[nodiscard]] static core::Ref<core::Array> aspects();
    [[nodiscard]] core::Ref<core::Array> classAspects() const override;

    void establishConnection() override;
    void breakConnection() override;
    void subjectChanged() override;

    void textDidChange(const core::Ref<core::Notification> &notification) override;
    void textDidEndEditing(const core::Ref<core::Notification> &notification) override;
    void populateToDisplayGroup();
    // While the view is its window's first responder, the window gives that up, which ends
    // the edit and writes the text; the answer is whether it did.
    [[nodiscard]] std::optional<bool>
    shouldDisplayGroupChangeSelection(keelstone::FBDisplayGroup &group) override;

    [[nodiscard]] ui::TextView *textView() const;
};

} // namespace panelore
