/*
 * Fills a table from the sorted array of the base class and keeps the buttons in step with the
 * selection. Monitor notices enter through updateDisplayObjects, which refills the array, reloads
 * the table and then sets the buttons; a change of selection sets the buttons alone. Row numbers
 * index straight into the array, so a reload has to follow each refill, and row lookups check the
 * range. Table and columns are set up on the first showMainWin:, once the interface file has
 * delivered the outlets.
 */
#include "FBDatabasesTableViewController.h"

#include <interfacekit/extensions/FBImageExtension.h>
#include <interfacekit/monitor/FBDatabaseController.h>

#include "ui_FBDatabasesTableView.h"

#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/ImageCell.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

namespace panelore {

CORE_DEFINE_CLASS(FBDatabasesTableViewController, FBDatabasesViewController,
                  "FBDatabasesTableViewController")
{
    // The setters registered here receive an untyped object, so each casts it to the outlet's type
    // before storing it.
    c.method("setMainWin:", [](FBDatabasesTableViewController &o, const core::Id &v) {
        o.setMainWin(core::cast<ui::Window>(v));
    });
    c.method("setTableView:", [](FBDatabasesTableViewController &o, const core::Id &v) {
        o.setTableView(core::cast<ui::TableView>(v));
    });
    c.method("setBgColorTextField:", [](FBDatabasesTableViewController &o, const core::Id &v) {
        o.setBgColorTextField(core::cast<ui::TextField>(v));
    });
    c.method("setStartButton:", [](FBDatabasesTableViewController &o, const core::Id &v) {
        o.setStartButton(core::cast<ui::Button>(v));
    });
    c.method("setStopButton:", [](FBDatabasesTableViewController &o, const core::Id &v) {
        o.setStopButton(core::cast<ui::Button>(v));
    });
    c.method("setDelButton:", [](FBDatabasesTableViewController &o, const core::Id &v) {
        o.setDelButton(core::cast<ui::Button>(v));
    });
    c.method("setDemonitorButton:", [](FBDatabasesTableViewController &o, const core::Id &v) {
        o.setDemonitorButton(core::cast<ui::Button>(v));
    });
    c.method("setConnectButton:", [](FBDatabasesTableViewController &o, const core::Id &v) {
        o.setConnectButton(core::cast<ui::Button>(v));
    });
    c.method("updateButtons", &FBDatabasesTableViewController::updateButtons);
}

namespace {

const ui::NibRegistrar databasesTableFile("FBDatabasesTableView", "FBDatabasesTableViewController",
                                          &ui::designerWidgets<Ui::FBDatabasesTableView>);

} // namespace

FBDatabasesTableViewController::FBDatabasesTableViewController() = default;

FBDatabasesTableViewController::~FBDatabasesTableViewController()
{
    // The window may live on after this object; a delegate that someone else has set since is left
    // in place.
    if (_mainWin && _mainWin->delegate() == this)
        _mainWin->setDelegate(nullptr);
}

core::Ref<ui::Image> FBDatabasesTableViewController::statusImage(int status)
{
    // Loaded once for the class, by status; the last is the unknown status.
    static const QString names[] = {QStringLiteral("DBStoppedMin"), QStringLiteral("DBStartingMin"),
                                    QStringLiteral("DBRunningMin"), QStringLiteral("DBStoppingMin"),
                                    QStringLiteral("DBUnknownMin")};
    static core::Ref<ui::Image> images[5];
    // Statuses 0 to 3 are used as the index; -1, or a value such as 7, becomes 4, the unknown
    // image.
    const int index = status >= 0 && status <= 3 ? status : 4;
    // A lookup that finds nothing leaves the slot null, so the next call tries again.
    if (!images[index])
        images[index] = findImageNamed(names[index]);
    return images[index];
}

void FBDatabasesTableViewController::showMainWin(const core::Id &)
{
    if (!_mainWin) {
        // The minimum size and the frame name come with the file.
        ui::loadNibNamed(QStringLiteral("FBDatabasesTableView"), this);
        // Has to follow the load, which sets the table outlet that the set-up works on.
        setUpTable();
    }
    // Comes before the window is ordered front, so that it appears with current rows and buttons.
    updateDisplayObjects();
    if (_mainWin)
        _mainWin->makeKeyAndOrderFront(nullptr);
}

void FBDatabasesTableViewController::setUpTable()
{
    if (!_tableView)
        return;
    if (_bgColorTextField) {
        // The field only carries the colour.
        _bgColorTextField->setHidden(true);
        _tableView->setBackgroundColor(_bgColorTextField->backgroundColor());
    }
    _tableView->setTarget(this);
    // A double click opens one database, the one of selectedRow, even when several rows are
    // selected.
    _tableView->setDoubleAction(core::Selector("connect:"));
    _tableView->setAllowsMultipleSelection(true);
    // The identifiers are the numbers that tableViewObjectValueForTableColumnRow switches on; a
    // further column needs a case there, or its cells stay empty.
    const struct
    {
        const char *identifier;
        const char *title;
        double width;
    } columns[] = {{"0", "", 24}, {"1", "Database", 200}, {"2", "Host", 360}};
    for (const auto &entry : columns) {
        auto column = core::make<ui::TableColumn>(core::str(QString::fromLatin1(entry.identifier)));
        column->setTitle(QString::fromLatin1(entry.title));
        column->setWidth(entry.width);
        column->setEditable(false);
        // Column 0 gets its values from statusImage, so it needs a cell that draws images; the
        // other two show text.
        if (QLatin1String(entry.identifier) == QLatin1String("0"))
            column->setDataCell(core::make<ui::ImageCell>());
        _tableView->addTableColumn(column);
    }
    _tableView->setDataSource(this);
    _tableView->setDelegate(this);
}

void FBDatabasesTableViewController::updateDisplayObjects()
{
    refillSorted();
    if (_tableView)
        _tableView->reloadData();
    // Comes last because new rows or a new status can change what the selection allows.
    updateButtons();
}

void FBDatabasesTableViewController::updateButtons()
{
    const auto selected = selectedDatabaseControllers();
    // Both start as false without a selection, since a test over no databases would otherwise
    // pass. Statuses 0 and 0 enable start, 2 and 2 enable stop, 0 and 2 enable neither.
    bool allStopped = !selected.empty();
    bool allRunning = !selected.empty();
    for (const auto &controller : selected) {
        allStopped = allStopped && controller->status() == 0;
        allRunning = allRunning && controller->status() == 2;
    }
    if (_startButton)
        _startButton->setEnabled(allStopped);
    if (_stopButton)
        _stopButton->setEnabled(allRunning);
    for (const auto &button : {_delButton, _demonitorButton, _connectButton})
        if (button)
            button->setEnabled(!selected.empty());
}

core::Ref<FBDatabaseController> FBDatabasesTableViewController::selectedDatabaseController() const
{
    // A table that is not loaded yet counts as one without a selection.
    const long row = _tableView ? _tableView->selectedRow() : -1;
    if (row < 0 || row >= _databaseControllers->count())
        return nullptr;
    return core::cast<FBDatabaseController>(_databaseControllers->objectAtIndex(row));
}

std::vector<core::Ref<FBDatabaseController>>
FBDatabasesTableViewController::selectedDatabaseControllers() const
{
    std::vector<core::Ref<FBDatabaseController>> selected;
    if (!_tableView)
        return selected;
    // Between a refill and the reload the table may still name rows that the array no longer has;
    // those are skipped.
    for (const long row : _tableView->selectedRows())
        if (row >= 0 && row < _databaseControllers->count())
            selected.push_back(
                core::cast<FBDatabaseController>(_databaseControllers->objectAtIndex(row)));
    return selected;
}

bool FBDatabasesTableViewController::isVisible() const
{
    return _mainWin && _mainWin->isVisible();
}

bool FBDatabasesTableViewController::validateMenuItem(ui::MenuItem *item) const
{
    // Added here because the base class would allow this action with nothing selected.
    if (item && item->action() == core::Selector("demonitorDatabase:"))
        return bool(selectedDatabaseController());
    return FBDatabasesViewController::validateMenuItem(item);
}

long FBDatabasesTableViewController::numberOfRowsInTableView(ui::TableView *)
{
    return long(_databaseControllers->count());
}

core::Id FBDatabasesTableViewController::tableViewObjectValueForTableColumnRow(
    ui::TableView *, ui::TableColumn *column, long row)
{
    if (!column || row < 0 || row >= _databaseControllers->count())
        return {};
    const auto controller =
        core::cast<FBDatabaseController>(_databaseControllers->objectAtIndex(row));
    // Identifier "2" gives 2, the host. Text that is no number reads as 0 and would get the status
    // image.
    switch (core::textOf(column->identifier()).toInt()) {
    case 0:
        return statusImage(controller->status());
    case 1:
        return core::str(controller->database());
    case 2:
        return core::str(controller->host());
    default:
        return {};
    }
}

void FBDatabasesTableViewController::tableViewSelectionDidChange(core::Notification *)
{
    updateButtons();
}

} // namespace panelore
