#include "AssociationFixture.h"

#include <interfacekit/associations/AssociationExtensions.h>
#include <interfacekit/associations/FBComboColumnAssociation.h>
#include <interfacekit/associations/FBSwitchColumnAssociation.h>
#include <interfacekit/associations/FBTableViewAssociation.h>
#include <interfacekit/associations/TableCellManagerProtocol.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/objects/FBObjectID.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/fetching/FBSortOrdering.h>
#include <persistence/observation/FBObserverCenter.h>

#include <platform/ui/app/Event.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/ComboBoxCell.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/testing/Input.h>

#include <platform/dbclient/client/FBNull.h>

#include <platform/core/serialization/Unarchiver.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>

#include <tests/support/Printers.h>
#include <tests/support/Raised.h>

using namespace associationtest;
using panelore::FBTableViewAssociation;

namespace {

// A table of columns of the identifiers (titles the same), 400 by 200, in a window.
struct Table
{
    explicit Table(const QStringList &identifiers)
    {
        table = core::make<ui::TableView>(core::Rect(10, 10, 400, 200));
        for (const QString &identifier : identifiers) {
            auto column = ui::TableColumn::initWithIdentifier(core::str(identifier));
            column->setTitle(identifier);
            table->addTableColumn(column);
        }
        window = windowWith(table, {420, 220});
    }
    ~Table()
    {
        panelore::destroyAssociations(*table);
        window->close();
        endOfEvent();
    }
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    [[nodiscard]] FBTableViewAssociation *association() const
    {
        return dynamic_cast<FBTableViewAssociation *>(table->delegate());
    }
    [[nodiscard]] ui::TableColumn *column(const QString &identifier) const
    {
        return table->tableColumnWithIdentifier(core::str(identifier));
    }
    [[nodiscard]] QList<int> selectedRows() const
    {
        QList<int> rows;
        for (long row : table->selectedRows())
            rows << int(row);
        return rows;
    }
    // A click in the middle of the cell.
    void click(long column, long row, unsigned flags = 0) const
    {
        const core::Rect cell = table->frameOfCellAtColumnRow(column, row);
        ui::testing::click(table.get(), {cell.midX(), cell.midY()}, flags);
    }
    void clickHeader(long column) const
    {
        const core::Rect rect = table->rectOfColumn(column);
        ui::testing::click(table.get(), {rect.midX(), rect.minY() / 2});
    }

    Ref<ui::TableView> table;
    Ref<ui::Window> window;
};

// The rows of names, bound; nothing selected.
Ref<FBDisplayGroup> namedGroup(const People &people, const QStringList &names)
{
    std::vector<Ref<FBObject>> objects;
    for (const QString &name : names)
        objects.push_back(people.person(name));
    return memoryGroup(objects);
}

// Asked before each cell is drawn: the rows' objects, by name.
class CellManager : public panelore::TableCellManagerProtocol
{
public:
    void tableViewWillDisplayCellForTableColumnObject(ui::TableView *, ui::Cell *cell,
                                                      ui::TableColumn *column,
                                                      const Id &object) override
    {
        asked << core::textOf(column->identifier()) + u' ' +
                     core::textOf(object->valueForKey("name"));
        cell->setStringValue(cell->stringValue().toUpper());
    }
    QStringList asked;
};

} // namespace

