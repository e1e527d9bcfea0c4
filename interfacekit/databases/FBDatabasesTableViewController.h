/*
 * Declares the controller that shows the base class's databases as table rows and switches its
 * buttons by selection and status. The base class supplies the array, the actions and the notices;
 * this class overrides display, selection and menu validation, and the table calls back through
 * the data source and delegate methods. The outlets are null until the interface file is loaded,
 * so the methods that work on them test them first.
 */
#pragma once

#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/lists/TableView.h>

#include "FBDatabasesViewController.h"

#include <platform/ui/lists/TableViewDataSource.h>
#include <platform/ui/lists/TableViewDelegate.h>

namespace ui {
class Button;
class Image;
class TableView;
class TextField;
class Window;
} // namespace ui

namespace panelore {

// The list window of the monitored databases: a table of status image, database and host.
// The window (interface file "FBDatabasesTableView", frame name "DatabasesTableView") is
// loaded on the first showMainWin:; the controller is its delegate and the table's data
// source and delegate.
class PANELORE_EXPORT FBDatabasesTableViewController : public FBDatabasesViewController,
                                                       public ui::TableViewDataSource,
                                                       public ui::TableViewDelegate
{
    CORE_OBJECT(FBDatabasesTableViewController)
public:
    FBDatabasesTableViewController();
    ~FBDatabasesTableViewController() override;

    void showMainWin(const core::Id &sender) override;
    // Can run before the window is loaded, as notices arrive from construction on; then only the
    // array changes.
    void updateDisplayObjects() override;
    // With nothing selected, all five buttons are disabled.
    void updateButtons();
    [[nodiscard]] core::Ref<FBDatabaseController> selectedDatabaseController() const override;
    // The result holds references of its own, so it stays usable while the array is refilled.
    [[nodiscard]] std::vector<core::Ref<FBDatabaseController>>
    selectedDatabaseControllers() const override;
    [[nodiscard]] bool isVisible() const override;
    [[nodiscard]] bool validateMenuItem(ui::MenuItem *item) const override;

    // The image of a launcher status (-1 to 3; anything else is unknown).
    [[nodiscard]] static core::Ref<ui::Image> statusImage(int status);

    // Row n is element n of _databaseControllers, here and in the value method below.
    long numberOfRowsInTableView(ui::TableView *tableView) override;
    core::Id tableViewObjectValueForTableColumnRow(ui::TableView *tableView,
                                                   ui::TableColumn *column, long row) override;
    void tableViewSelectionDidChange(core::Notification *notification) override;

    // Outlets of the interface file.
    [[nodiscard]] ui::Window *mainWin() const { return _mainWin.get(); }
    // Registered by name in the class definition, like the other outlet setters; a renamed setter
    // needs its registration changed too.
    void setMainWin(const core::Ref<ui::Window> &window) { _mainWin = window; }
    [[nodiscard]] ui::TableView *tableView() const { return _tableView.get(); }
    void setTableView(const core::Ref<ui::TableView> &tableView) { _tableView = tableView; }
    [[nodiscard]] ui::TextField *bgColorTextField() const { return _bgColorTextField.get(); }
    void setBgColorTextField(const core::Ref<ui::TextField> &f) { _bgColorTextField = f; }
    [[nodiscard]] ui::Button *startButton() const { return _startButton.get(); }
    void setStartButton(const core::Ref<ui::Button> &b) { _startButton = b; }
    [[nodiscard]] ui::Button *stopButton() const { return _stopButton.get(); }
    void setStopButton(const core::Ref<ui::Button> &b) { _stopButton = b; }
    [[nodiscard]] ui::Button *delButton() const { return _delButton.get(); }
    void setDelButton(const core::Ref<ui::Button> &b) { _delButton = b; }
    [[nodiscard]] ui::Button *demonitorButton() const { return _demonitorButton.get(); }
    void setDemonitorButton(const core::Ref<ui::Button> &b) { _demonitorButton = b; }
    [[nodiscard]] ui::Button *connectButton() const { return _connectButton.get(); }
    void setConnectButton(const core::Ref<ui::Button> &b) { _connectButton = b; }

private:
    // Meant to run once, right after the load: a second run would add the three columns again.
    void setUpTable();

    // Null until the first showMainWin:, which takes it as the sign that the file still has to be
    // loaded.
    core::Ref<ui::Window> _mainWin;
    core::Ref<ui::TableView> _tableView;
    core::Ref<ui::TextField> _bgColorTextField;
    // Enabled only while each selected database has status 0; the stop button asks for status 2.
    core::Ref<ui::Button> _startButton;
    core::Ref<ui::Button> _stopButton;
    core::Ref<ui::Button> _delButton;
    core::Ref<ui::Button> _demonitorButton;
    core::Ref<ui::Button> _connectButton;
};

} // namespace panelore
