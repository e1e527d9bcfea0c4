// ui_demo_lists: the table and outline views at work on the offscreen platform. A window
// shows a table of 100,000 rows served by a data source (an icon-and-text column drawn by
// a cell of its own that puts its icon at the bottom left of each cell, a switch column,
// a header) beside an outline of three levels with one item open, and is written to a PNG
// file.
//   ui_demo_lists [--png FILE]
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/TextFieldCell.h>
#include <platform/ui/graphics/BezierPath.h>
#include <platform/ui/graphics/BitmapImageRep.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/ImageContext.h>
#include <platform/ui/lists/OutlineView.h>
#include <platform/ui/lists/OutlineViewDataSource.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/lists/TableViewDataSource.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QImage>

#include <cstdio>

using core::Rect;

namespace {

// A text cell with an icon: the icon at the bottom left of the cell (in the flipped
// coordinates of the table), the text after it.
class IconTextCell : public ui::TextFieldCell
{
    CORE_OBJECT(IconTextCell)
public:
    // Has to be set before the cell first draws, since drawing asks it for its size at once; main
    // sets it before giving the cell to its column.
    core::Ref<ui::Image> icon;

    void drawWithFrameInView(const Rect &frame, ui::View *view) override
    {
        const core::Size size = icon->size();
        // In flipped coordinates maxY is the lower edge, so the point lies 1 above the bottom and
        // 2 in from the left: a frame of 230 by 20 at the origin gives (2, 19).
        icon->compositeToPointOperation({frame.minX() + 2, frame.maxY() - 1});
        // The text gets what the icon leaves: 2 before the icon and 4 after it make the 6. With
        // the 14 wide icon, a frame 230 wide gives text that starts 20 in and is 210 wide, so the
        // right edge stays where it was.
        ui::TextFieldCell::drawWithFrameInView({frame.minX() + size.width + 6, frame.minY(),
                                                frame.width() - size.width - 6, frame.height()},
                                               view);
    }
};

// Draws two filled rectangles into an offscreen context and wraps the pixels as the one
// representation of an image of the same 14 by 14 size. Each colour has to be set just before the
// fill it is meant for.
core::Ref<ui::Image> makeIcon()
{
    ui::ImageContext context({14, 14}, false);
    ui::Color::colorWithDeviceRedGreenBlueAlpha(0.95, 0.75, 0.2, 1)->set();
    ui::BezierPath::bezierPathWithRect({1, 1, 12, 9})->fill();
    ui::Color::colorWithDeviceRedGreenBlueAlpha(0.8, 0.55, 0.1, 1)->set();
    // Starts at y 10, where the larger rectangle ends (1 + 9), and shares its left edge, so the
    // two join without a gap.
    ui::BezierPath::bezierPathWithRect({1, 10, 6, 3})->fill();
    auto image = ui::Image::initWithSize({14, 14});
    image->addRepresentation(ui::BitmapImageRep::initWithQImage(context.takeImage()));
    return image;
}

// Stores no rows: each value is worked out from the row number when the table asks for it, so the
// row count costs no memory here.
class Files : public ui::TableViewDataSource
{
public:
    long numberOfRowsInTableView(ui::TableView *) override { return 100000; }
    core::Id tableViewObjectValueForTableColumnRow(ui::TableView *, ui::TableColumn *column,
                                                   long row) override
    {
        // The identifier picks the kind of value: a Boolean for the switch cell, true for rows 0,
        // 3, 6 and so on, and text for any other column.
        if (core::describe(column->identifier()) == "done")
            return core::Number::withBool(row % 3 == 0);
        // Rows count from 0 and the names from 1, so row 0 is "Section 1.tex" and the last row,
        // 99999, is "Section 100000.tex".
        return core::String::with(QStringLiteral("Section %1.tex").arg(row + 1));
    }
};

// Keeps no tree. An item is a string that spells its own path, such as "2.2.1", and a null item
// stands for the root; depth, children and text are all derived from that string.
class Book : public ui::OutlineViewDataSource
{
public:
    static QString key(const core::Id &item) { return item ? core::describe(item) : QString(); }
    // One more than the number of dots: "2" is 1 and "2.2.1" is 3. The root needs its own case, as
    // counting dots in an empty key would give 1.
    static int depth(const QString &key) { return key.isEmpty() ? 0 : int(key.count('.')) + 1; }