// A single-selection table shows the first of several selected rows and trims the group's
// selection to it; a table that does not allow an empty selection selects row 0 of an
// empty one. A click selects in the group.
TEST(FBTableViewAssociation, SelectionFollowsTheTable)
{
    People people;
    auto group = namedGroup(people, {"A", "B", "C", "D", "E", "F"});
    ASSERT_TRUE(group->setSelectionIndexes(numbers({2, 5})));
    Table t({"name"});
    panelore::bindToDisplayGroupEditable(*t.table, group, false);
    endOfEvent();
    EXPECT_EQ(t.selectedRows(), QList<int>({2}));
    EXPECT_EQ(intsOf(group->selectionIndexes()), QList<int>({2}));
    EXPECT_FALSE(t.column("name")->isEditable());

    t.click(0, 4);
    EXPECT_EQ(intsOf(group->selectionIndexes()), QList<int>({4}));
    endOfEvent();
    EXPECT_EQ(t.selectedRows(), QList<int>({4}));

    auto empty = namedGroup(people, {"X", "Y"});
    Table strict({"name"});
    strict.table->setAllowsEmptySelection(false);
    panelore::bindToDisplayGroupEditable(*strict.table, empty, true);
    endOfEvent();
    EXPECT_EQ(intsOf(empty->selectionIndexes()), QList<int>({0}));
    EXPECT_EQ(strict.selectedRows(), QList<int>({0}));

    group->clearSelection();
    endOfEvent();
    EXPECT_EQ(t.selectedRows(), QList<int>());
}

// Cells show the value of the column's key (the null marker as the empty text, a column
// without identifier nothing); a row outside the group fails the assertion. A mask-4 burst
// reloads the rows and keeps the table's selection.
TEST(FBTableViewAssociation, CellsAndReloads)
{
    const Id null = dbclient::FBNull::null();
    auto rows = core::MutableArray::with();
    for (const Id &value : {Id(core::str("one")), null})
        rows->addObject(core::MutableDictionary::with({{"name", value}}));
    auto group = core::make<FBDisplayGroup>();
    group->setAutoSelect(false);
    group->setObjectArray(rows);
    Table t({"name", ""});
    panelore::bindToDisplayGroupEditable(*t.table, group, true);
    endOfEvent();
    FBTableViewAssociation *association = t.association();
    ASSERT_TRUE(association);
    ui::TableColumn *name = t.column("name");
    ui::TableColumn *none = t.table->tableColumnWithIdentifier(core::str(""));
    EXPECT_EQ(
        core::textOf(association->tableViewObjectValueForTableColumnRow(t.table.get(), name, 0)),
        "one");
    EXPECT_EQ(
        core::textOf(association->tableViewObjectValueForTableColumnRow(t.table.get(), name, 1)),
        "");
    EXPECT_EQ(association->tableViewObjectValueForTableColumnRow(t.table.get(), none, 0), nullptr);
    EXPECT_EQ(raised([&] {
                  (void)association->tableViewObjectValueForTableColumnRow(t.table.get(), name, 2);
              }),
              "NSInternalInconsistencyException: Invalid parameter not satisfying: rowIndex >= 0 "
              "&& rowIndex < [displayGroup numberOfDisplayedObjects]");

    t.click(0, 1);
    ASSERT_EQ(intsOf(group->selectionIndexes()), QList<int>({1}));
    group->allObjects()->addObject(core::MutableDictionary::with({{"name", core::str("three")}}));
    group->displayedObjects()->addObject(group->allObjects()->lastObject());
    // A selection the table does not hear of, then a change of the list alone.
    FBObserverCenter::temporarilyDisableObserversForObject(core::Array::with({Id(association)}),
                                                           group.get());
    ASSERT_TRUE(group->selectObjectAtIndex(0));
    FBObserverCenter::notifyObserversObjectWillChangeMask(group, DisplayGroupObjectArrayChange);
    FBObserverCenter::notifyObserversObjectDidChangeMask(group, DisplayGroupObjectArrayChange);
    endOfEvent();
    EXPECT_EQ(t.table->numberOfRows(), 3);
    EXPECT_EQ(t.selectedRows(), QList<int>({1}));
}

