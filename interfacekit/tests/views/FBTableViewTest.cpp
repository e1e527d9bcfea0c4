/*
 * Checks a table view whose clicks, drags, deletions and drops follow the container view's rules
 * instead of the platform's. One Rows object plays data source, delegate, drag handler and drop
 * handler and writes each request to calls, so the tests can check what was asked and in which
 * order. Table puts that object and the table in a window and takes them apart again. The drag and
 * drop handlers are not part of that setup: each test sets the one it needs and clears it before
 * it ends.
 */
#include "ContainerFixture.h"

#include <interfacekit/base/Panelore.h>
#include <interfacekit/extensions/FBImageExtension.h>
#include <interfacekit/views/FBTableView.h>
#include <interfacekit/views/FBTableViewProtocols.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/controls/Cell.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableViewDataSource.h>
#include <platform/ui/lists/TableViewDelegate.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/testing/FakeDraggingInfo.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/values/Data.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>

using panelore::FBTableView;

namespace {

// The one type that the rows offer when dragged and accept when dropped.
const QString RowsType = QStringLiteral("PaneloreRowsPboardType");

// Rows of names and ages; answers the table's further questions and handles its drags and
// drops, recording what it is asked.
class Rows : public core::Object,
             public ui::TableViewDataSource,
             public ui::TableViewDelegate,
             public panelore::FBTableViewDelegateQuestions,
             public panelore::FBTableViewDragHandlerProtocol,
             public panelore::FBTableViewDropHandlerProtocol
{
public:
    // The count comes straight from names, so a row added there is seen by the table when it
    // counts again.
    long numberOfRowsInTableView(ui::TableView *) override { return long(names.size()); }
    core::Id tableViewObjectValueForTableColumnRow(ui::TableView *, ui::TableColumn *column,
                                                   long row) override
    {
        // Any column other than "name" is answered with a number made from the row: row 0 gives
        // 30, row 2 gives 32.
        return core::str(core::textOf(column->identifier()) == u"name" ? names.at(row)
                                                                       : QString::number(30 + row));
    }
    bool answersDeletion() const override { return true; }
    bool isDeleteEnabled() override { return deleteEnabled; }
    void delete_(const core::Id &) override { calls << "delete"; }
    QStringList pboardTypes() const override { return types; }
    // Called when somebody reads a promised type, not during the drag. The bytes are stored under
    // whichever type was asked for.
    void pasteboardProvideDataForType(ui::Pasteboard *pasteboard, const QString &type) override
    {
        calls << "provide " + type;
        pasteboard->setDataForType(core::Data::with("1,2,3"), type);
    }
    // The answer decides whether the drag goes on; the call is recorded even when it is refused.
    bool beginDragOperationInTableView(FBTableView *) override
    {
        calls << "begin";
        return allowDrag;
    }
    // Adds a fourth name, so a table that counts its rows again after the drop can be told from
    // one that does not.
    void concludeDragOperationTableView(ui::DraggingInfo *, FBTableView *) override
    {
        calls << "conclude";
        names << "Dee";
    }

    QStringList names{"Ada", "Bob", "Cy"};
    QStringList types{RowsType};
    QStringList calls;
    bool deleteEnabled = true;
    bool allowDrag = true;
};

// Owns the objects and the window of one test. rows is declared first, so it exists before the
// constructor body uses it and is destroyed after the table and the window.
struct Table
{
    Table()
    {
        table = core::make<FBTableView>(core::Rect(10, 10, 300, 160));
        for (const char *identifier : {"name", "age"}) {
            auto column = ui::TableColumn::initWithIdentifier(core::str(identifier));
            column->setTitle(QString::fromLatin1(identifier));
            // Only "age" can be edited, which gives the double-click test one column of each kind.
            column->setEditable(QByteArray(identifier) == "age");
            table->addTableColumn(column);
        }
        table->setAllowsMultipleSelection(true);
        // The table is given bare pointers to rows here, which the destructor takes back.
        table->setDataSource(rows.get());
        table->setDelegate(rows.get());
        window = ui::Window::initWithContentRectStyleMask(core::Rect(100, 100, 320, 180),
                                                          ui::TitledWindowMask);
        window->contentView()->addSubview(table);
        window->makeKeyAndOrderFront(nullptr);
        table->reloadData();
    }
    ~Table()
    {
        // Data source and delegate are cleared before the window closes, so neither closing it nor
        // the work run by the drain can call into rows.
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
        window->close();
        ui::testing::drainRunLoop();
    }
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    // Takes the column first and then the row, and answers in the table's own coordinates, as the
    // mouse helpers expect.
    [[nodiscard]] core::Point cell(long column, long row) const
    {
        const core::Rect r = table->frameOfCellAtColumnRow(column, row);
        return {r.midX(), r.midY()};
    }
    [[nodiscard]] std::vector<long> selected() const { return table->selectedRows(); }
    // Each row is added by extending, so rows with gaps between them, such as 0 and 2, can be
    // selected together.
    void select(std::initializer_list<long> list) const
    {
        table->deselectAll(nullptr);
        for (long row : list)
            table->selectRowByExtendingSelection(row, true);
    }

