#pragma once

#include "FBAssociation.h"

namespace ui {
class PopUpButton;
}

namespace panelore {

// Posted (object: the pop-up) after the user chose an item of a bound pop-up.
inline const QString FBPopUpClickedNotification = QStringLiteral("FBPopUpClickedNotification");

// Binds a pop-up button: "titles" lists a group's displayed objects by the key (each item
// represents its object; a title that is nil or taken already gives the object's
// description), "selectedTitle" shows and writes the title of the key of another group's
// selected object, "selectedObject" the listed object itself. The association is the
// pop-up's target (action popUpClicked:).
class PANELORE_EXPORT FBPopUpAssociation : public FBAssociation
{
    CORE_OBJECT(FBPopUpAssociation)
public:
    using FBAssociation::FBAssociation;
    ~FBPopUpAssociation() override;

    [[nodiscard]] static core::Ref<core::Array> aspects();
    [[nodiscard]] core::Ref<core::Array> classAspects() const override;

    void establishConnection() override;
    void breakConnection() override;
    void subjectChanged() override;

    // The user chose an item.
    void popUpClicked(const core::Id &sender);
    void notifyControlCarrier();

    [[nodiscard]] ui::PopUpButton *popUp() const;
};

} // namespace panelore