// A cell being edited when another object changes (mask 2) is open again after the reload,
// its row still selected. The one-shot request opens the first cell of the next single
// selected row once. Two clicks on one header sort ascending both times. The cell manager
// is asked before each cell is drawn, with the row's object.
TEST(FBTableViewAssociation, EditingSortingAndCellManager)
{
    People people;
    auto group = namedGroup(people, {"Cy", "Ada", "Bob"});
    group->setObserveObjects(true);
    group->setObjectArray(core::Array::with(group->allObjects()->items()));
    Table t({"name", "title"});
    panelore::bindToDisplayGroupEditable(*t.table, group, true);
    endOfEvent();
    FBTableViewAssociation *association = t.association();
    ASSERT_TRUE(association);

    t.click(0, 1);
    t.table->editColumnRowWithEventSelect(1, 1, nullptr, true);
    ASSERT_EQ(t.table->editedRow(), 1);
    core::cast<FBObject>(group->displayedObjectAtIndex(2))
        ->takeValueForKey(core::str("Dr."), "title"); // another row changes
    endOfEvent();
    EXPECT_EQ(t.table->editedRow(), 1);
    EXPECT_EQ(t.table->editedColumn(), 1);
    EXPECT_EQ(t.selectedRows(), QList<int>({1}));
    ui::testing::typeText(t.window.get(), "Prof.");
    ui::testing::typeKey(t.window.get(), Qt::Key_Return);
    EXPECT_EQ(core::textOf(group->displayedObjectAtIndex(1)->valueForKey("title")), "Prof.");

    association->enterCellWhenChangingSelection();
    group->insertObject(people.person("Dee"));
    endOfEvent();
    EXPECT_EQ(t.table->editedRow(), 3);
    EXPECT_EQ(t.table->editedColumn(), 0);
    ui::testing::typeKey(t.window.get(), Qt::Key_Escape);
    t.click(0, 0);
    endOfEvent();
    EXPECT_EQ(t.table->editedRow(), -1);

    for (int i = 0; i < 2; ++i) {
        t.clickHeader(0);
        endOfEvent();
        ASSERT_EQ(group->sortOrderings()->count(), 1);
        auto ordering = core::cast<FBSortOrdering>(group->sortOrderings()->firstObject());
        EXPECT_EQ(ordering->key(), "name");
        EXPECT_TRUE(ordering->ascending());
        EXPECT_EQ(textsOf(group->displayedObjects(), "name"),
                  QStringList({"Ada", "Bob", "Cy", "Dee"}));
    }

    CellManager manager;
    association->setTableCellManager(&manager);
    ui::testing::snapshot(t.window.get(), "panelore_bindings_table");
    EXPECT_TRUE(manager.asked.contains("name Ada"));
    EXPECT_TRUE(manager.asked.contains("title Dee"));
    association->setTableCellManager(nullptr);
}

// The combo column offers the names of the items group and sets the row's relationship to
// the chosen object; a text not in its list writes nothing. A switch column writes only
// while it is editable.
TEST(FBTableViewAssociation, ComboAndSwitchColumns)
{
    People people;
    auto teams = memoryGroup({people.red, people.blue});
    auto persons = memoryGroup({people.ada, people.cy});
    Table t({"name", "team.name", "active"});
    t.column("team.name")->setDataCell(core::make<ui::ComboBoxCell>());
    auto switchCell = core::make<ui::ButtonCell>();
    switchCell->setButtonType(ui::ButtonType::Switch);
    t.column("active")->setDataCell(switchCell);
    panelore::bindToDisplayGroupEditable(*t.table, persons, true);
    auto combo = core::make<panelore::FBComboColumnAssociation>(t.column("team.name"));
    combo->bindAspectDisplayGroupKey("value", persons, "team.name");
    combo->bindAspectDisplayGroupKey("items", teams, "name");
    combo->establishConnection();
    combo->subjectChanged();
    auto active = core::make<panelore::FBSwitchColumnAssociation>(t.column("active"));
    active->bindAspectDisplayGroupKey("value", persons, "active");
    active->establishConnection();
    endOfEvent();
    EXPECT_EQ(combo->comboBoxCell()->numberOfItems(), 2);
    EXPECT_EQ(core::textOf(combo->comboBoxCell()->itemObjectValueAtIndex(1)), "Blue");

    t.table->editColumnRowWithEventSelect(1, 1, nullptr, true);
    ui::testing::typeText(t.window.get(), "Blue");
    ui::testing::typeKey(t.window.get(), Qt::Key_Return);
    EXPECT_EQ(people.cy->valueForKey("team"), people.blue);
    t.table->editColumnRowWithEventSelect(1, 0, nullptr, true);
    ui::testing::typeText(t.window.get(), "Green");
    ui::testing::typeKey(t.window.get(), Qt::Key_Return);
    EXPECT_EQ(people.ada->valueForKey("team"), people.red);
    endOfEvent();
    EXPECT_EQ(core::textOf(t.association()->tableViewObjectValueForTableColumnRow(
                  t.table.get(), t.column("team.name"), 1)),
              "Blue");

    t.click(2, 0);
    EXPECT_EQ(core::textOf(people.ada->valueForKey("active")), "1");
    t.column("active")->setEditable(false);
    t.association()->tableViewSetObjectValueForTableColumnRow(t.table.get(), core::num(0),
                                                              t.column("active"), 0);
    EXPECT_EQ(core::textOf(people.ada->valueForKey("active")), "1");
    ui::testing::snapshot(t.window.get(), "panelore_bindings_columns");
}

