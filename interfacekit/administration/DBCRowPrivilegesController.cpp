/*
 * Turns default row privileges into switches and back, through a browser of classes and users and
 * three matrices. Activation runs fetchObjects, which fills the name lists that the browser's
 * delegate methods hand out. A click in the browser leads to populatePrivileges, which spreads a
 * stored bit mask over the switches; a click on a switch leads to extractPrivileges, which writes
 * clauses for the tables of the class. Both directions rely on the order that matrices() gives and
 * on the row order of rowPrivilegeNames.
 */
#include "DBCRowPrivilegesController.h"

#include "DatabaseManager.h"

#include <interfacekit/meta/FBMetaController.h>

#include <objectmodel/converter/OBModelConverter.h>
#include <objectmodel/model/OBClass.h>
#include <objectmodel/model/OBModel.h>

#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>

#include "ui_DBCRowPrivileges.h"

#include <platform/ui/app/NibLoading.h>
#include <platform/ui/controls/Browser.h>
#include <platform/ui/controls/BrowserCell.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/Matrix.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>

namespace panelore {

CORE_DEFINE_CLASS(DBCRowPrivilegesController, DBCPageController, "DBCRowPrivilegesController")
{
    PAGE_OUTLET(DBCRowPrivilegesController, "setBrowser:", browser, ui::Browser);
    PAGE_OUTLET(DBCRowPrivilegesController, "setOwnerMatrix:", ownerMatrix, ui::Matrix);
    PAGE_OUTLET(DBCRowPrivilegesController, "setGroupMatrix:", groupMatrix, ui::Matrix);
    PAGE_OUTLET(DBCRowPrivilegesController, "setOtherMatrix:", otherMatrix, ui::Matrix);
    c.method("fetchObjects", &DBCRowPrivilegesController::fetchObjects);
    c.method("browserClicked", &DBCRowPrivilegesController::browserClicked);
    c.method("populatePrivileges", &DBCRowPrivilegesController::populatePrivileges);
    c.method("matrixClicked:", &DBCRowPrivilegesController::matrixClicked);
    c.method("extractPrivileges", &DBCRowPrivilegesController::extractPrivileges);
    c.method("browser:numberOfRowsInColumn:",
             [](DBCRowPrivilegesController &o, const core::Id &, long long column) {
                 return (long long)o.browserNumberOfRowsInColumn(long(column));
             });
    c.method("browser:willDisplayCell:atRow:column:",
             [](DBCRowPrivilegesController &o, const core::Id &, const core::Id &cell,
                long long row, long long column) {
                 o.browserWillDisplayCellAtRowColumn(dynamic_cast<ui::BrowserCell *>(cell.get()),
                                                     long(row), long(column));
             });
    // No column counts as valid, since fetchObjects replaces the lists behind both of them.
    c.method("browser:isColumnValid:",
             [](DBCRowPrivilegesController &, const core::Id &, long long) { return false; });
}

namespace {

// The first name must stay the one that initWithConnectionController loads.
const ui::NibRegistrar privilegesPageFile("DBCRowPrivileges", "DBCRowPrivilegesController",
                                          &ui::designerWidgets<Ui::DBCRowPrivileges>);

// The privilege of each switch row, in row order.
const QStringList rowPrivilegeNames = {QStringLiteral("SELECT"), QStringLiteral("UPDATE"),
                                       QStringLiteral("DELETE")};

// Every bit set: what a class and user without stored defaults show.
constexpr long AllRowPrivileges = 65535;

} // namespace

DBCRowPrivilegesController::DBCRowPrivilegesController() : _model(core::make<modelry::OBModel>()) {}

// The browser may outlive the page, so it must not keep it as delegate. A delegate that someone
// else has set since is left alone.
DBCRowPrivilegesController::~DBCRowPrivilegesController()
{
    if (browser && browser->delegate() == this)
        browser->setDelegate(nullptr);
}

// Loading the interface file sets the outlets, so everything that touches the browser or the
// matrices has to come after it.
void DBCRowPrivilegesController::initWithConnectionController(DatabaseManager *connectionController)
{
    _connectionController = connectionController;
    ui::loadNibNamed(QStringLiteral("DBCRowPrivileges"), this);
    if (browser) {
        browser->setDelegate(this);
        browser->setTarget(this);
        browser->setAction(core::Selector("browserClicked"));
        // Column 0 lists the classes, column 1 the users.
        browser->setMaxVisibleColumns(2);
    }
    for (ui::Matrix *matrix : matrices())
        setUpMatrix(matrix);
}

// The position in this list carries meaning: it selects the bits in populatePrivileges and the
// clause word in extractPrivileges. An outlet that is not connected stays in the list as null, so
// the later ones do not shift.
std::vector<ui::Matrix *> DBCRowPrivilegesController::matrices() const
{
    return {ownerMatrix, groupMatrix, otherMatrix};
}

void DBCRowPrivilegesController::setUpMatrix(ui::Matrix *matrix)
{
    if (!matrix)
        return;
    // The prototype is set before the rows are made, so that the three new cells are switches.
    auto prototype = core::make<ui::ButtonCell>();
    prototype->setButtonType(ui::ButtonType::Switch);
    matrix->setPrototype(prototype);
    matrix->setMode(ui::MatrixMode::Track);
    matrix->renewRowsColumns(3, 1);
    for (long row = 0; row < 3; ++row)
        matrix->cellAtRowColumn(row, 0)->setTitle(rowPrivilegeNames[int(row)]);
    matrix->sizeToCells();
    matrix->setTarget(this);
    matrix->setAction(core::Selector("matrixClicked:"));
}

void DBCRowPrivilegesController::fetchObjects()
{
    FBMetaController *m = meta();
    if (!m)
        return;
    // Without a stored property list, _model keeps what it held before.
    if (const core::Ref<core::Array> list = m->obmodelPropertyList())
        _model->setPropertyList(list);
    _classes = _model->classNames();
    _users.clear();
    const core::Ref<core::Array> users = m->users();
    for (const core::Id &user : *users)
        _users << core::textOf(
            core::cast<core::Dictionary>(user)->objectForKey(QStringLiteral("username")));
    if (browser) {
        // The path is kept across the reload, so that the chosen class and user are selected again
        // before populatePrivileges reads them.
        const QString path = browser->path();
        browser->loadColumnZero();
        browser->setPath(path);
    }
    populatePrivileges();
}

// Row -1 stands for no browser or no selection and gives a null string, which selectedTables
// treats as no class.
QString DBCRowPrivilegesController::selectedClass() const
{
    const long row = browser ? browser->selectedRowInColumn(0) : -1;
    const ui::BrowserCell *cell = row >= 0 ? browser->loadedCellAtRowColumn(row, 0) : nullptr;
    return cell ? cell->stringValue() : QString();
}

// Works like selectedClass, but on column 1. Null means that a class may be chosen without a user.
QString DBCRowPrivilegesController::selectedUser() const
{
    const long row = browser ? browser->selectedRowInColumn(1) : -1;
    const ui::BrowserCell *cell = row >= 0 ? browser->loadedCellAtRowColumn(row, 1) : nullptr;
    return cell ? cell->stringValue() : QString();
}

// Looks the class up in the model fetched last, converts it to a persistence model and collects
// the external names of its table entities.
QStringList DBCRowPrivilegesController::selectedTables() const
{
    const QString name = selectedClass();
    const core::Ref<modelry::OBClass> obClass = name.isEmpty() ? nullptr : _model->classNamed(name);
    if (!obClass)
        return {};
    QStringList tables;
    // A class that cannot be converted is logged and gives no tables, so showing and storing
    // privileges then do nothing.
    try {
        const core::Ref<keelstone::FBModel> converted =
            modelry::OBModelConverter::fbmodelForOBClass(*obClass);
        if (converted)
            for (const auto &entity : converted->tableEntities())
                tables << entity->externalName();
    } catch (const core::Exception &e) {
        core::Log::warning(e.description());
    }
    return tables;
}

void DBCRowPrivilegesController::browserClicked()
{
    populatePrivileges();
}

// Bit m * 3 + row belongs to matrix m and its switch row. A mask of 11 has bits 0, 1 and 3 set:
// SELECT and UPDATE for the owner, SELECT for the group. Without tables the switches keep their
// former state.
void DBCRowPrivilegesController::populatePrivileges()
{
    const QStringList tables = selectedTables();
    if (tables.isEmpty() || !meta())
        return;
    const QString user = selectedUser();
    // The last table speaks for the whole class here, while extractPrivileges writes to all of its
    // tables.
    const core::Id stored =
        meta()->defaultPrivilegesForUserTableName(user.isEmpty() ? QString() : user, tables.last());
    const auto number = core::cast<core::Number>(stored);
    const long mask = number ? long(number->longLongValue()) : AllRowPrivileges;
    // A system session may change any entry, others just that of their own user. The browser's
    // name is put in upper case for the comparison, so "anna" matches a current user "ANNA". With
    // no user chosen, only a system session can edit.
    const bool enabled =
        isSystemSession() || (!user.isEmpty() && user.toUpper() == meta()->currentUser());
    const std::vector<ui::Matrix *> all = matrices();
    for (size_t m = 0; m < all.size(); ++m) {
        if (!all[m])
            continue;
        all[m]->setEnabled(enabled);
        for (long row = 0; row < 3; ++row)
            all[m]->cellAtRowColumn(row, 0)->setState((mask >> (long(m) * 3 + row)) & 1 ? 1 : 0);
    }
}

// Each click on a switch stores the whole set at once; there is no separate step to save.
void DBCRowPrivilegesController::matrixClicked(const core::Id &)
{
    extractPrivileges();
}

QString DBCRowPrivilegesController::privilegesStringFromMatrix(const ui::Matrix *matrix)
{
    if (!matrix)
        return {};
    QStringList on;
    // The upper bound keeps the index within the three privilege names, and within the matrix if
    // it has fewer rows.
    for (long row = 0; row < std::min(3L, matrix->numberOfRows()); ++row)
        if (matrix->cellAtRowColumn(row, 0)->state() != 0)
            on << rowPrivilegeNames[int(row)];
    return on.isEmpty() ? QString() : on.join(QLatin1Char('+'));
}

// Builds one clause for each matrix with a switch on. SELECT and UPDATE for the owner and SELECT
// for others give "USER=SELECT+UPDATE, *=SELECT"; the group has no clause. With all switches off
// the text is empty and is still passed on, for every table of the class.
void DBCRowPrivilegesController::extractPrivileges()
{
    const QStringList tables = selectedTables();
    if (tables.isEmpty() || !meta())
        return;
    // Only the fixed words go into the text.
    const QString formats[] = {QStringLiteral("USER=%1"), QStringLiteral("GROUP=%1"),
                               QStringLiteral("*=%1")};
    const std::vector<ui::Matrix *> all = matrices();
    QStringList clauses;
    for (size_t m = 0; m < all.size(); ++m) {
        const QString names = privilegesStringFromMatrix(all[m]);
        if (!names.isNull())
            clauses << formats[m].arg(names);
    }
    const QString user = selectedUser();
    meta()->setDefaultPrivilegesUserTables(clauses.join(QStringLiteral(", ")),
                                           user.isEmpty() ? QString() : user, tables);
}

// The users are the same whichever class is chosen, so the column number alone decides.
long DBCRowPrivilegesController::browserNumberOfRowsInColumn(long column)
{
    return long(column == 0 ? _classes.size() : _users.size());
}

void DBCRowPrivilegesController::browserWillDisplayCellAtRowColumn(ui::BrowserCell *cell, long row,
                                                                   long column)
{
    if (!cell)
        return;
    // value() gives an empty string for a row beyond the list instead of failing.
    cell->setStringValue(column == 0 ? _classes.value(int(row)) : _users.value(int(row)));
    // A class is a branch, which opens the column of users; a user ends the path.
    cell->setLeaf(column != 0);
}

} // namespace panelore
