#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/View.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/ComboBoxCell.h>
#include <platform/ui/controls/ImageCell.h>
#include <platform/ui/controls/TextFieldCell.h>
#include <platform/ui/format/Formatter.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/ImageContext.h>
#include <platform/ui/testing/Pictures.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QImage>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;

namespace {

// Reads whole decimal numbers only.
class DigitsFormatter : public Formatter
{
    CORE_OBJECT(DigitsFormatter)
public:
    bool getObjectValueForStringErrorDescription(core::Id *object, const QString &string,
                                                 QString *error) const override
    {
        bool ok = false;
        const int value = string.toInt(&ok);
        if (!ok) {
            if (error)
                *error = QStringLiteral("Not a number");
            return false;
        }
        *object = core::Number::withInt(value);
        return true;
    }
};

// A data source of a combo-box cell that counts its calls.
class Items : public core::Object
{
    CORE_OBJECT(Items)
public:
    QStringList names{QStringLiteral("hosta"), QStringLiteral("hostb")};
    int countCalls = 0;
};

// Marks where its interior was asked to draw.
class MarkedCell : public TextFieldCell
{
    CORE_OBJECT(MarkedCell)
public:
    core::Rect interior;
    void drawInteriorWithFrameInView(const core::Rect &frame, View *) override
    {
        interior = frame;
        Color::blueColor()->setFill();
        RectFill({frame.minX(), frame.minY(), 4, 4});
    }
};

} // namespace

CORE_DEFINE_CLASS(DigitsFormatter, Formatter, "CellTestDigitsFormatter") {}
CORE_DEFINE_CLASS(Items, core::Object, "CellTestItems")
{
    c.method("numberOfItemsInComboBoxCell:", [](Items &items, const core::Id &) -> long long {
        ++items.countCalls;
        return items.names.size();
    });
    c.method("comboBoxCell:objectValueForItemAtIndex:",
             [](Items &items, const core::Id &, long long index) -> core::Id {
                 return core::str(items.names.value(int(index)));
             });
}
CORE_DEFINE_CLASS(MarkedCell, TextFieldCell, "CellTestMarkedCell") {}

// A copy keeps every attribute and is independent of the original.
TEST(Cell, CopyKeepsEveryAttribute)
{
    auto cell = ButtonCell::initTextCell(QStringLiteral("Bold"));
    auto represented = core::str(QStringLiteral("weight"));
    cell->setButtonType(ButtonType::Switch);
    cell->setState(OnState);
    cell->setTag(7);
    cell->setFont(Font::systemFontOfSize(10));
    cell->setTextColor(Color::redColor());
    cell->setAlignment(TextAlignment::Center);
    cell->setRepresentedObject(represented);
    cell->setKeyEquivalent(QStringLiteral("\r"));
    cell->setEnabled(false);
    cell->setAction(core::Selector("toggle:"));

    auto copy = core::cast<ButtonCell>(cell->copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), cell.get());
    EXPECT_EQ(copy->title(), QStringLiteral("Bold"));
    EXPECT_EQ(copy->buttonType(), ButtonType::Switch);
    EXPECT_EQ(copy->state(), OnState);
    EXPECT_EQ(copy->tag(), 7);
    EXPECT_TRUE(core::isEqual(copy->font(), Font::systemFontOfSize(10)));
    EXPECT_TRUE(core::isEqual(copy->textColor(), Color::redColor()));
    EXPECT_EQ(copy->alignment(), TextAlignment::Center);
    EXPECT_EQ(copy->representedObject().get(), represented.get());
    EXPECT_EQ(copy->keyEquivalent(), QStringLiteral("\r"));
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_EQ(copy->action(), core::Selector("toggle:"));

    copy->setState(OffState);
    copy->setTitle(QStringLiteral("Italic"));
    EXPECT_EQ(cell->state(), OnState);
    EXPECT_EQ(cell->title(), QStringLiteral("Bold"));
}

