/*
 * Asks for a launcher password in a modal panel and hands the typed text to the caller. The shared
 * controller loads its panel on first use; a run then fills the fields and waits in the
 * application's modal loop until a button action ends it with a response code. The text stays in
 * the field after the panel has gone, so a caller reads it after a successful run and before the
 * next run clears it.
 */
#include "GetExecPasswordController.h"

#include "ui_GetExecPassword.h"

#include <platform/ui/app/Application.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/controls/TextField.h>

#include <platform/core/runtime/Class.h>

namespace panelore {

// Outlet setters and button actions are registered under text names, separate from the C++ names.
// The setters accept a plain object and cast it to the widget type.
CORE_DEFINE_CLASS(GetExecPasswordController, core::Object, "GetExecPasswordController")
{
    c.classMethod("controller", [] { return core::Id(GetExecPasswordController::controller()); });
    c.method("setPanel:", [](GetExecPasswordController &o, const core::Id &v) {
        o.setPanel(core::cast<ui::Panel>(v));
    });
    c.method("setHostField:", [](GetExecPasswordController &o, const core::Id &v) {
        o.setHostField(core::cast<ui::TextField>(v));
    });
    c.method("setPasswordField:", [](GetExecPasswordController &o, const core::Id &v) {
        o.setPasswordField(core::cast<ui::TextField>(v));
    });
    c.method("runModalForHost:", &GetExecPasswordController::runModalForHost);
    c.method("stopModal:", &GetExecPasswordController::stopModal);
    c.method("abortModal:", &GetExecPasswordController::abortModal);
    c.method("password", &GetExecPasswordController::password);
}

namespace {

// The first name must match the one passed to loadNibNamed in controller(), and the second the
// class name registered above.
const ui::NibRegistrar passwordFile("GetExecPassword", "GetExecPasswordController",
                                    &ui::designerWidgets<Ui::GetExecPassword>);

// Never freed: its panel must not outlive the application object.
core::Ref<GetExecPasswordController> &shared()
{
    static auto *controller = new core::Ref<GetExecPasswordController>();
    return *controller;
}

} // namespace

GetExecPasswordController::GetExecPasswordController() = default;

GetExecPasswordController::~GetExecPasswordController() = default;

core::Ref<GetExecPasswordController> GetExecPasswordController::controller()
{
    if (!shared()) {
        auto made = core::make<GetExecPasswordController>();
        // Stored before the interface file is loaded, so a call to controller() during loading
        // gets this object instead of starting a second load.
        shared() = made;
        ui::loadNibNamed(QStringLiteral("GetExecPassword"), made.get());
    }
    return shared();
}

void GetExecPasswordController::setPanel(const core::Ref<ui::Panel> &panel)
{
    _panel = panel;
}

void GetExecPasswordController::setHostField(const core::Ref<ui::TextField> &field)
{
    _hostField = field;
}

void GetExecPasswordController::setPasswordField(const core::Ref<ui::TextField> &field)
{
    _passwordField = field;
}

bool GetExecPasswordController::runModalForHost(const QString &host)
{
    // Without a panel the result is the same as for Cancel, so passwordForHost then returns no
    // password.
    if (!_panel)
        return false;
    if (_hostField)
        _hostField->setStringValue(host);
    // Cleared before each run, so text typed for one host is not offered for the next.
    if (_passwordField)
        _passwordField->setStringValue(QString());
    // Returns only when the modal run has ended. Any code other than the stopped one, such as the
    // one abortModal passes, counts as a refusal.
    return ui::Application::sharedApplication()->runModalForWindow(_panel.get()) ==
           ui::RunStoppedResponse;
}

void GetExecPasswordController::stopModal(const core::Id &)
{
    end(ui::RunStoppedResponse);
}

void GetExecPasswordController::abortModal(const core::Id &)
{
    end(ui::RunAbortedResponse);
}

void GetExecPasswordController::end(int code)
{
    // The panel is taken off the screen before the run is ended; the code passed on here is what
    // runModalForWindow returns to runModalForHost.
    if (_panel)
        _panel->orderOut(nullptr);
    ui::Application::sharedApplication()->stopModalWithCode(code);
}

QString GetExecPasswordController::password() const
{
    // A missing field gives a null string, which the return below turns into an empty one.
    const QString text = _passwordField ? _passwordField->stringValue() : QString();
    // An empty confirmed password is a password all the same.
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace panelore
