/*
 * Declares the page that lists groups in a table and is itself that table's data source and
 * delegate. Activating the page fetches the groups, and the table then asks for them row by row.
 */
#pragma once

#include "DBCPageController.h"

#include <platform/ui/lists/TableViewDataSource.h>
#include <platform/ui/lists/TableViewDelegate.h>

#include <platform/core/values/Array.h>

namespace ui {
class Button;
class TableView;
class TextField;
} // namespace ui

namespace panelore {

// The Groups page: the database's groups, adding and removing them.
class PANELORE_EXPORT DBCGroupController : public DBCPageController,
                                           public ui::TableViewDataSource,
                                           public ui::TableViewDelegate
{
    CORE_OBJECT(DBCGroupController)
public:
    DBCGroupController();
    ~DBCGroupController() override;
    void initWithConnectionController(DatabaseManager *connectionController);

    [[nodiscard]] QString title() const override { return QStringLiteral("Groups"); }
    void activate() override { fetchGroups(); }

    void fetchGroups();
    // Null when no row is selected.
    [[nodiscard]] QString selectedGroup() const;
    void updateButtonEnabling();
    void addGroup(const core::Id &sender);
    void removeGroup(const core::Id &sender);

    long numberOfRowsInTableView(ui::TableView *tableView) override;
    core::Id tableViewObjectValueForTableColumnRow(ui::TableView *tableView,
                                                   ui::TableColumn *column, long row) override;
    // Does nothing, so an edit from the table would be dropped; the column is set up as not
    // editable.
    void tableViewSetObjectValueForTableColumnRow(ui::TableView *, const core::Id &,
                                                  ui::TableColumn *, long) override
    {
    }
    void tableViewSelectionDidChange(core::Notification *notification) override;

    // Outlets of the interface file.
    ui::Button *addButton = nullptr;
    // The outlets are plain pointers and stay null until initWithConnectionController() loads the
    // interface file.
    ui::Button *removeButton = nullptr;
    ui::TableView *tableView = nullptr;
    ui::TextField *groupNameField = nullptr;

private:
    // One dictionary per group, in table row order, with the name under "groupName". fetchGroups()
    // replaces the array as a whole, so row numbers hold only until the next fetch.
    core::Ref<core::Array> _groups;
};

} // namespace panelore
