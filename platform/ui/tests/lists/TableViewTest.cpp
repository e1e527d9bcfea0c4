#include <platform/ui/app/Event.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/lists/TableViewDataSource.h>
#include <platform/ui/lists/TableViewDelegate.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/pasteboard/PasteboardOwner.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

#include <algorithm>
#include <set>

using namespace ui;
using namespace ui::testing;

namespace {

// Rows of names, with a switch per row; records what the table asks and writes.
class Rows : public TableViewDataSource, public TableViewDelegate
{
public:
    QStringList names;
    std::vector<bool> flags;
    long highestAsked = -1;
    int asked = 0;
    QStringList written;
    QStringList events;

    long numberOfRowsInTableView(TableView *) override { return names.size(); }
    core::Id tableViewObjectValueForTableColumnRow(TableView *, TableColumn *column,
                                                   long row) override
    {
        ++asked;
        highestAsked = std::max(highestAsked, row);
        if (core::describe(column->identifier()) == "flag")
            return core::Number::withBool(flags.at(size_t(row)));
        return core::String::with(names.at(row));
    }
    void tableViewSetObjectValueForTableColumnRow(TableView *, const core::Id &object,
                                                  TableColumn *column, long row) override
    {
        written << QStringLiteral("%1 %2 = %3")
                       .arg(core::describe(column->identifier()))
                       .arg(row)
                       .arg(core::describe(object));
    }
    void tableViewSelectionDidChange(core::Notification *note) override
    {
        events << QStringLiteral("changed ") + note->name();
    }
    void tableViewMouseDownInHeaderOfTableColumn(TableView *, TableColumn *column) override
    {
        events << QStringLiteral("header ") + core::describe(column->identifier());
    }
};

// 100,000 numbered rows; rows the delegate refuses to select are listed.
class ManyRows : public TableViewDataSource, public TableViewDelegate
{
public:
    std::set<long> refused;
    long numberOfRowsInTableView(TableView *) override { return 100'000; }
    core::Id tableViewObjectValueForTableColumnRow(TableView *, TableColumn *, long row) override
    {
        return core::String::with(QStringLiteral("row %1").arg(row));
    }
    bool tableViewShouldSelectRow(TableView *, long row) override { return !refused.count(row); }
};

int doubleActions = 0;

class Opener : public core::Object
{
    CORE_OBJECT(Opener)
};

// A subclass that replaces the mouse handling and falls back to the platform's.
class CountingTable : public TableView
{
    CORE_OBJECT(CountingTable)
public:
    using TableView::TableView;
    int presses = 0;
    void mouseDown(const core::Ref<Event> &event) override
    {
        ++presses;
        TableView::mouseDown(event);
    }
};

// A table that drags its rows as object IDs, provided when the pasteboard is read.
class DraggingTable : public TableView, public PasteboardOwner
{
    CORE_OBJECT(DraggingTable)
public:
    using TableView::TableView;
    int provided = 0;
    void pasteboardProvideDataForType(Pasteboard *sender, const QString &type) override
    {
        ++provided;
        QStringList rows;
        for (long row : selectedRows())
            rows << QString::number(row);
        sender->setStringForType(rows.join(','), type);
    }

protected:
    bool dragRowsWithEvent(const std::vector<long> &, const core::Ref<Event> &event) override
    {
        auto board = Pasteboard::pasteboardWithName(DragPboard);
        board->declareTypesOwner({QStringLiteral("FBObjectIDPboardType")}, this);
        dragImageAtOffsetEventPasteboardSourceSlideBack(nullptr, {0, 0}, {0, 0}, event, board, this,
                                                        true);
        return true;
    }
};

} // namespace

CORE_DEFINE_CLASS(Opener, core::Object, "TableTestOpener")
{
    c.method("open:", [](Opener &, const core::Id &) { ++doubleActions; });
}
CORE_DEFINE_CLASS(CountingTable, TableView, "TableTestCountingTable") {}
CORE_DEFINE_CLASS(DraggingTable, TableView, "TableTestDraggingTable") {}

class Tables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 40; ++i) {
            rows.names << QStringLiteral("row %1").arg(i);
            rows.flags.push_back(i % 2 == 0);
        }
        window->makeKeyAndOrderFront(nullptr);
    }
    void TearDown() override { window->orderOut(nullptr); }

    template <class T = TableView> core::Ref<T> makeTable(bool withFlags = false)
    {
        auto table = core::make<T>(core::Rect(0, 0, 300, 200));
        auto name = TableColumn::initWithIdentifier(core::String::with("name"));
        name->setTitle(QStringLiteral("Name"));
        name->setWidth(180);
        table->addTableColumn(name);
        if (withFlags) {
            auto flag = TableColumn::initWithIdentifier(core::String::with("flag"));
            auto cell = core::make<ButtonCell>();
            cell->setButtonType(ButtonType::Switch);
            flag->setDataCell(cell);
            flag->setWidth(60);
            table->addTableColumn(flag);
        }
        window->contentView()->addSubview(table);
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        return table;
    }
    // The middle of a cell, in the table's coordinates.
    static core::Point cellPoint(TableView *table, long column, long row)
    {
        const core::Rect r = table->frameOfCellAtColumnRow(column, row);
        return {r.midX(), r.midY()};
    }

    core::Ref<Window> window = core::make<Window>(core::Rect(50, 50, 320, 240), StandardWindowMask);
    Rows rows;
};