// Without an editing context and with editing-context deletion off, deleting removes the
// rows from the group only; the association's types for a drag are the object IDs';
// destroyAssociations detaches the table and releases the associations at the end of the
// event.
TEST(FBTableViewAssociation, DeletionWithoutContextAndDestroy)
{
    People people;
    auto group = namedGroup(people, {"A", "B", "C"});
    Table t({"name"});
    t.table->setAllowsMultipleSelection(true);
    panelore::bindToDisplayGroupEditable(*t.table, group, false);
    endOfEvent();
    FBTableViewAssociation *association = t.association();
    ASSERT_TRUE(association);
    EXPECT_EQ(association->pboardTypes(), QStringList{"FBObjectIDPboardType"});
    ASSERT_TRUE(group->setSelectionIndexes(numbers({0, 2})));
    endOfEvent();
    EXPECT_TRUE(association->isDeleteEnabled());
    association->delete_(nullptr);
    EXPECT_EQ(textsOf(group->displayedObjects(), "name"), QStringList{"B"});
    endOfEvent();
    EXPECT_EQ(t.table->numberOfRows(), 1);

    const Ref<FBTableViewAssociation> held(association);
    panelore::destroyAssociations(*t.table);
    EXPECT_EQ(t.table->delegate(), nullptr);
    EXPECT_EQ(t.table->dataSource(), nullptr);
    EXPECT_FALSE(held->isConnected());
    EXPECT_EQ(FBObserverCenter::observersForObject(group.get()), nullptr);
}

// With an editing context, a row that the user may not delete (another user's row whose
// privileges withhold DELETE from everybody) is refused with Keelstone's message 1 and
// nothing is deleted; the user's own row is deleted.
TEST(FBTableViewAssociation, DeletionUnderRowPrivileges)
{
    LivePersons live({"(1,'Ada',36,1,5,1)", "(2,'Bob',41,2,0,2)"});
    ASSERT_EQ(live.failure, "");
    ASSERT_EQ(contexttest::runAsSystem({"CREATE USER \"EDITOR\";"}), "");
    auto context = live.context();
    ASSERT_TRUE(*context);
    {
        auto group = LivePersons::persons(*context);
        auto bob = core::cast<FBObject>(group->displayedObjectAtIndex(1));
        bob->setRLPOwner("EDITOR");
        bob->setRLPPrivileges(0x7 | 0x40 | 0x80); // everybody: SELECT and UPDATE
        (*context)->commit();
    }
    auto group = LivePersons::persons(*context);
    Table t({"name"});
    panelore::bindToDisplayGroupEditable(*t.table, group, false);
    endOfEvent();
    contexttest::Shown shown;
    ASSERT_TRUE(group->selectObjectAtIndex(1));
    EXPECT_FALSE(t.association()->isDeleteEnabled());
    t.association()->delete_(nullptr);
    EXPECT_EQ(shown.texts, QStringList{FBErrorManager::messageForErrorCodeProject(1, "Keelstone")});
    EXPECT_EQ(textsOf(group->displayedObjects(), "name"), QStringList({"Ada", "Bob"}));

    shown.texts.clear();
    ASSERT_TRUE(group->selectObjectAtIndex(0));
    t.association()->delete_(nullptr);
    EXPECT_EQ(shown.texts, QStringList());
    EXPECT_EQ(textsOf(group->displayedObjects(), "name"), QStringList({"Bob"}));
    (*context)->saveChanges();
    EXPECT_EQ(contexttest::column("SELECT \"NAME\" FROM \"PERSON\" ORDER BY \"PK\""),
              QStringList{"Bob"});
}