    long outlineViewNumberOfChildrenOfItem(ui::OutlineView *, const core::Id &item) override
    {
        // The root and the first two levels have three children each, and the third level has
        // none. The test has to agree with the one in outlineViewIsItemExpandable.
        return depth(key(item)) < 3 ? 3 : 0;
    }
    bool outlineViewIsItemExpandable(ui::OutlineView *, const core::Id &item) override
    {
        return depth(key(item)) < 3;
    }
    core::Id outlineViewChildOfItem(ui::OutlineView *, long index, const core::Id &item) override
    {
        // The index counts from 0 and the path from 1: index 0 under "2.2" gives "2.2.1", and
        // under the root just "1", without a leading dot.
        const QString parent = key(item);
        return core::String::with(parent.isEmpty() ? QString::number(index + 1)
                                                   : parent + '.' + QString::number(index + 1));
    }
    core::Id outlineViewObjectValueForTableColumnByItem(ui::OutlineView *, ui::TableColumn *,
                                                        const core::Id &item) override
    {
        return core::String::with(QStringLiteral("Part ") + key(item));
    }
};

} // namespace

CORE_DEFINE_CLASS(IconTextCell, ui::TextFieldCell, "ListsDemoIconTextCell") {}

int main(int argc, char **argv)
{
    int failures = 0;
    // A failure does not stop the run: it is printed and counted, and the count decides the exit
    // status at the end.
    ui::testing::startHarness(argc, argv, [&failures](const QString &failure) {
        std::fprintf(stderr, "ui_demo_lists: %s\n", qPrintable(failure));
        ++failures;
    });
    QString png = QStringLiteral("ui_demo_lists.png");
    // A "--png" without a value after it is passed over, as is any other argument; of several, the
    // last one counts.
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--png" && i + 1 < argc)
            png = QString::fromLocal8Bit(argv[++i]);

    auto window = core::make<ui::Window>(Rect(100, 100, 620, 360), ui::StandardWindowMask);
    window->setTitle(QStringLiteral("Tables and outlines"));

    // The table is given a plain pointer to this object, so it must stay alive for as long as the
    // table may ask for rows.
    Files files;
    auto table = core::make<ui::TableView>(Rect(10, 10, 330, 340));
    auto name = ui::TableColumn::initWithIdentifier(core::String::with("name"));
    name->setTitle(QStringLiteral("File"));
    name->setWidth(230);
    auto cell = core::make<IconTextCell>();
    cell->icon = makeIcon();
    name->setDataCell(cell);
    name->setEditable(false);
    table->addTableColumn(name);
    auto done = ui::TableColumn::initWithIdentifier(core::String::with("done"));
    done->setTitle(QStringLiteral("Done"));
    done->setWidth(60);
    auto check = core::make<ui::ButtonCell>();
    check->setButtonType(ui::ButtonType::Switch);
    check->setTitle(QString());
    done->setDataCell(check);
    table->addTableColumn(done);
    table->setRowHeight(20);
    table->setDataSource(&files);
    table->setAllowsMultipleSelection(true);
    // The first call replaces the selection and the second extends it, which needs multiple
    // selection allowed beforehand. Rows 1 and 2 end up selected, the ones named "Section 2.tex"
    // and "Section 3.tex".
    table->selectRowByExtendingSelection(1, false);
    table->selectRowByExtendingSelection(2, true);
    window->contentView()->addSubview(table);

    Book book;
    auto outline = core::make<ui::OutlineView>(Rect(350, 10, 260, 340));
    auto part = ui::TableColumn::initWithIdentifier(core::String::with("part"));
    part->setTitle(QStringLiteral("Book"));
    part->setWidth(240);
    outline->addTableColumn(part);
    outline->setDataSource(&book);
    // The parent is opened before its child. With both open the rows are 1, 2, 2.1, 2.2, the three
    // under 2.2, then 2.3 and 3: nine in all.
    outline->expandItem(core::String::with("2"));
    outline->expandItem(core::String::with("2.2"));
    window->contentView()->addSubview(outline);

    window->makeKeyAndOrderFront(nullptr);
    const QImage picture = ui::testing::picture(window.get());
    std::printf("table: %ld rows, %ld columns; outline: %ld rows shown\n", table->numberOfRows(),
                table->numberOfColumns(), outline->numberOfRows());
    if (!picture.save(png, "PNG")) {
        std::fprintf(stderr, "ui_demo_lists: cannot write %s\n", qPrintable(png));
        return 1;
    }
    std::printf("wrote %s (%d x %d pixels)\n", qPrintable(png), picture.width(), picture.height());
    return failures == 0 ? 0 : 1;
}