// The display group shrinks before the reload runs: a repaint in between asks for no row
// beyond the data source's new count; after reloadData the new count shows.
TEST_F(Tables, RepaintBeforeReloadAsksNoRowBeyondTheDataSourcesCount)
{
    auto table = makeTable();
    snapshot(table.get(), QStringLiteral("ui.lists.table-before-shrink"));
    EXPECT_GT(rows.highestAsked, 4);
    const long shown = rows.highestAsked + 1;
    rows.names = rows.names.mid(0, 3);
    rows.highestAsked = -1;
    table->scrollRowToVisible(shown - 1);
    snapshot(table.get(), QStringLiteral("ui.lists.table-stale"));
    EXPECT_EQ(table->numberOfRows(), 40);
    EXPECT_LE(rows.highestAsked, 2);
    table->reloadData();
    EXPECT_EQ(table->numberOfRows(), 3);
    rows.highestAsked = -1;
    snapshot(table.get(), QStringLiteral("ui.lists.table-reloaded"));
    EXPECT_EQ(rows.highestAsked, 2);
}

TEST_F(Tables, SelectionRules)
{
    auto table = makeTable();
    int posted = 0;
    core::NotificationCenter::defaultCenter()->addObserver(
        this, TableViewSelectionDidChangeNotification, table.get(),
        [&](const core::Ref<core::Notification> &) { ++posted; });

    // Changes by code are announced as the user's are.
    table->selectRowByExtendingSelection(3, false);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(rows.events, QStringList{"changed NSTableViewSelectionDidChangeNotification"});
    EXPECT_EQ(table->selectedRow(), 3);

    // A single-selection table told to extend replaces.
    table->selectRowByExtendingSelection(5, true);
    EXPECT_EQ(table->selectedRows(), std::vector<long>{5});
    EXPECT_EQ(posted, 2);

    // Without empty selection, the last row stays selected.
    table->setAllowsEmptySelection(false);
    table->deselectAll(nullptr);
    table->deselectRow(5);
    EXPECT_EQ(table->selectedRows(), std::vector<long>{5});
    EXPECT_EQ(posted, 2);

    // Several rows, in the table's order, whatever order they were chosen in.
    table->setAllowsMultipleSelection(true);
    table->selectRowByExtendingSelection(9, true);
    table->selectRowByExtendingSelection(1, true);
    EXPECT_EQ(table->selectedRows(), (std::vector<long>{1, 5, 9}));
    EXPECT_EQ(table->selectedRow(), 1);
    EXPECT_EQ(table->numberOfSelectedRows(), 3);
    auto numbers = table->selectedRowEnumerator();
    ASSERT_EQ(numbers->count(), 3);
    EXPECT_EQ(core::describe(numbers->objectAtIndex(2)), QStringLiteral("9"));
    table->deselectRow(5);
    EXPECT_FALSE(table->isRowSelected(5));
    table->setAllowsEmptySelection(true);
    table->deselectAll(nullptr);
    EXPECT_EQ(table->selectedRow(), -1);
    EXPECT_EQ(posted, 6);

    // Rows that went away at a reload leave the selection.
    table->selectRowByExtendingSelection(30, false);
    rows.names = rows.names.mid(0, 10);
    table->reloadData();
    EXPECT_EQ(table->numberOfSelectedRows(), 0);
    core::NotificationCenter::defaultCenter()->removeObserver(this);
}

