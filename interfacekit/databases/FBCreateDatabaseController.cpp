/*
 * Asks for a database name and a host in a modal panel and passes both to the databases manager.
 * The single controller is made and its interface loaded on the first call of controller(). After
 * that, runModalAdvanced fills the panel and waits in the modal loop until stopModal or abortModal
 * ends it; a database is requested after stopModal alone.
 */
#include "FBCreateDatabaseController.h"

#include <interfacekit/monitor/FBDatabasesManager.h>

#include "ui_FBCreateDatabase.h"

#include <platform/ui/app/Application.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/controls/ComboBox.h>
#include <platform/ui/controls/TextField.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

namespace panelore {

CORE_DEFINE_CLASS(FBCreateDatabaseController, core::Object, "FBCreateDatabaseController")
{
    c.classMethod("controller", [] { return core::Id(FBCreateDatabaseController::controller()); });
    // These names, colon included, are how the methods are found at run time, so a renamed method
    // needs the same change wherever its name is used.
    c.method("setPanel:", [](FBCreateDatabaseController &o, const core::Id &v) {
        o.setPanel(core::cast<ui::Panel>(v));
    });
    c.method("setDatabaseNameField:", [](FBCreateDatabaseController &o, const core::Id &v) {
        o.setDatabaseNameField(core::cast<ui::TextField>(v));
    });
    c.method("setHostComboBox:", [](FBCreateDatabaseController &o, const core::Id &v) {
        o.setHostComboBox(core::cast<ui::ComboBox>(v));
    });
    c.method("runModalAdvanced:", &FBCreateDatabaseController::runModalAdvanced);
    c.method("stopModal:", &FBCreateDatabaseController::stopModal);
    c.method("abortModal:", &FBCreateDatabaseController::abortModal);
}

namespace {

// The first name must equal the one controller() passes to loadNibNamed.
const ui::NibRegistrar createDatabaseFile("FBCreateDatabase", "FBCreateDatabaseController",
                                          &ui::designerWidgets<Ui::FBCreateDatabase>);

// Never freed: its panel must not outlive the application object.
core::Ref<FBCreateDatabaseController> &sharedCreateController()
{
    static auto *controller = new core::Ref<FBCreateDatabaseController>();
    return *controller;
}

} // namespace

FBCreateDatabaseController::FBCreateDatabaseController() = default;

FBCreateDatabaseController::~FBCreateDatabaseController() = default;

core::Ref<FBCreateDatabaseController> FBCreateDatabaseController::controller()
{
    if (!sharedCreateController()) {
        auto made = core::make<FBCreateDatabaseController>();
        // Stored before the interface is loaded, so that a call of controller() during loading
        // gets this instance instead of making a second one.
        sharedCreateController() = made;
        ui::loadNibNamed(QStringLiteral("FBCreateDatabase"), made.get());
    }
    return sharedCreateController();
}

void FBCreateDatabaseController::runModalAdvanced(bool)
{
    if (!_panel || !_hostComboBox || !_databaseNameField)
        return;
    const core::Ref<FBDatabasesManager> manager = FBDatabasesManager::sharedManager();
    // The panel is used again on each run: without this the hosts of the last run would be listed
    // twice, and the name is cleared below for the same reason.
    _hostComboBox->removeAllItems();
    for (const QString &host : manager->monitoredHosts())
        _hostComboBox->addItemWithObjectValue(core::str(host));
    _hostComboBox->selectItemWithObjectValue(core::str(QStringLiteral("localhost")));
    _databaseNameField->setStringValue(QString());
    // Blocks until one of the two methods below ends the loop. Any response but the stopped one
    // leaves without creating anything.
    if (ui::Application::sharedApplication()->runModalForWindow(_panel.get()) !=
        ui::RunStoppedResponse)
        return;
    // The panel is already hidden here, but its fields still hold what was entered.
    manager->createDatabaseOnHost(_databaseNameField->stringValue(), _hostComboBox->stringValue());
}

void FBCreateDatabaseController::stopModal(const core::Id &)
{
    // Hidden first, so the panel is gone from the screen before runModalAdvanced goes on to create
    // the database.
    if (_panel)
        _panel->orderOut(nullptr);
    ui::Application::sharedApplication()->stopModal();
}

void FBCreateDatabaseController::abortModal(const core::Id &)
{
    if (_panel)
        _panel->orderOut(nullptr);
    // Ends the loop with a response other than RunStoppedResponse, which makes runModalAdvanced
    // return early.
    ui::Application::sharedApplication()->abortModal();
}

} // namespace panelore
