/*
 * Runs the modal choice of databases on a monitored host and hands the result to
 * FBDatabasesManager. The browser pulls its data: loading column 0 makes
 * browserNumberOfRowsInColumn fetch the hosts into _hosts, and filling the next column looks up
 * the selected host there and fetches its databases into _databases. The cells are then drawn from
 * those two lists, so a column has to be counted before its rows are shown. stopModal and
 * abortModal hide the panel and end the run, and runModal reads the selection only after that.
 */
#include "FBSelectDatabaseController.h"

#include <interfacekit/monitor/FBDatabasesManager.h>

#include "ui_FBSelectDatabase.h"

#include <platform/ui/app/Application.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/controls/Browser.h>
#include <platform/ui/controls/BrowserCell.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/graphics/Font.h>

#include <platform/core/events/Notification.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>

namespace panelore {

// The interface file, the browser and the text field reach the object through these selector
// texts. "browserDoubleClicked:" is also spelled out in setBrowser, so the two must change
// together.
CORE_DEFINE_CLASS(FBSelectDatabaseController, core::Object, "FBSelectDatabaseController")
{
    c.classMethod("controller", [] { return core::Id(FBSelectDatabaseController::controller()); });
    c.method("setPanel:", [](FBSelectDatabaseController &o, const core::Id &v) {
        o.setPanel(core::cast<ui::Panel>(v));
    });
    c.method("setHostNameField:", [](FBSelectDatabaseController &o, const core::Id &v) {
        o.setHostNameField(core::cast<ui::TextField>(v));
    });
    c.method("setBrowser:", [](FBSelectDatabaseController &o, const core::Id &v) {
        o.setBrowser(core::cast<ui::Browser>(v));
    });
    c.method("setSelectButton:", [](FBSelectDatabaseController &o, const core::Id &v) {
        o.setSelectButton(core::cast<ui::Button>(v));
    });
    c.method("runModal", &FBSelectDatabaseController::runModal);
    c.method("setShowAll:", &FBSelectDatabaseController::setShowAll);
    c.method("stopModal:", &FBSelectDatabaseController::stopModal);
    c.method("abortModal:", &FBSelectDatabaseController::abortModal);
    c.method("controlTextDidEndEditing:", &FBSelectDatabaseController::controlTextDidEndEditing);
    c.method("addHost:", &FBSelectDatabaseController::addHost);
    c.method("browser:numberOfRowsInColumn:",
             [](FBSelectDatabaseController &o, const core::Id &browser, long long column) {
                 // A sender of another class arrives as null through the dynamic_cast; the method
                 // does not use its browser argument.
                 return (long long)o.browserNumberOfRowsInColumn(
                     dynamic_cast<ui::Browser *>(browser.get()), long(column));
             });
    c.method("browser:willDisplayCell:atRow:column:",
             [](FBSelectDatabaseController &o, const core::Id &browser, const core::Id &cell,
                long long row, long long column) {
                 o.browserWillDisplayCellAtRowColumn(dynamic_cast<ui::Browser *>(browser.get()),
                                                     dynamic_cast<ui::BrowserCell *>(cell.get()),
                                                     long(row), long(column));
             });
    // Answers false for each column without looking at _hosts or _databases.
    c.method("browser:isColumnValid:",
             [](FBSelectDatabaseController &, const core::Id &, long long) { return false; });
    c.method("browserHit:", &FBSelectDatabaseController::browserHit);
    c.method("browserDoubleClicked:", &FBSelectDatabaseController::browserDoubleClicked);
}

namespace {

// Ties the interface file's name to its owner class and its widgets; controller() loads it by the
// same name.
const ui::NibRegistrar selectDatabaseFile("FBSelectDatabase", "FBSelectDatabaseController",
                                          &ui::designerWidgets<Ui::FBSelectDatabase>);

// Never freed: its panel must not outlive the application object.
core::Ref<FBSelectDatabaseController> &sharedSelectController()
{
    static auto *controller = new core::Ref<FBSelectDatabaseController>();
    return *controller;
}

} // namespace

FBSelectDatabaseController::FBSelectDatabaseController() = default;

FBSelectDatabaseController::~FBSelectDatabaseController() = default;

core::Ref<FBSelectDatabaseController> FBSelectDatabaseController::controller()
{
    // The instance is stored before the interface file loads, so a call to controller() during
    // loading finds it instead of making a second one. Loading happens once: outlets left unset
    // then are not tried again here, and runModal answers false without a panel or browser.
    if (!sharedSelectController()) {
        auto made = core::make<FBSelectDatabaseController>();
        sharedSelectController() = made;
        ui::loadNibNamed(QStringLiteral("FBSelectDatabase"), made.get());
    }
    return sharedSelectController();
}

void FBSelectDatabaseController::setBrowser(const core::Ref<ui::Browser> &browser)
{
    _browser = browser;
    if (!browser)
        return;
    browser->setCellFont(ui::Font::systemFontOfSize(12.0));
    // Several databases can be taken in one run, which is why runModal gathers a list of names.
    browser->setAllowsMultipleSelection(true);
    // Column 0 shows the hosts and column 1 the databases of the selected host.
    browser->setMaxVisibleColumns(2);
    browser->setTarget(this);
    browser->setDoubleAction(core::Selector("browserDoubleClicked:"));
}

bool FBSelectDatabaseController::runModal()
{
    // On each false return from here down to the check of the selection, _host and _database keep
    // the values of the last earlier run.
    if (!_panel || !_browser)
        return false;
    if (_selectButton)
        _selectButton->setEnabled(false);
    if (_hostNameField)
        _hostNameField->setStringValue(QString());
    // Asks for the hosts again, so those monitored since the last run appear.
    _browser->loadColumnZero();
    const int response = ui::Application::sharedApplication()->runModalForWindow(_panel.get());
    // An aborted run ends here and monitors nothing, even if databases were selected.
    if (response != ui::RunStoppedResponse)
        return false;
    // A stopped run does not prove a choice: the select button is also enabled when a column of
    // databases is merely filled, so a row in column 1 is required as well.
    const QString host = selectedHost();
    if (host.isEmpty() || _browser->selectedRowInColumn(1) < 0)
        return false;
    QStringList names;
    const core::Ref<core::Array> cells = _browser->selectedCells();
    if (cells)
        for (const core::Id &cell : *cells)
            names << core::cast<ui::BrowserCell>(cell)->stringValue();
    // With "sales" and "stock" selected on "db1", both become monitored there, while database()
    // afterwards gives just "sales", the first.
    FBDatabasesManager::sharedManager()->addMonitoredDatabasesOnHost(names, host);
    _host = host;
    _database = names.value(0);
    return !_host.isEmpty() && !_database.isEmpty();
}

QString FBSelectDatabaseController::selectedHost() const
{
    // Row -1 stands for no selection or no browser. The row indexes _hosts, so that list must
    // still be the one column 0 shows; a row past its end gives an empty text.
    const long row = _browser ? _browser->selectedRowInColumn(0) : -1;
    return row >= 0 ? _hosts.value(int(row)) : QString();
}

void FBSelectDatabaseController::stopModal(const core::Id &)
{
    // Hiding the panel leaves the browser's selection for runModal to read once the modal loop
    // returns.
    if (_panel)
        _panel->orderOut(nullptr);
    ui::Application::sharedApplication()->stopModal();
}

void FBSelectDatabaseController::abortModal(const core::Id &)
{
    if (_panel)
        _panel->orderOut(nullptr);
    ui::Application::sharedApplication()->abortModal();
}

void FBSelectDatabaseController::controlTextDidEndEditing(const core::Ref<core::Notification> &)
{
    // Leaving the field counts as adding its host. addHost empties the field, so a second call for
    // the same entry finds nothing to add.
    addHost(core::Id(_hostNameField));
}

void FBSelectDatabaseController::addHost(const core::Id &)
{
    if (!_hostNameField)
        return;
    // " db1 " is monitored as "db1", and a text of blanks alone counts as empty.
    const QString host = _hostNameField->stringValue().trimmed();
    // An empty field (editing ended without a host) adds nothing.
    if (!host.isEmpty())
        FBDatabasesManager::sharedManager()->addMonitoredHost(host);
    _hostNameField->setStringValue(QString());
    // The reload follows an empty entry too, and replaces _hosts through
    // browserNumberOfRowsInColumn.
    if (_browser)
        _browser->loadColumnZero();
}

long FBSelectDatabaseController::browserNumberOfRowsInColumn(ui::Browser *, long column)
{
    const core::Ref<FBDatabasesManager> manager = FBDatabasesManager::sharedManager();
    if (column == 0) {
        _hosts = manager->monitoredHosts();
        return long(_hosts.size());
    }
    const QString host = selectedHost();
    // Without a selected host the manager is not asked and the column has no rows.
    _databases =
        host.isEmpty() ? QStringList() : manager->availableDatabasesOnHostShowAll(host, _showAll);
    // Enabled by what is offered, not by what is selected: three databases enable the button, none
    // disables it. browserHit sets it again from the actual selection.
    if (_selectButton)
        _selectButton->setEnabled(!_databases.isEmpty());
    return long(_databases.size());
}

void FBSelectDatabaseController::browserWillDisplayCellAtRowColumn(ui::Browser *,
                                                                   ui::BrowserCell *cell, long row,
                                                                   long column)
{
    // The cell is null when the browser passed one of another class.
    if (!cell)
        return;
    if (column == 0) {
        cell->setStringValue(_hosts.value(int(row)));
        // A host is no leaf, so the browser can open a column of databases beside it; a database
        // ends the path.
        cell->setLeaf(false);
    } else {
        cell->setStringValue(_databases.value(int(row)));
        cell->setLeaf(true);
    }
}

void FBSelectDatabaseController::browserHit(const core::Id &)
{
    if (!_selectButton || !_browser)
        return;
    const long column = _browser->selectedColumn();
    // Column -1 means nothing is selected and 0 that only a host is; neither names a database.
    // From column 1 on, at least one selected cell enables the button.
    if (column <= 0) {
        _selectButton->setEnabled(false);
        return;
    }
    const core::Ref<core::Array> cells = _browser->selectedCells();
    _selectButton->setEnabled(cells && !cells->isEmpty());
}

void FBSelectDatabaseController::browserDoubleClicked(const core::Id &sender)
{
    // A double click acts as the select button and obeys its state, so it does nothing while the
    // button is disabled or not connected.
    if (_selectButton && _selectButton->isEnabled())
        stopModal(sender);
}

} // namespace panelore