    core::Ref<Rows> rows = core::make<Rows>();
    core::Ref<FBTableView> table;
    core::Ref<ui::Window> window;
};

} // namespace

// Clicks select as icons are selected in a container view.
TEST(FBTableView, ClicksSelect)
{
    Table t;
    ui::testing::snapshot(t.window.get(), "panelore_fbtableview");
    struct Case
    {
        const char *what;
        bool allowsEmpty;
        std::vector<long> before;
        long row; // -1: below the last row
        unsigned flags;
        std::vector<long> whilePressed, afterRelease;
    };
    // Shift and Command both toggle the row that is clicked: row 1 leaves {0, 1}, and row 2 joins
    // {0} without row 1 between them. A row that is the last one selected stays when empty
    // selections are not allowed. A plain click on one of three keeps all three until the release.
    for (const Case &c : {
             Case{"shift on the only row", false, {1}, 1, ui::ShiftKeyMask, {1}, {1}},
             Case{"ctrl on the only row", false, {1}, 1, ui::CommandKeyMask, {1}, {1}},
             Case{"ctrl on a row of two", true, {0, 1}, 1, ui::CommandKeyMask, {0}, {0}},
             Case{"shift on a new row", true, {0}, 2, ui::ShiftKeyMask, {0, 2}, {0, 2}},
             Case{"plain on one of three", true, {0, 1, 2}, 1, 0, {0, 1, 2}, {1}},
             Case{"plain on a new row", true, {0, 1}, 2, 0, {2}, {2}},
             Case{"below the rows", true, {0, 2}, -1, 0, {0, 2}, {0, 2}},
         }) {
        t.table->setAllowsEmptySelection(c.allowsEmpty);
        // select takes an initializer list, which the case's vector is not, so it clears here and
        // the loop adds the rows in the same way.
        t.select({});
        for (long row : c.before)
            t.table->selectRowByExtendingSelection(row, true);
        // For -1 the point keeps the first column's x and lies 4 points inside the table's height,
        // past its three rows.
        const core::Point p = c.row >= 0
                                  ? t.cell(0, c.row)
                                  : core::Point{t.cell(0, 0).x, t.table->frame().height() - 4};
        ui::testing::mouseDown(t.table.get(), p, c.flags);
        EXPECT_EQ(t.selected(), c.whilePressed) << c.what;
        ui::testing::mouseUp(t.table.get(), p, c.flags);
        EXPECT_EQ(t.selected(), c.afterRelease) << c.what;
    }
    t.table->setAllowsEmptySelection(true);

    // With the altered behaviour suppressed the platform answers: Shift extends over the
    // rows between.
    t.select({0});
    // Row 0 is selected and row 2 clicked with Shift. In the table above the same click gives {0,
    // 2}; suppressed, it gives {0, 1, 2}.
    t.table->setSuppressAlteredDragBehaviour(true);
    ui::testing::click(t.table.get(), t.cell(0, 2), ui::ShiftKeyMask);
    EXPECT_EQ(t.selected(), (std::vector<long>{0, 1, 2}));
    t.table->setSuppressAlteredDragBehaviour(false);

    // Double clicks: an editable cell edits, another sends the double action.
    auto target = core::make<TestTarget>();
    t.table->setTarget(target.get());
    t.table->setDoubleAction(core::Selector("open"));
    // Column 0 is not editable, so the action goes out and no editing starts.
    ui::testing::click(t.table.get(), t.cell(0, 2), 0, 2);
    EXPECT_EQ(target->heard, QStringList{"open"});
    EXPECT_EQ(t.table->editedRow(), -1);
    // Column 1 is editable, so editing starts at row 2. The target's list keeps its single entry,
    // which shows that no second action was sent.
    ui::testing::click(t.table.get(), t.cell(1, 2), 0, 2);
    EXPECT_EQ(t.table->editedRow(), 2);
    EXPECT_EQ(t.table->editedColumn(), 1);
    EXPECT_EQ(target->heard, QStringList{"open"});
    // The table was given a bare pointer, and target, declared after t, is destroyed before it.
    t.table->setTarget(nullptr);
}