// Every click on a header goes to the delegate, and Qt never sorts.
TEST_F(Tables, HeaderClicksGoToTheDelegateWithoutSorting)
{
    auto table = makeTable();
    const core::Rect column = table->rectOfColumn(0);
    const core::Point header{column.midX(), column.minY() / 2};
    ASSERT_GT(column.minY(), 4) << "the header lies above the rows";
    click(table.get(), header);
    click(table.get(), header);
    EXPECT_EQ(rows.events, (QStringList{"header name", "header name"}));
    EXPECT_EQ(table->numberOfSelectedRows(), 0);
    // The rows keep the data source's order.
    rows.highestAsked = -1;
    snapshot(table.get(), QStringLiteral("ui.lists.table-after-header-clicks"));
    EXPECT_GT(rows.highestAsked, 0);

    // Without a header the rows start at the top.
    table->setHeaderView(nullptr);
    EXPECT_FALSE(table->hasHeaderView());
    EXPECT_EQ(table->rowAtPoint({5, 6}), 0);
}

TEST_F(Tables, EditThenNothingFirstResponderWritesBackOnce)
{
    auto table = makeTable();
    table->editColumnRowWithEventSelect(0, 2, nullptr, true);
    EXPECT_EQ(table->editedRow(), 2);
    EXPECT_EQ(table->editedColumn(), 0);
    typeText(window.get(), QStringLiteral("renamed"));
    snapshot(table.get(), QStringLiteral("ui.lists.table-editing"));
    window->makeFirstResponder(nullptr);
    EXPECT_EQ(table->editedRow(), -1);
    EXPECT_EQ(rows.written, QStringList{"name 2 = renamed"});
    window->makeFirstResponder(nullptr);
    EXPECT_EQ(rows.written.size(), 1);

    // Return ends an edit and writes it; Escape and reloadData drop it.
    table->editColumnRowWithEventSelect(0, 4, nullptr, true);
    typeText(window.get(), QStringLiteral("four"));
    typeKey(window.get(), Qt::Key_Return);
    table->editColumnRowWithEventSelect(0, 5, nullptr, true);
    typeText(window.get(), QStringLiteral("five"));
    typeKey(window.get(), Qt::Key_Escape);
    table->editColumnRowWithEventSelect(0, 6, nullptr, true);
    typeText(window.get(), QStringLiteral("six"));
    table->reloadData();
    EXPECT_EQ(table->editedRow(), -1);
    EXPECT_EQ(rows.written, (QStringList{"name 2 = renamed", "name 4 = four"}));
}

// A double click edits an editable cell and sends the double action otherwise.
TEST_F(Tables, DoubleClickEditsOrSendsTheDoubleAction)
{
    auto table = makeTable();
    auto opener = core::make<Opener>();
    table->setTarget(opener.get());
    table->setDoubleAction(core::Selector("open:"));
    doubleActions = 0;
    click(table.get(), cellPoint(table.get(), 0, 1), 0, 2);
    EXPECT_EQ(table->editedRow(), 1);
    EXPECT_EQ(doubleActions, 0);
    window->makeFirstResponder(nullptr);

    TableColumn *name = table->tableColumnWithIdentifier(core::String::with("name"));
    ASSERT_NE(name, nullptr);
    name->setEditable(false);
    click(table.get(), cellPoint(table.get(), 0, 3), 0, 2);
    EXPECT_EQ(table->editedRow(), -1);
    EXPECT_EQ(doubleActions, 1);
    EXPECT_EQ(table->selectedRow(), 3);
    EXPECT_EQ(table->clickedRow(), 3);
    EXPECT_EQ(table->clickedColumn(), 0);
}

