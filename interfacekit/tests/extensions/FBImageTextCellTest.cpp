/*
 * Exercises a table cell that shows an icon beside its text, both through rendered pixels and
 * through its computed layout. The rendering test lets a table ask a data source for titles and a
 * delegate for icons, then takes a snapshot and samples colours at positions derived from the cell
 * frames. The layout test calls the cell directly, without a window. The last test covers the ways
 * of creating a cell, its coloured text and copying.
 */
#include "../PaneloreTestEnvironment.h"

#include <interfacekit/extensions/FBImageTextCell.h>

#include <platform/ui/app/Window.h>
#include <platform/ui/graphics/BitmapImageRep.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/lists/TableViewDataSource.h>
#include <platform/ui/lists/TableViewDelegate.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/String.h>

#include <QImage>

#include <tests/support/Printers.h>

using panelore::FBImageTextCell;

namespace {

// The image size equals the bitmap's pixel size, so a side of 10 covers 10 by 10 units when drawn
// unscaled.
core::Ref<ui::Image> square(int side, Qt::GlobalColor color)
{
    QImage pixels(side, side, QImage::Format_ARGB32);
    pixels.fill(color);
    auto image = ui::Image::initWithSize({double(side), double(side)});
    image->addRepresentation(ui::BitmapImageRep::initWithQImage(pixels));
    return image;
}

// Three rows: a small icon, an icon larger than the row, none.
class Rows : public ui::TableViewDataSource, public ui::TableViewDelegate
{
public:
    long numberOfRowsInTableView(ui::TableView *) override { return 3; }
    core::Id tableViewObjectValueForTableColumnRow(ui::TableView *, ui::TableColumn *,
                                                   long row) override
    {
        static const char *titles[] = {"Small icon", "Large icon", "No icon"};
        return core::str(QString::fromLatin1(titles[row]));
    }
    void tableViewWillDisplayCellForTableColumnRow(ui::TableView *, ui::Cell *cell,
                                                   ui::TableColumn *, long row) override
    {
        // The null for the last row matters as much as the images: it clears an icon the cell may
        // still hold from a row drawn before.
        cell->setImage(row == 0 ? small : row == 1 ? large : nullptr);
    }
    core::Ref<ui::Image> small = square(10, Qt::red);
    core::Ref<ui::Image> large = square(60, Qt::blue);
};

// Coordinates are truncated to whole pixels and the match is exact, so a blended edge pixel
// doesn't count; sample points should lie inside a plain area.
bool isColor(const QImage &image, core::Point p, Qt::GlobalColor color)
{
    return image.pixelColor(int(p.x), int(p.y)) == QColor(color);
}

// Whether any pixel of the rectangle has the colour.
bool holds(const QImage &image, const core::Rect &r, Qt::GlobalColor color)
{
    // The right and bottom edges are excluded, so pixels of an adjoining row aren't counted.
    for (int y = int(r.minY()); y < int(r.maxY()); ++y)
        for (int x = int(r.minX()); x < int(r.maxX()); ++x)
            if (image.pixelColor(x, y) == QColor(color))
                return true;
    return false;
}

} // namespace

