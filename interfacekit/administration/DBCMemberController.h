/*
 * Declares the page that shows groups with their members and changes memberships. It feeds two
 * views: a browser, through methods called by selector, and the table of users in the add panel,
 * through the data source interface.
 */
#pragma once

#include "DBCPageController.h"

#include <platform/ui/lists/TableViewDataSource.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

namespace ui {
class Browser;
class BrowserCell;
class Button;
class Panel;
class TableView;
} // namespace ui

namespace panelore {

// The Members page: a browser of the groups and their members; members are added through
// a panel that lists the users, and removed.
class PANELORE_EXPORT DBCMemberController : public DBCPageController, public ui::TableViewDataSource
{
    CORE_OBJECT(DBCMemberController)
public:
    DBCMemberController();
    ~DBCMemberController() override;
    void initWithConnectionController(DatabaseManager *connectionController);

    [[nodiscard]] QString title() const override { return QStringLiteral("Members"); }
    void activate() override { fetchObjects(); }

    // Reads users, groups and memberships again and then refreshes both views; every change to a
    // membership ends here.
    void fetchObjects();
    // The browser reloaded with its path kept.
    void refresh();
    [[nodiscard]] QString selectedGroup() const;
    [[nodiscard]] QString selectedGroupUser() const;
    // The names selected in the add panel's table, not in the browser; empty when nothing is
    // selected.
    [[nodiscard]] QStringList selectedUsers() const;
    void updateButtonEnabling();
    void addMember(const core::Id &sender);
    void removeMember(const core::Id &sender);
    void stopModal(const core::Id &sender);
    void abortModal(const core::Id &sender);
    void browserClicked();

    long browserNumberOfRowsInColumn(long column);
    void browserWillDisplayCellAtRowColumn(ui::BrowserCell *cell, long row, long column);

    long numberOfRowsInTableView(ui::TableView *tableView) override;
    core::Id tableViewObjectValueForTableColumnRow(ui::TableView *tableView,
                                                   ui::TableColumn *column, long row) override;

    // Outlets of the interface file.
    core::Ref<ui::Panel> panel;
    // These pointers stay null until the interface file is loaded, and the methods test them
    // before use.
    ui::Button *addButton = nullptr;
    ui::Button *removeButton = nullptr;
    ui::TableView *tableView = nullptr;
    ui::Browser *browser = nullptr;

private:
    [[nodiscard]] core::Ref<core::Array> membersOf(const QString &group) const;

    core::Ref<core::Array> _users;
    core::Ref<core::Array> _groups;
    // Maps a group's name to the array of its member records. Rebuilt together with _users and
    // _groups, so the three belong to the same fetch.
    core::Ref<core::MutableDictionary> _groupUserDic;
};

} // namespace panelore