// A drag of the rows declares the delegate's types with the table as owner; the data is
// asked of the delegate when read. The image follows the selection; a handler may refuse.
TEST(FBTableView, DragsTheRows)
{
    Table t;
    auto board = ui::Pasteboard::pasteboardWithName(ui::DragPboard);
    t.table->setDragHandler(t.rows.get());
    t.select({0, 1, 2});
    // A plain press on a selected row keeps the whole selection, so the drag that follows is one
    // of three rows.
    ui::testing::mouseDown(t.table.get(), t.cell(0, 1));
    ui::testing::mouseDragged(t.table.get(), {t.cell(0, 1).x + 20, t.cell(0, 1).y + 12});
    ui::testing::mouseUp(t.table.get(), {t.cell(0, 1).x + 20, t.cell(0, 1).y + 12});
    EXPECT_EQ(board->types(), QStringList{RowsType});
    // The type is on the pasteboard by now, but the list holds "begin" alone: no data has been
    // asked for.
    EXPECT_EQ(t.rows->calls, QStringList{"begin"});
    // This read is what makes the pasteboard ask its owner, and the request goes on to the
    // delegate.
    const core::Ref<core::Data> data = board->dataForType(RowsType);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->bytes(), "1,2,3");
    EXPECT_EQ(t.rows->calls, QStringList({"begin", "provide " + RowsType}));

    const core::Ref<ui::Image> multiple = t.table->dragImage();
    ASSERT_TRUE(multiple);
    // Three rows selected call for the picture of several objects, one row for the single one;
    // they are compared by size.
    EXPECT_EQ(multiple->size(), panelore::findImageNamed("MultipleObjects")->size());
    t.select({1});
    const core::Ref<ui::Image> single = t.table->dragImage();
    ASSERT_TRUE(single);
    EXPECT_NE(single, multiple);
    EXPECT_EQ(single->size(), panelore::findImageNamed("SingleObject")->size());
    // An image in the data cell of column 0 takes precedence over the general picture for a single
    // row.
    auto picture = ui::Image::initWithSize(core::Size(16, 16));
    picture->setName("PaneloreRowPicture");
    t.table->setDataCellForColumnAtIndex(ui::Cell::initImageCell(picture), 0);
    // The table has columns 0 and 1, so index 5 names none of them, and the drag image has to
    // remain the picture from column 0.
    t.table->setDataCellForColumnAtIndex(ui::Cell::initImageCell(nullptr), 5);
    EXPECT_EQ(t.table->dragImage(), picture);

    // Refused by the handler, or without types: nothing declared.
    board->declareTypesOwner({"PaneloreMarker"}, nullptr);
    t.rows->allowDrag = false;
    ui::testing::mouseDown(t.table.get(), t.cell(1, 1));
    ui::testing::mouseDragged(t.table.get(), {t.cell(1, 1).x + 20, t.cell(1, 1).y + 12});
    ui::testing::mouseUp(t.table.get(), {t.cell(1, 1).x + 20, t.cell(1, 1).y + 12});
    // The handler agrees again, so the missing types alone must stop the second drag. The one
    // check below covers both attempts.
    t.rows->allowDrag = true;
    t.rows->types.clear();
    ui::testing::mouseDown(t.table.get(), t.cell(1, 1));
    ui::testing::mouseDragged(t.table.get(), {t.cell(1, 1).x + 20, t.cell(1, 1).y + 12});
    ui::testing::mouseUp(t.table.get(), {t.cell(1, 1).x + 20, t.cell(1, 1).y + 12});
    EXPECT_EQ(board->types(), QStringList{"PaneloreMarker"});
    // The destructor of Table clears the data source and the delegate but no handlers, so this one
    // is taken off here.
    t.table->setDragHandler(nullptr);
}