// A subclass that overrides mouseDown: and calls the base gets the platform's selection.
TEST_F(Tables, SubclassFallingBackToTheBaseSelects)
{
    auto table = makeTable<CountingTable>();
    table->setAllowsMultipleSelection(true);
    click(table.get(), cellPoint(table.get(), 0, 2));
    click(table.get(), cellPoint(table.get(), 0, 5), ShiftKeyMask);
    EXPECT_EQ(table->selectedRows(), (std::vector<long>{2, 3, 4, 5}));
    click(table.get(), cellPoint(table.get(), 0, 3), CommandKeyMask);
    EXPECT_EQ(table->selectedRows(), (std::vector<long>{2, 4, 5}));
    click(table.get(), cellPoint(table.get(), 0, 7));
    EXPECT_EQ(table->selectedRows(), std::vector<long>{7});
    EXPECT_EQ(table->presses, 4);
    // Arrow keys move the selection.
    window->makeFirstResponder(table.get());
    typeKey(window.get(), Qt::Key_Down);
    EXPECT_EQ(table->selectedRows(), std::vector<long>{8});
    typeKey(window.get(), Qt::Key_Up);
    typeKey(window.get(), Qt::Key_Up);
    EXPECT_EQ(table->selectedRows(), std::vector<long>{6});
}

// A click on a switch cell of an editable column writes the other state.
TEST_F(Tables, SwitchCellsToggle)
{
    auto table = makeTable(true);
    click(table.get(), cellPoint(table.get(), 1, 0));
    click(table.get(), cellPoint(table.get(), 1, 1));
    EXPECT_EQ(rows.written, (QStringList{"flag 0 = 0", "flag 1 = 1"}));
    snapshot(table.get(), QStringLiteral("ui.lists.table-switches"));
}

// A mouse drag over a table whose subclass declares its types with itself as owner leaves
// a drag pasteboard whose data the table provides when it is read.
TEST_F(Tables, MouseDragLeavesALazyDragPasteboard)
{
    auto table = makeTable<DraggingTable>();
    const core::Point from = cellPoint(table.get(), 0, 2);
    mouseDown(table.get(), from);
    mouseDragged(table.get(), {from.x + 10, from.y - 10});
    mouseUp(table.get(), {from.x + 10, from.y - 10});
    auto board = Pasteboard::pasteboardWithName(DragPboard);
    EXPECT_EQ(board->types(), QStringList{"FBObjectIDPboardType"});
    EXPECT_EQ(table->provided, 0);
    auto ids = board->stringForType(QStringLiteral("FBObjectIDPboardType"));
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->string(), QStringLiteral("2"));
    EXPECT_EQ(table->provided, 1);
}

TEST_F(Tables, GeometryAgrees)
{
    auto table = makeTable();
    table->setRowHeight(20);
    for (long row : {0L, 1L, 5L}) {
        const core::Rect r = table->rectOfRow(row);
        EXPECT_EQ(r.height(), 20);
        EXPECT_EQ(table->rowAtPoint({r.midX(), r.midY()}), row);
        EXPECT_EQ(table->rowAtPoint({r.midX(), r.minY() + 1}), row);
        const core::Rect cell = table->frameOfCellAtColumnRow(0, row);
        EXPECT_EQ(table->columnAtPoint({cell.midX(), cell.midY()}), 0);
    }
    EXPECT_EQ(table->rectOfRow(1).minY() - table->rectOfRow(0).minY(), 20);
    EXPECT_EQ(table->rowAtPoint({5, table->rectOfRow(0).minY() - 1}), -1);
    EXPECT_TRUE(table->rectOfRow(40).isEmpty());
    // Removing a column forgets it.
    TableColumn *name = table->tableColumnWithIdentifier(core::String::with("name"));
    table->removeTableColumn(name);
    EXPECT_EQ(table->numberOfColumns(), 0);
    EXPECT_EQ(table->tableColumnWithIdentifier(core::String::with("name")), nullptr);
}

