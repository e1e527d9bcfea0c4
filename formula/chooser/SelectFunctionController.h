#pragma once

#include <formula/TessalineExport.h>

#include <platform/ui/app/Panel.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/lists/TableViewDataSource.h>

#include <platform/core/runtime/Object.h>

#include <QString>

#include <optional>

namespace core {
class Array;
}

namespace tessaline {

// The function chooser: when a typed word ends in several function names ("arcsin" ends in
// "sin" and "arcsin") the row asks which one is meant. One shared controller, the owner of
// the interface "SelectFunction" (a SelectFunctionPanel with a one-column list of the names,
// an accepting and a cancelling button), loaded on the first run and reused; a test puts a
// double of its own in its place.
class TESSALINE_EXPORT SelectFunctionController : public core::Object,
                                                  public ui::TableViewDataSource
{
    CORE_OBJECT(SelectFunctionController)
public:
    SelectFunctionController();
    ~SelectFunctionController() override;

    // The shared controller, made on first use.
    static core::Ref<SelectFunctionController> controller();
    // Puts another controller in the shared one's place (nil: a new one on next use);
    // answers the one it replaced.
    static core::Ref<SelectFunctionController> setController(core::Ref<SelectFunctionController> c);

    // Offers the names (String) in the panel, run modally, and answers the one selected when
    // the run was stopped by the accepting button; none when it was aborted (cancelled) or
    // when no name is selected.
    virtual std::optional<QString> runWithFunctions(const core::Ref<core::Array> &functions);

    // The buttons' actions: each orders the sender's window out, then stops (accepts) or
    // aborts (cancels) the modal run.
    void stopModal(const core::Id &sender);
    void abortModal(const core::Id &sender);
    // The row below or above the selected one; at the last or first row a beep, and the
    // selection stays.
    void selectNext(const core::Id &sender);
    void selectPrevious(const core::Id &sender);

    // The list's rows: one name each.
    long numberOfRowsInTableView(ui::TableView *tableView) override;
    core::Id tableViewObjectValueForTableColumnRow(ui::TableView *tableView,
                                                   ui::TableColumn *column, long row) override;

    // The names of the current run.
    [[nodiscard]] const core::Ref<core::Array> &functions() const { return _functions; }
    // Outlets of the interface file; nil before the first run.
    [[nodiscard]] ui::Panel *panel() const { return _panel.get(); }
    void setPanel(const core::Ref<ui::Panel> &panel) { _panel = panel; }
    [[nodiscard]] ui::TableView *tableView() const { return _tableView.get(); }
    void setTableView(const core::Ref<ui::TableView> &tableView);

protected:
    core::Ref<core::Array> _functions;

private:
    core::Ref<ui::Panel> _panel;
    core::Ref<ui::TableView> _tableView;
};

} // namespace tessaline