// Deletion asks when set to confirm ("No" deletes nothing), beeps when the delegate will not;
// a drop of an accepted type reaches the drop handler and the rows are counted again.
TEST(FBTableView, DeletionAndDrops)
{
    Table t;
    const QString warning = panelore::Panelore::localizedString("Warning");
    const QString question = panelore::Panelore::messageForErrorCode(6);
    // Switched on explicitly, since both alerts below depend on it.
    t.table->setConfirmDeletion(true);
    {
        // The script has to be waiting before delete_ shows its alert, and its block closes before
        // the next answer is scripted.
        ui::testing::AlertScript alerts;
        alerts.expect(warning, question, ui::AlertDefaultReturn);
        t.table->delete_(nullptr);
    }
    EXPECT_TRUE(t.rows->calls.isEmpty());
    {
        ui::testing::AlertScript alerts;
        alerts.expect(warning, question, ui::AlertAlternateReturn);
        t.table->delete_(nullptr);
    }
    EXPECT_EQ(t.rows->calls, QStringList{"delete"});
    // When the delegate refuses, the beep comes instead of the question, although confirmation is
    // still switched on.
    t.rows->deleteEnabled = false;
    const int beeps = ui::testing::beepCount();
    t.table->delete_(nullptr);
    EXPECT_EQ(ui::testing::beepCount(), beeps + 1);

    t.rows->calls.clear();
    t.table->setDropHandler(t.rows.get());
    // Setting the handler registers the table for the types its delegate offers.
    EXPECT_EQ(t.table->registeredDraggedTypes(), QStringList{RowsType});
    auto board = ui::Pasteboard::pasteboardWithName("PaneloreTableDrop");
    ui::testing::FakeDraggingInfo info;
    info.pasteboard = board;
    // The drop location is given in window coordinates, hence the conversion from the middle of
    // row 1 with no target view.
    info.location = t.table->convertPointToView(t.cell(0, 1), nullptr);
    board->declareTypesOwner({"PaneloreOther"}, nullptr);
    // The board offers a type the table does not accept, so the drop is refused and the handler is
    // not called.
    EXPECT_FALSE(ui::testing::dropOnto(t.table.get(), info));
    board->declareTypesOwner({RowsType}, nullptr);
    board->setDataForType(core::Data::with("x"), RowsType);
    EXPECT_TRUE(ui::testing::dropOnto(t.table.get(), info));
    // "conclude" stands alone: the handler was called once, and the data was already on the board,
    // so nobody was asked to provide it.
    EXPECT_EQ(t.rows->calls, QStringList{"conclude"});
    // The three names and the one added by the handler make four, a number the table can only know
    // by counting again after the handler is done.
    EXPECT_EQ(t.table->numberOfRows(), 4);
    t.table->setDropHandler(nullptr);
    EXPECT_TRUE(t.table->registeredDraggedTypes().isEmpty());
}
