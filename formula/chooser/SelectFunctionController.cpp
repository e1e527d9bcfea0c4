/*
 * Shows a list of function names in a modal panel and turns the choice into an optional string.
 * runWithFunctions stores the names, loads the interface if there is no panel yet, fills the table
 * through the data source methods and waits in the modal loop. stopModal and abortModal end that
 * loop, and the response decides whether the selected row counts. The table reads its rows
 * straight from _functions, so the array must be in place before a reload.
 */
#include "SelectFunctionController.h"

#include "SelectFunctionPanel.h"
#include "ui_SelectFunction.h"

#include <platform/ui/app/Application.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/View.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

namespace tessaline {

// These names are looked up at run time: SelectFunctionPanel sends "selectNext:" and
// "selectPrevious:" as text, so a renamed entry must be changed there too.
CORE_DEFINE_CLASS(SelectFunctionController, core::Object, "SelectFunctionController")
{
    c.property(
        "panel", [](SelectFunctionController &o) { return core::Id(o.panel()); },
        [](SelectFunctionController &o, const core::Id &v) {
            o.setPanel(core::cast<ui::Panel>(v));
        });
    c.property(
        "tableView", [](SelectFunctionController &o) { return core::Id(o.tableView()); },
        [](SelectFunctionController &o, const core::Id &v) {
            o.setTableView(core::cast<ui::TableView>(v));
        });
    c.method("stopModal:", &SelectFunctionController::stopModal);
    c.method("abortModal:", &SelectFunctionController::abortModal);
    c.method("selectNext:", &SelectFunctionController::selectNext);
    c.method("selectPrevious:", &SelectFunctionController::selectPrevious);
}

namespace {

// The first name must equal the one runWithFunctions passes to loadNibNamed.
const ui::NibRegistrar selectFunction("SelectFunction", "SelectFunctionController",
                                      &ui::designerWidgets<Ui::SelectFunction>);

// Returned by reference so that controller() can fill the shared place and setController can
// exchange it.
core::Ref<SelectFunctionController> &shared()
{
    static core::Ref<SelectFunctionController> controller;
    return controller;
}

// The window of a button, or the panel for any other sender.
ui::Window *windowOf(const core::Id &sender, ui::Panel *panel)
{
    // A view that is in no window falls through to the tests below; a nil sender fails both casts
    // and ends at the panel.
    if (auto *view = dynamic_cast<ui::View *>(sender.get()); view && view->window())
        return view->window();
    if (auto *window = dynamic_cast<ui::Window *>(sender.get()))
        return window;
    return panel;
}

} // namespace

SelectFunctionController::SelectFunctionController() = default;

SelectFunctionController::~SelectFunctionController() = default;

core::Ref<SelectFunctionController> SelectFunctionController::controller()
{
    if (!shared())
        shared() = core::make<SelectFunctionController>();
    return shared();
}

core::Ref<SelectFunctionController>
SelectFunctionController::setController(core::Ref<SelectFunctionController> c)
{
    // The caller receives the old controller and can pass it back later to restore it.
    return std::exchange(shared(), std::move(c));
}

void SelectFunctionController::setTableView(const core::Ref<ui::TableView> &tableView)
{
    _tableView = tableView;
    if (!tableView)
        return;
    // Each call with a table adds a column, so a table should be set only once.
    auto column = core::make<ui::TableColumn>(core::str(QStringLiteral("name")));
    column->setEditable(false);
    column->setWidth(170);
    tableView->addTableColumn(column);
    tableView->setHeaderView(nullptr);
    tableView->setAllowsMultipleSelection(false);
    tableView->setDataSource(this);
}

std::optional<QString>
SelectFunctionController::runWithFunctions(const core::Ref<core::Array> &functions)
{
    // Set before the table is reloaded, and kept after the run for functions().
    _functions = functions;
    // Loading fills _panel and _tableView through the setters; the check after it catches an
    // interface that left one of them out. A panel set beforehand skips the loading.
    if (!_panel && !ui::loadNibNamed(QStringLiteral("SelectFunction"), this))
        return std::nullopt;
    if (!_panel || !_tableView)
        return std::nullopt;
    if (auto *panel = dynamic_cast<SelectFunctionPanel *>(_panel.get()))
        panel->setTableView(_tableView.get());
    _tableView->reloadData();
    // Preselecting the first name lets the user accept it at once. With no names the panel still
    // runs, but the answer is none.
    if (numberOfRowsInTableView(_tableView.get()) > 0)
        _tableView->selectRowByExtendingSelection(0, false);
    const int response = ui::Application::sharedApplication()->runModalForWindow(_panel.get());
    // The selection outlives the loop, so the response must be tested too: with "sin" and "arcsin"
    // and row 1 selected, stopping answers "arcsin", while aborting answers none.
    const long row = _tableView->selectedRow();
    if (response != core::ModalResponseStop || row < 0 || !_functions || row >= _functions->count())
        return std::nullopt;
    return core::textOf(_functions->objectAtIndex(row));
}

void SelectFunctionController::stopModal(const core::Id &sender)
{
    if (ui::Window *window = windowOf(sender, _panel.get()))
        window->orderOut(nullptr);
    ui::Application::sharedApplication()->stopModal();
}

// Differs from stopModal only in how the loop ends; runWithFunctions takes any response but
// ModalResponseStop as a cancel.
void SelectFunctionController::abortModal(const core::Id &sender)
{
    if (ui::Window *window = windowOf(sender, _panel.get()))
        window->orderOut(nullptr);
    ui::Application::sharedApplication()->abortModal();
}

void SelectFunctionController::selectNext(const core::Id &)
{
    if (!_tableView)
        return;
    // Without a selection the row is -1, so this moves to row 0. With three names, row 2 gives 3
    // and beeps.
    const long next = _tableView->selectedRow() + 1;
    if (next >= numberOfRowsInTableView(_tableView.get())) {
        ui::Beep();
        return;
    }
    _tableView->selectRowByExtendingSelection(next, false);
    _tableView->scrollRowToVisible(next);
}

void SelectFunctionController::selectPrevious(const core::Id &)
{
    if (!_tableView)
        return;
    const long selected = _tableView->selectedRow();
    // Row 0 and no selection (-1) both beep.
    if (selected <= 0) {
        ui::Beep();
        return;
    }
    _tableView->selectRowByExtendingSelection(selected - 1, false);
    _tableView->scrollRowToVisible(selected - 1);
}

long SelectFunctionController::numberOfRowsInTableView(ui::TableView *)
{
    // A nil list counts as empty, so the table may ask before the first run.
    return _functions ? long(_functions->count()) : 0;
}

core::Id SelectFunctionController::tableViewObjectValueForTableColumnRow(ui::TableView *,
                                                                         ui::TableColumn *,
                                                                         long row)
{
    // A row outside the current names gets an empty value and never reaches objectAtIndex.
    if (!_functions || row < 0 || row >= _functions->count())
        return {};
    return _functions->objectAtIndex(row);
}

} // namespace tessaline