// As the data cell of a table's first column: the icon at the bottom left of its row in the
// table's flipped coordinates, an icon larger than the row left out.
TEST(FBImageTextCell, DrawsTheIconAtTheBottomLeftOfATableRow)
{
    // The table is given plain pointers to this local object. Declared first, it is destroyed
    // after the local references to the window and table.
    Rows rows;
    auto window = core::make<ui::Window>(core::Rect(100, 100, 260, 110), ui::TitledWindowMask);
    auto table = core::make<ui::TableView>(core::Rect(0, 0, 260, 110));
    auto column = core::make<ui::TableColumn>(core::str(QStringLiteral("title")));
    column->setTitle(QStringLiteral("Title"));
    column->setWidth(220);
    auto cell = FBImageTextCell::cell();
    column->setDataCell(cell);
    table->addTableColumn(column);
    table->setRowHeight(18);
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    window->setContentView(table);
    window->makeKeyAndOrderFront(nullptr);
    table->reloadData();

    const QImage picture =
        ui::testing::snapshot(table.get(), QStringLiteral("panelore_imagetextcell"));
    ASSERT_FALSE(picture.isNull());
    const core::Rect first = table->frameOfCellAtColumnRow(0, 0);
    const core::Rect second = table->frameOfCellAtColumnRow(0, 1);
    const core::Rect third = table->frameOfCellAtColumnRow(0, 2);
    // The 10 by 10 icon covers x from 0 to 10 and the lowest 10 units of an 18 high row. The first
    // two points lie near its opposite corners; the next two, 12 up and 12 across, are just
    // outside it but still in the row.
    EXPECT_TRUE(isColor(picture, {first.minX() + 1, first.maxY() - 1}, Qt::red));
    EXPECT_TRUE(isColor(picture, {first.minX() + 8, first.maxY() - 9}, Qt::red));
    EXPECT_FALSE(isColor(picture, {first.minX() + 1, first.maxY() - 12}, Qt::red));
    EXPECT_FALSE(isColor(picture, {first.minX() + 12, first.maxY() - 1}, Qt::red));
    // A side of 60 can't fit a height of 18, so no blue at all may appear, not even a clipped
    // part. The check after it catches a red icon carried over from the first row.
    EXPECT_FALSE(holds(picture, second, Qt::blue));
    EXPECT_FALSE(holds(picture, third, Qt::red));
    window->orderOut(nullptr);
}

// The layout: an icon that fits is visible and the text follows it; one larger than the
// frame is not drawn but the text still starts after its width; without one the text has
// the whole frame.
TEST(FBImageTextCell, LaysOutIconAndText)
{
    auto cell = FBImageTextCell::initTextCell(QStringLiteral("Text"));
    const core::Rect frame(10, 40, 200, 18);
    struct Case
    {
        // Side of the square icon; 0 stands for no image.
        int icon;
        bool visible;
        core::Rect text;
    } cases[] = {
        {16, true, core::Rect(26, 40, 184, 18)},
        {60, false, core::Rect(70, 40, 140, 18)},
        {0, false, frame},
    };
    // One cell runs through all cases in turn, so each layout must replace the previous one. With
    // the frame at x 10 and 200 wide, an icon of 16 moves the text to 10 + 16 = 26 and leaves 200
    // - 16 = 184.
    for (const Case &c : cases) {
        cell->setImage(c.icon ? square(c.icon, Qt::green) : nullptr);
        cell->layoutCell(frame);
        EXPECT_EQ(cell->iconVisible(), c.visible) << c.icon;
        EXPECT_EQ(cell->textRect(), c.text) << c.icon;
        // The icon's origin stays at the frame's origin even when there is no icon to draw.
        EXPECT_EQ(cell->iconRect().origin, frame.origin) << c.icon;
    }
}

TEST(FBImageTextCell, MadeAsTextCellsWithItsForegroundColour)
{
    EXPECT_EQ(FBImageTextCell::cell()->stringValue(), QString());
    // The image passed in is not kept: the result is a text cell with a fixed title and no image.
    auto imageCell = FBImageTextCell::initImageCell(square(8, Qt::red));
    EXPECT_EQ(imageCell->stringValue(), QStringLiteral("Unknown"));
    EXPECT_EQ(imageCell->image(), nullptr);

    auto cell = FBImageTextCell::initTextCell(QStringLiteral("Coloured"));
    cell->setForegroundColor(ui::Color::redColor());
    const auto text = cell->attributedStringValue();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), QStringLiteral("Coloured"));
    // Colours are compared by their descriptions, so equal colours held in different objects still
    // match.
    EXPECT_EQ(core::describe(text->attributeAtIndex(ui::ForegroundColorAttributeName, 0)),
              ui::Color::redColor()->description());
    EXPECT_EQ(cell->textColor()->description(), ui::Color::redColor()->description());
    // The cast succeeds only if the copy keeps the cell's own class, and the text must come along
    // with it.
    EXPECT_EQ(core::cast<FBImageTextCell>(cell->copy())->stringValue(), QStringLiteral("Coloured"));
}