// Values read back in every form; a formatter reads typed text, and a text it refuses
// leaves the value nil but stays shown.
TEST(Cell, ValuesAndFormatter)
{
    auto cell = TextFieldCell::initTextCell(QStringLiteral("12.5"));
    EXPECT_EQ(cell->type(), CellType::Text);
    EXPECT_EQ(cell->intValue(), 12);
    EXPECT_DOUBLE_EQ(cell->doubleValue(), 12.5);
    cell->setIntValue(3);
    EXPECT_EQ(cell->stringValue(), QStringLiteral("3"));
    EXPECT_EQ(cell->attributedStringValue()->string(), QStringLiteral("3"));

    cell->setFormatter(core::make<DigitsFormatter>());
    cell->setStringValue(QStringLiteral("42"));
    EXPECT_TRUE(core::isEqual(cell->objectValue(), core::Number::withInt(42)));
    cell->setStringValue(QStringLiteral("forty"));
    EXPECT_FALSE(cell->objectValue());
    EXPECT_EQ(cell->stringValue(), QStringLiteral("forty"));
    cell->setStringValue(QString());
    EXPECT_FALSE(cell->objectValue());
    EXPECT_EQ(cell->stringValue(), QString());
}

// A button cell's value is its state; a click turns a switch and leaves a radio button on.
TEST(Cell, ButtonStateIsTheValue)
{
    auto button = core::make<ButtonCell>();
    button->setButtonType(ButtonType::Switch);
    button->setObjectValue(core::Number::withInt(1));
    EXPECT_EQ(button->state(), OnState);
    EXPECT_EQ(button->nextState(), OffState);
    EXPECT_TRUE(core::isEqual(button->objectValue(), core::Number::withInt(1)));
    button->setButtonType(ButtonType::Radio);
    EXPECT_EQ(button->nextState(), OnState);
    button->setButtonType(ButtonType::MomentaryPushIn);
    EXPECT_FALSE(button->keepsState());
}

// A combo-box cell asks its data source for the count and the items; its own list serves
// otherwise. Selecting makes the item the value; a value set by itself selects nothing.
TEST(Cell, ComboBoxCellListAndDataSource)
{
    auto cell = core::make<ComboBoxCell>();
    cell->addItemsWithObjectValues(
        core::Array::with({core::str(QStringLiteral("a")), core::str(QStringLiteral("b")),
                           core::str(QStringLiteral("c"))}));
    EXPECT_EQ(cell->numberOfItems(), 3);
    EXPECT_EQ(cell->indexOfItemWithObjectValue(core::str(QStringLiteral("b"))), 1);
    cell->selectItemAtIndex(2);
    EXPECT_EQ(cell->stringValue(), QStringLiteral("c"));
    cell->removeItemAtIndex(0);
    EXPECT_EQ(cell->indexOfSelectedItem(), 1);
    cell->setStringValue(QStringLiteral("typed"));
    EXPECT_EQ(cell->indexOfSelectedItem(), -1);

    auto items = core::make<Items>();
    cell->setUsesDataSource(true);
    cell->setDataSource(items.get());
    EXPECT_EQ(cell->numberOfItems(), 2);
    EXPECT_TRUE(core::isEqual(cell->itemObjectValueAtIndex(1), core::str(QStringLiteral("hostb"))));
    EXPECT_FALSE(cell->itemObjectValueAtIndex(5));
    EXPECT_EQ(cell->indexOfItemWithObjectValue(core::str(QStringLiteral("hosta"))), 0);
    EXPECT_GT(items->countCalls, 0);
    items->names << QStringLiteral("hostc");
    EXPECT_EQ(cell->numberOfItems(), 3);
}

