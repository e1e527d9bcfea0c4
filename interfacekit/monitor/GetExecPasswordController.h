#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Object.h>

#include <QString>

namespace ui {
class Panel;
class TextField;
} // namespace ui

namespace panelore {

// The panel that asks for the launcher password of a host: one per process, made on first
// use from the interface file "GetExecPassword" with the controller as owner. The password
// is typed into a secure field and emptied at the start of every run; the controller keeps
// no copy of it.
class PANELORE_EXPORT GetExecPasswordController : public core::Object
{
    CORE_OBJECT(GetExecPasswordController)
public:
    GetExecPasswordController();
    ~GetExecPasswordController() override;

    static core::Ref<GetExecPasswordController> controller();

    // Shows the host, empties the password and runs the panel: YES when the user pressed
    // OK, NO for Cancel.
    bool runModalForHost(const QString &host);
    // The panel's buttons: order the panel out, then stop or abort the modal run.
    void stopModal(const core::Id &sender);
    void abortModal(const core::Id &sender);
    // The text of the password field; never null.
    [[nodiscard]] QString password() const;

    // Outlets of the interface file.
    [[nodiscard]] ui::Panel *panel() const { return _panel.get(); }
    void setPanel(const core::Ref<ui::Panel> &panel);
    [[nodiscard]] ui::TextField *hostField() const { return _hostField.get(); }
    void setHostField(const core::Ref<ui::TextField> &field);
    [[nodiscard]] ui::TextField *passwordField() const { return _passwordField.get(); }
    void setPasswordField(const core::Ref<ui::TextField> &field);

private:
    void end(int code);

    core::Ref<ui::Panel> _panel;
    core::Ref<ui::TextField> _hostField;
    core::Ref<ui::TextField> _passwordField;
};

} // namespace panelore
