/*
 * Declares a page that serves as data source and delegate of its own table. fetchObjects fills the
 * two arrays, the table takes its rows from _users, and the selected row decides what the pop-up
 * shows and which buttons work. initWithConnectionController has to run first, because the session
 * and the outlets come from it.
 */
#pragma once

#include "DBCPageController.h"

#include <platform/ui/lists/TableViewDataSource.h>
#include <platform/ui/lists/TableViewDelegate.h>

#include <platform/core/values/Array.h>

namespace ui {
class Button;
class Panel;
class PopUpButton;
class TableView;
class TextField;
} // namespace ui

namespace panelore {

// The Users page: the database's users with a mark for those with a password, adding and
// removing users, a user's password (typed twice into secure fields, never kept) and
// default group.
class PANELORE_EXPORT DBCUserController : public DBCPageController,
                                          public ui::TableViewDataSource,
                                          public ui::TableViewDelegate
{
    CORE_OBJECT(DBCUserController)
public:
    DBCUserController();
    ~DBCUserController() override;
    void initWithConnectionController(DatabaseManager *connectionController);

    [[nodiscard]] QString title() const override { return QStringLiteral("Users"); }
    void activate() override { fetchObjects(); }

    void fetchObjects();
    [[nodiscard]] QString selectedUser() const;
    // Has to run after each change of the list or the selection, since the enabled states are
    // computed only here.
    void updateButtonEnabling();
    void addUser(const core::Id &sender);
    void removeUser(const core::Id &sender);
    void setPassword(const core::Id &sender);
    void setDefaultGroup(const core::Id &sender);
    void stopModal(const core::Id &sender);
    void abortModal(const core::Id &sender);

    long numberOfRowsInTableView(ui::TableView *tableView) override;
    core::Id tableViewObjectValueForTableColumnRow(ui::TableView *tableView,
                                                   ui::TableColumn *column, long row) override;
    // Does nothing: the columns are not editable, and users change only through the page's buttons
    // and pop-up.
    void tableViewSetObjectValueForTableColumnRow(ui::TableView *, const core::Id &,
                                                  ui::TableColumn *, long) override
    {
    }
    void tableViewSelectionDidChange(core::Notification *notification) override;

    // Outlets of the interface file.
    ui::Button *addButton = nullptr;
    ui::Button *removeButton = nullptr;
    ui::Button *passwordButton = nullptr;
    ui::TableView *tableView = nullptr;
    ui::PopUpButton *popUp = nullptr;
    ui::TextField *userNameField = nullptr;
    // The one outlet held by reference, as the panel is not part of the page's window.
    core::Ref<ui::Panel> setPasswordPanel;
    ui::TextField *pdCurrentUserField = nullptr;
    ui::TextField *pdTargetUserField = nullptr;
    ui::TextField *pdNewPasswordField = nullptr;
    ui::TextField *pdVerifyPasswordField = nullptr;
    ui::View *pdPasswordLabels = nullptr;

private:
    // Null for a row outside the list.
    [[nodiscard]] core::Ref<core::Dictionary> userAt(long row) const;

    // Row n of the table is entry n of this array, so a new array needs a reload of the table.
    core::Ref<core::Array> _users;
    core::Ref<core::Array> _groups;
};

} // namespace panelore