// A person goes through a long table with the keys, from the row they clicked: each move
// starts at the table's selection, asks the delegate, and shows the row it selected.
TEST_F(Tables, KeysMoveTheSelectionFromTheClickedRowAndShowIt)
{
    ManyRows many;
    auto table = core::make<TableView>(core::Rect(0, 0, 300, 200));
    table->addTableColumn(TableColumn::initWithIdentifier(core::String::with("name")));
    window->contentView()->addSubview(table);
    table->setDataSource(&many);
    table->setDelegate(&many);
    table->setAllowsMultipleSelection(true);
    window->makeFirstResponder(table.get());
    // Whole in the rows' area: its top and bottom lines are found there.
    auto shown = [&](long row) {
        const core::Rect r = table->rectOfRow(row);
        return table->rowAtPoint({5, r.minY() + 0.5}) == row &&
               table->rowAtPoint({5, r.maxY() - 0.5}) == row;
    };
    table->scrollRowToVisible(50'000);
    click(table.get(), cellPoint(table.get(), 0, 50000));
    ASSERT_EQ(table->selectedRows(), std::vector<long>{50'000});
    // A page is the rows shown whole, less one.
    const long page = long(table->frame().size.height / table->rowHeight());
    typeKey(window.get(), Qt::Key_PageDown);
    const long down = table->selectedRow();
    EXPECT_GT(down, 50'000 + 3);
    EXPECT_LT(down, 50'000 + page);
    EXPECT_EQ(table->selectedRows(), std::vector<long>{down});
    EXPECT_TRUE(shown(down));
    typeKey(window.get(), Qt::Key_PageUp);
    EXPECT_EQ(table->selectedRows(), std::vector<long>{50'000});
    EXPECT_TRUE(shown(50'000));

    // Shift extends from the anchor, both ways.
    for (int i = 0; i < 3; ++i)
        typeKey(window.get(), Qt::Key_Down, ShiftKeyMask);
    EXPECT_EQ(table->selectedRows(), (std::vector<long>{50'000, 50'001, 50'002, 50'003}));
    typeKey(window.get(), Qt::Key_Up, ShiftKeyMask);
    EXPECT_EQ(table->selectedRows(), (std::vector<long>{50'000, 50'001, 50'002}));
    EXPECT_EQ(table->selectedRow(), 50'002);
    typeKey(window.get(), Qt::Key_Home, ShiftKeyMask);
    EXPECT_EQ(table->numberOfSelectedRows(), 50'001);
    EXPECT_TRUE(shown(0));

    // Home and End go to the ends and show them; a refused row gives way to its neighbour in
    // the direction of the move.
    many.refused = {99'999, 2};
    typeKey(window.get(), Qt::Key_End);
    EXPECT_EQ(table->selectedRows(), std::vector<long>{99'998});
    EXPECT_TRUE(shown(99'998));
    typeKey(window.get(), Qt::Key_Home);
    EXPECT_EQ(table->selectedRows(), std::vector<long>{0});
    EXPECT_TRUE(shown(0));
    typeKey(window.get(), Qt::Key_Down);
    typeKey(window.get(), Qt::Key_Down);
    EXPECT_EQ(table->selectedRows(), std::vector<long>{3});
    typeKey(window.get(), Qt::Key_Up);
    EXPECT_EQ(table->selectedRows(), std::vector<long>{1});
    // A click on a refused row leaves the selection.
    click(table.get(), cellPoint(table.get(), 0, 2));
    EXPECT_EQ(table->selectedRows(), std::vector<long>{1});

    // Page by page over many screens: every page selects a row a page further and shows it.
    long at = table->selectedRow();
    for (int i = 0; i < 40; ++i) {
        typeKey(window.get(), Qt::Key_PageDown);
        EXPECT_EQ(table->selectedRow(), at + (down - 50'000)) << i;
        at = table->selectedRow();
        ASSERT_TRUE(shown(at)) << i;
    }
    snapshot(table.get(), QStringLiteral("ui.lists.table-keyboard"));
}

// The editor of a cell shows the text in the cell's font, where the cell drew it.
TEST_F(Tables, TheCellEditorShowsTheTextWhereTheCellDrewIt)
{
    auto table = makeTable();
    const core::Rect frame = table->frameOfCellAtColumnRow(0, 2);
    // The ink of the first letters of the cell ("ro"), in the table's pixels.
    auto ink = [&](const QImage &picture) {
        QRect box;
        for (int y = int(frame.minY()); y < int(frame.maxY()); ++y)
            for (int x = int(frame.minX()); x < int(frame.minX()) + 14; ++x)
                if (qGray(picture.pixel(x, y)) < 110)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    const QRect drawn = ink(snapshot(table.get(), QStringLiteral("ui.lists.table-cell")));
    table->editColumnRowWithEventSelect(0, 2, nullptr, false);
    const QRect edited = ink(snapshot(table.get(), QStringLiteral("ui.lists.table-cell-editor")));
    ASSERT_FALSE(drawn.isEmpty());
    ASSERT_FALSE(edited.isEmpty());
    EXPECT_NEAR(edited.left(), drawn.left(), 1);
    EXPECT_NEAR(edited.top(), drawn.top(), 1);
    EXPECT_NEAR(edited.bottom(), drawn.bottom(), 1);
    EXPECT_NEAR(edited.width(), drawn.width(), 1);
    window->makeFirstResponder(nullptr);
}