// Where an image cell puts its image, for the scalings and alignments (a 40 x 20 image in
// a 100 x 100 frame at (10, 10)).
TEST(Cell, ImageRectForScalingAndAlignment)
{
    struct Case
    {
        ImageScaling scaling;
        ImageAlignment alignment;
        bool flipped;
        core::Rect expected;
    };
    const Case cases[] = {
        {ImageScaling::ProportionallyDown, ImageAlignment::Center, false, {40, 50, 40, 20}},
        {ImageScaling::ProportionallyUpOrDown, ImageAlignment::Center, false, {10, 35, 100, 50}},
        {ImageScaling::AxesIndependently, ImageAlignment::Center, false, {10, 10, 100, 100}},
        {ImageScaling::None, ImageAlignment::TopLeft, false, {10, 90, 40, 20}},
        {ImageScaling::None, ImageAlignment::TopLeft, true, {10, 10, 40, 20}},
        {ImageScaling::None, ImageAlignment::BottomRight, false, {70, 10, 40, 20}},
        {ImageScaling::None, ImageAlignment::Right, true, {70, 50, 40, 20}},
    };
    auto cell = core::make<ImageCell>();
    cell->setObjectValue(Image::initWithSize({40, 20}));
    for (const Case &c : cases) {
        cell->setImageScaling(c.scaling);
        cell->setImageAlignment(c.alignment);
        EXPECT_EQ(cell->imageRectForBounds({10, 10, 100, 100}, c.flipped), c.expected)
            << int(c.scaling) << " " << int(c.alignment) << " " << c.flipped;
    }
    cell->setObjectValue(nullptr);
    EXPECT_EQ(cell->imageRectForBounds({10, 10, 100, 100}, false), core::Rect());
}

// A cell draws into the current context in the coordinates it is given, flipped or not: a
// text-field cell fills its background in its frame and a subclass's own interior is what
// drawWithFrameInView draws inside the border.
TEST(Cell, DrawsIntoTheCurrentContext)
{
    for (bool flipped : {true, false}) {
        ImageContext drawing({60, 40}, flipped, 1.0, Qt::white);
        auto cell = core::make<MarkedCell>();
        cell->setDrawsBackground(true);
        cell->setBackgroundColor(Color::greenColor());
        cell->setBordered(true);
        cell->drawWithFrameInView({10, 5, 30, 20}, nullptr);
        const QImage image = drawing.takeImage();
        EXPECT_EQ(cell->interior, core::Rect(11, 6, 28, 18));
        const QRect green = ui::testing::areaOf(image, QColor(0, 255, 0));
        EXPECT_EQ(green, flipped ? QRect(11, 6, 28, 18) : QRect(11, 16, 28, 18)) << flipped;
        const QRect blue = ui::testing::areaOf(image, QColor(0, 0, 255));
        EXPECT_EQ(blue, flipped ? QRect(11, 6, 4, 4) : QRect(11, 30, 4, 4)) << flipped;
    }
}

// The secure cell's description never shows its text.
TEST(Cell, SecureCellHidesItsText)
{
    auto cell = core::make<SecureTextFieldCell>();
    cell->setStringValue(QStringLiteral("s3cret"));
    EXPECT_FALSE(cell->description().contains(QStringLiteral("s3cret")));
    EXPECT_EQ(cell->stringValue(), QStringLiteral("s3cret"));
}

// A switch cell draws "on" as a check mark standing on the mark's bottom, in flipped and
// unflipped contexts alike, and "mixed" as a bar: the three states differ.
TEST(Cell, SwitchCellsDrawACheckMarkForOn)
{
    for (bool flipped : {true, false}) {
        std::vector<QImage> pictures;
        for (int state : {OffState, OnState, MixedState}) {
            ImageContext drawing({20, 20}, flipped, 1.0, Qt::white);
            auto cell = core::make<ButtonCell>();
            cell->setButtonType(ButtonType::Switch);
            cell->setState(state);
            cell->drawWithFrameInView({0, 4, 20, 12}, nullptr);
            pictures.push_back(drawing.takeImage());
        }
        EXPECT_NE(pictures[0], pictures[1]);
        EXPECT_NE(pictures[1], pictures[2]);
        // The mark spans x 1..13 and y 4..16 of the picture (rows from the top). A check mark
        // leaves the upper left of the box white and inks its lower middle; a filled square
        // would ink both.
        const QImage &on = pictures[1];
        EXPECT_GT(qGray(on.pixel(4, 7)), 200) << flipped;
        EXPECT_LT(qGray(on.pixel(6, 12)), 128) << flipped;
        const QImage &mixed = pictures[2];
        EXPECT_LT(qGray(mixed.pixel(7, 10)), 128) << flipped;
        EXPECT_GT(qGray(mixed.pixel(7, 7)), 200) << flipped;
    }
}
