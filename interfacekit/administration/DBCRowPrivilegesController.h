#pragma once

#include "DBCPageController.h"

#include <QStringList>

namespace modelry {
class OBModel;
}

namespace ui {
class Browser;
class BrowserCell;
class Matrix;
} // namespace ui

namespace panelore {

// The Privileges page: a browser of the stored model's classes and the users, and three
// columns of switches (owner, group, others; SELECT, UPDATE, DELETE) that show and store
// the default row privileges of every table of the chosen class.
class PANELORE_EXPORT DBCRowPrivilegesController : public DBCPageController
{
    CORE_OBJECT(DBCRowPrivilegesController)
public:
    DBCRowPrivilegesController();
    ~DBCRowPrivilegesController() override;
    void initWithConnectionController(DatabaseManager *connectionController);

    [[nodiscard]] QString title() const override { return QStringLiteral("Privileges"); }
    void activate() override { fetchObjects(); }

    void fetchObjects();
    [[nodiscard]] QString selectedClass() const;
    [[nodiscard]] QString selectedUser() const;
    // The tables of the selected class; empty without one.
    [[nodiscard]] QStringList selectedTables() const;
    void browserClicked();
    void populatePrivileges();
    void matrixClicked(const core::Id &sender);
    void extractPrivileges();
    // The names of the rows switched on, joined by "+"; null when none is.
    [[nodiscard]] static QString privilegesStringFromMatrix(const ui::Matrix *matrix);

    long browserNumberOfRowsInColumn(long column);
    void browserWillDisplayCellAtRowColumn(ui::BrowserCell *cell, long row, long column);

    // Outlets of the interface file.
    ui::Browser *browser = nullptr;
    ui::Matrix *ownerMatrix = nullptr;
    ui::Matrix *groupMatrix = nullptr;
    ui::Matrix *otherMatrix = nullptr;

private:
    void setUpMatrix(ui::Matrix *matrix);
    [[nodiscard]] std::vector<ui::Matrix *> matrices() const;

    QStringList _classes;
    QStringList _users;
    core::Ref<modelry::OBModel> _model;
};

} // namespace panelore