// A group without an editing context holding stored objects: with editing-context deletion
// on, the rows are deleted from the objects' context as well.
TEST(FBTableViewAssociation, EditingContextDeletion)
{
    LivePersons live({"(1,'Ada',36,1,5,1)", "(2,'Bob',41,2,0,2)", "(3,'Cy',20,0,0,NULL)"});
    ASSERT_EQ(live.failure, "");
    auto context = live.context();
    ASSERT_TRUE(*context);
    auto fetched = LivePersons::persons(*context);
    std::vector<Ref<FBObject>> held;
    for (const Id &o : fetched->displayedObjects()->items())
        held.push_back(core::cast<FBObject>(o));
    auto group = memoryGroup(held);
    Table t({"name"});
    t.table->setAllowsMultipleSelection(true);
    panelore::bindToDisplayGroupEditable(*t.table, group, false);
    t.association()->setEditingContextEditable(true);
    endOfEvent();
    ASSERT_TRUE(group->setSelectionIndexes(numbers({0, 2})));
    t.association()->delete_(nullptr);
    EXPECT_EQ(textsOf(group->displayedObjects(), "name"), QStringList{"Bob"});
    (*context)->saveChanges();
    EXPECT_EQ(contexttest::column("SELECT \"NAME\" FROM \"PERSON\" ORDER BY \"PK\""),
              QStringList{"Bob"});
}

// With three rows selected, the drag data are the archived object IDs in selection order,
// which a second context turns into the same rows.
TEST(FBTableViewAssociation, DraggedObjectIDs)
{
    LivePersons live(
        {"(1,'Ada',36,1,5,1)", "(2,'Bob',41,2,0,2)", "(3,'Cy',20,0,0,NULL)", "(4,'Dee',30,0,0,1)"});
    ASSERT_EQ(live.failure, "");
    auto context = live.context();
    ASSERT_TRUE(*context);
    auto group = LivePersons::persons(*context);
    Table t({"name"});
    t.table->setAllowsMultipleSelection(true);
    panelore::bindToDisplayGroupEditable(*t.table, group, false);
    endOfEvent();
    ASSERT_TRUE(group->setSelectionIndexes(numbers({3, 0, 2})));
    auto board = ui::Pasteboard::pasteboardWithName("PaneloreAssociationDrag");
    board->declareTypesOwner({panelore::FBObjectIDPboardType}, nullptr);
    t.association()->pasteboardProvideDataForType(board.get(), "NSStringPboardType");
    EXPECT_EQ(board->dataForType(panelore::FBObjectIDPboardType), nullptr);
    t.association()->pasteboardProvideDataForType(board.get(), panelore::FBObjectIDPboardType);
    const Ref<core::Data> data = board->dataForType(panelore::FBObjectIDPboardType);
    ASSERT_TRUE(data);
    auto ids = core::cast<core::Array>(core::Unarchiver::unarchiveObjectWithData(data->bytes()));
    ASSERT_TRUE(ids);
    ASSERT_EQ(ids->count(), 3);
    QStringList keys;
    for (const Id &id : ids->items()) {
        auto objectID = core::cast<FBObjectID>(id);
        ASSERT_TRUE(objectID);
        EXPECT_EQ(objectID->entityName(), "Person");
        keys << QString::number(objectID->primaryKey1());
    }
    EXPECT_EQ(keys, QStringList({"4", "1", "3"}));
    auto second = live.context();
    ASSERT_TRUE(*second);
    EXPECT_EQ(textsOf((*second)->objectsForObjectIDs(ids), "name"),
              QStringList({"Dee", "Ada", "Cy"}));
}
