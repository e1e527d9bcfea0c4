// ui_demo_controls: every control of the layer in one window on the offscreen platform, with
// values set the way the application sets them, written to a PNG file.
//   ui_demo_controls [--png FILE]
#include <platform/ui/app/Application.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Box.h>
#include <platform/ui/controls/Browser.h>
#include <platform/ui/controls/BrowserCell.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/ClipView.h>
#include <platform/ui/controls/ComboBox.h>
#include <platform/ui/controls/ImageView.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/controls/ScrollView.h>
#include <platform/ui/controls/SecureTextField.h>
#include <platform/ui/controls/SplitView.h>
#include <platform/ui/controls/TabView.h>
#include <platform/ui/controls/TabViewItem.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/format/DateFormatter.h>
#include <platform/ui/graphics/BezierPath.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/StringDrawing.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QImage>

#include <cstdio>

using core::Rect;
using core::Ref;

namespace {

// Serves the combo box and the browser: sizes of type, hosts and their databases.
class DemoSource : public core::Object
{
    CORE_OBJECT(DemoSource)
public:
    // Only the combo box reads this list; the browser's names are fixed in the methods registered
    // below.
    QStringList sizes{QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("12"),
                      QStringLiteral("14")};
};

// A page of text that draws itself: shown 1.5 times as large by the zoomed clip view.
class PageView : public ui::View
{
    CORE_OBJECT(PageView)
public:
    using View::View;
    bool isFlipped() const override { return true; }
    void drawRect(const Rect &) override
    {
        ui::Color::whiteColor()->setFill();
        ui::RectFill(bounds());
        ui::Color::blueColor()->setStroke();
        // A stroke is centred on its path, so the rectangle is moved inward by 2 to keep the whole
        // line within the bounds.
        ui::BezierPath::bezierPathWithRect(bounds().insetBy(2, 2))->stroke();
        auto attributes =
            core::Dictionary::with({{ui::FontAttributeName, ui::Font::systemFontOfSize(11)},
                                    {ui::ForegroundColorAttributeName, ui::Color::blackColor()}});
        ui::drawAtPointWithAttributes(QStringLiteral("160% \u2014 a page zoomed by 1.5"), {8, 8},
                                      attributes);
        ui::drawAtPointWithAttributes(QStringLiteral("Theorem 1. Every square is a rectangle."),
                                      {8, 26}, attributes);
    }
};

// A text field with editing, selection, bezel and background switched off looks like plain text.
// The caller still has to add it to a view.
Ref<ui::TextField> label(const QString &text, const Rect &frame)
{
    auto field = core::make<ui::TextField>(frame);
    field->setEditable(false);
    field->setSelectable(false);
    field->setBezeled(false);
    field->setDrawsBackground(false);
    field->setStringValue(text);
    return field;
}

// Makes one row for each title, all in column 0. The button type is set on the prototype before
// the matrix is built from it, so the cells are radios or switches from the start. An empty list
// gives no rows and the loop doesn't run.
Ref<ui::Matrix> matrixOf(ui::ButtonType type, ui::MatrixMode mode, const QStringList &titles,
                         const Rect &frame)
{
    auto prototype = core::make<ui::ButtonCell>();
    prototype->setButtonType(type);
    auto matrix = core::make<ui::Matrix>(frame, mode, prototype, long(titles.size()));
    for (qsizetype row = 0; row < titles.size(); ++row)
        matrix->cellAtRowColumn(long(row), 0)->setTitle(titles[row]);
    return matrix;
}

} // namespace

CORE_DEFINE_CLASS(DemoSource, core::Object, "ControlsDemoSource")
{
    // The controls look these methods up by name, so each string must match the selector they
    // send, with every colon in place.
    c.method("numberOfItemsInComboBox:", [](DemoSource &s, const core::Id &) -> long long {
        return s.sizes.size();
    });
    c.method("comboBox:objectValueForItemAtIndex:",
             [](DemoSource &s, const core::Id &, long long index) -> core::Id {
                 // value() returns an empty string for an index outside the list, where operator[]
                 // would be an error. Index 2 gives "12".
                 return core::str(s.sizes.value(int(index)));
             });
    // Each column has two rows, whatever is selected to its left. What ends the browser's depth is
    // the leaf flag set below, not this count.
    c.method("browser:numberOfRowsInColumn:",
             [](DemoSource &, const core::Id &, long long) -> long long { return 2; });
    c.method(
        "browser:willDisplayCell:atRow:column:",
        [](DemoSource &, const core::Id &, const core::Id &cell, long long row, long long column) {
            auto browserCell = core::cast<ui::BrowserCell>(cell);
            // Hosts in column 0 are not leaves, so choosing one opens a further column, and the
            // databases there are leaves and open none. The same two databases appear under either
            // host.
            if (column == 0) {
                browserCell->setStringValue(row == 0 ? QStringLiteral("hosta")
                                                     : QStringLiteral("hostb"));
                browserCell->setLeaf(false);
            } else {
                browserCell->setStringValue(row == 0 ? QStringLiteral("Alpha")
                                                     : QStringLiteral("Beta"));
                browserCell->setLeaf(true);
            }
        });
}
CORE_DEFINE_CLASS(PageView, ui::View, "ControlsDemoPageView") {}

namespace {

// Fills the window, pictures it and closes it; whether the picture was written.
bool showControls(const QString &png)
{
    // Frames in this window count from the bottom, so a larger y is higher up: the date field at
    // 522 with a height of 24 reaches 546 of the 560 available.
    auto window = core::make<ui::Window>(Rect(40, 40, 800, 560), ui::TitledWindowMask);
    window->setTitle(QStringLiteral("Controls"));
    ui::View *content = window->contentView();
    // The combo box and the browser get this object as a bare pointer. The local reference holds
    // it until the function returns, which is after the window has been closed.
    auto source = core::make<DemoSource>();
    auto add = [content](const Ref<ui::View> &view) { content->addSubview(view); };

    // Left column: fields and buttons, from the top.
    add(label(QStringLiteral("Date:"), Rect(16, 524, 60, 20)));
    auto date = core::make<ui::TextField>(Rect(80, 522, 150, 24));
    // With the formatter in place before the value, the date is shown as day, month and year:
    // 17.12.2026. The time of day, noon, doesn't appear in this format.
    date->setFormatter(ui::DateFormatter::initWithDateFormatAllowNaturalLanguage(
        QStringLiteral("%d.%m.%Y"), true));
    date->setObjectValue(
        core::CalendarDate::dateWithYearMonthDayHourMinuteSecondTimeZone(2026, 12, 17, 12, 0, 0));
    date->setBackgroundColor(ui::Color::colorWithDeviceRedGreenBlueAlpha(1, 1, 0.8, 1));
    add(date);
    add(label(QStringLiteral("Password:"), Rect(16, 490, 64, 20)));
    auto secure = core::make<ui::SecureTextField>(Rect(80, 488, 150, 24));
    secure->setStringValue(QStringLiteral("not shown"));
    add(secure);

    auto push = core::make<ui::Button>(Rect(16, 448, 100, 30));
    push->setTitle(QStringLiteral("Find Next"));
    // A carriage return as key equivalent ties the button to the Return key, which makes it the
    // window's default button.
    push->setKeyEquivalent(QStringLiteral("\r"));
    add(push);
    auto check = core::make<ui::Button>(Rect(124, 452, 120, 22));
    check->setButtonType(ui::ButtonType::Switch);
    check->setTitle(QStringLiteral("Ignore case"));
    check->setState(ui::OnState);
    add(check);
    auto radio = core::make<ui::Button>(Rect(124, 428, 120, 22));
    radio->setButtonType(ui::ButtonType::Radio);
    radio->setTitle(QStringLiteral("Whole words"));
    radio->setState(ui::OnState);
    add(radio);

    auto popUp = core::make<ui::PopUpButton>(Rect(16, 390, 214, 26));
    popUp->addItemsWithTitles(
        {QStringLiteral("Figure"), QStringLiteral("Formula"), QStringLiteral("Theorem")});
    popUp->selectItemWithTitle(QStringLiteral("Formula"));
    add(popUp);
    auto combo = core::make<ui::ComboBox>(Rect(16, 356, 214, 26));
    // The source has to be connected before an item is selected, because the text for index 2,
    // "12", comes from it and not from a list in the combo box.
    combo->setUsesDataSource(true);
    combo->setDataSource(source.get());
    combo->selectItemAtIndex(2);
    add(combo);

    auto radios =
        matrixOf(ui::ButtonType::Radio, ui::MatrixMode::Radio,
                 {QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right")},
                 Rect(16, 270, 100, 66));
    // matrixOf assigns no tags, so this relies on the matrix numbering its cells by row, which
    // makes tag 1 the middle one, Centre.
    radios->selectCellWithTag(1);
    add(radios);
    auto switches =
        matrixOf(ui::ButtonType::Switch, ui::MatrixMode::Highlight,
                 {QStringLiteral("Bold"), QStringLiteral("Italic"), QStringLiteral("Small caps")},
                 Rect(124, 270, 110, 66));
    // The number 5 is 101 in binary, read from the lowest bit: tag 0 gets 1, tag 1 gets 0 and tag
    // 2 gets 1. Bold and Small caps are on and Italic is off, which the summary prints as 101.
    for (long tag = 0; tag < 3; ++tag)
        switches->cellWithTag(tag)->setState((5 >> tag) & 1);
    add(switches);

    // Images: the TIFF resource and the PDF figure.
    auto tiff = core::make<ui::ImageView>(Rect(16, 170, 100, 90));
    tiff->setImage(ui::Image::imageNamed(QStringLiteral("Quadrants")));
    tiff->setImageScaling(ui::ImageScaling::ProportionallyUpOrDown);
    tiff->setImageFrameStyle(ui::ImageFrameStyle::GrayBezel);
    add(tiff);
    auto pdf = core::make<ui::ImageView>(Rect(124, 170, 110, 90));
    // Without a main bundle there is nowhere to look for the figure. The view is then left without
    // an image but still gets its bezel and its place in the window.
    if (Ref<core::Bundle> main = core::Bundle::mainBundle())
        pdf->setImage(ui::Image::initWithContentsOfFile(
            main->pathForResourceOfType(QStringLiteral("figure"), QStringLiteral("pdf"))));
    pdf->setImageFrameStyle(ui::ImageFrameStyle::GrayBezel);
    add(pdf);

    // A box whose content view is swapped in.
    auto box = core::make<ui::Box>(Rect(16, 16, 218, 140));
    box->setTitle(QStringLiteral("Options"));
    auto page = core::make<ui::View>(Rect(0, 0, 100, 100));
    page->addSubview(label(QStringLiteral("A page the owner keeps"), Rect(4, 60, 190, 20)));
    box->setContentView(page);
    add(box);

    // Middle: a tab view of two items, a split view.
    auto tabs = core::make<ui::TabView>(Rect(250, 330, 260, 216));
    // No call here selects an item, so the tab named in the summary is the one the tab view chose
    // by itself.
    auto general = ui::TabViewItem::initWithIdentifier(core::str(QStringLiteral("general")));
    general->setLabel(QStringLiteral("General"));
    general->view()->addSubview(
        label(QStringLiteral("The first item, selected"), Rect(10, 120, 200, 20)));
    tabs->addTabViewItem(general);
    auto hosts = ui::TabViewItem::initWithIdentifier(core::str(QStringLiteral("hosts")));
    hosts->setLabel(QStringLiteral("Hosts"));
    tabs->addTabViewItem(hosts);
    add(tabs);

    auto split = core::make<ui::SplitView>(Rect(250, 16, 260, 300));
    // The starting heights 210 and 90 fill the 300 of the split view and set the ratio of 0.7 to
    // 0.3.
    auto top = core::make<PageView>(Rect(0, 0, 260, 210));
    auto bottom = core::make<ui::View>(Rect(0, 0, 260, 90));
    bottom->addSubview(label(QStringLiteral("0.7 and 0.3 of the height"), Rect(6, 30, 200, 20)));
    split->addSubview(top);
    split->addSubview(bottom);
    add(split);
    // Both panes must have been added by now, as this shares out the height between them.
    split->adjustSubviews();

    // Right: a browser of two columns and the zoomed scroll view.
    auto browser = core::make<ui::Browser>(Rect(526, 366, 258, 180));
    // The delegate comes first because loading column zero asks it for rows. The path is set last,
    // as it picks row 0 in the first column, hosta, and row 1 in the second, Beta.
    browser->setDelegate(source.get());
    browser->setMaxVisibleColumns(2);
    add(browser);
    browser->loadColumnZero();
    browser->setPath(QStringLiteral("/hosta/Beta"));

    auto scroll = core::make<ui::ScrollView>(Rect(526, 16, 258, 330));
    scroll->setHasVerticalScroller(true);
    scroll->setHasHorizontalScroller(true);
    scroll->setBorderType(ui::BorderType::BezelBorder);
    scroll->setBackgroundColor(ui::Color::lightGrayColor());
    scroll->setDocumentView(core::make<PageView>(Rect(0, 0, 300, 400)));
    ui::ClipView *clip = scroll->contentView();
    // The clip view's size is read after the scrollers and the border have been set, so that it is
    // the area actually left for the page.
    const core::Size frame = clip->frame().size;
    // Bounds smaller than the frame enlarge the content: a frame 240 wide with bounds of 160 shows
    // each unit 1.5 times as large. At most 172 by 220 units of the 300 by 400 page are visible,
    // so there is something to scroll both ways.
    clip->setBoundsSize({frame.width / 1.5, frame.height / 1.5});
    add(scroll);

    window->makeKeyAndOrderFront(nullptr);
    // Events still waiting, such as layout and repainting, are handled before the picture is
    // taken; otherwise it could show an unfinished window.
    ui::testing::drainRunLoop();
    const QImage picture = ui::testing::picture(window.get());
    std::printf(
        "date field: \"%s\"; pop-up: \"%s\"; combo box: \"%s\" of %ld; switches on: %d%d%d\n",
        qPrintable(date->stringValue()), qPrintable(popUp->titleOfSelectedItem()),
        qPrintable(combo->stringValue()), combo->numberOfItems(), switches->cellWithTag(0)->state(),
        switches->cellWithTag(1)->state(), switches->cellWithTag(2)->state());
    // The visible size is in the page's own units, so it is the clip view's size divided by 1.5.
    std::printf("browser path: %s; tab: %s; scroll view shows %s of its page\n",
                qPrintable(browser->path()), qPrintable(tabs->selectedTabViewItem()->label()),
                qPrintable(scroll->documentVisibleRect().size.toString()));
    // The picture and the values have been taken by now, so the window can be closed before
    // saving, and it is closed whether or not the file gets written.
    window->close();
    if (picture.isNull() || !picture.save(png, "PNG")) {
        std::fprintf(stderr, "ui_demo_controls: cannot write %s\n", qPrintable(png));
        return false;
    }
    std::printf("wrote %s (%d x %d pixels)\n", qPrintable(png), picture.width(), picture.height());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int failures = 0;
    ui::testing::startHarness(argc, argv, [&failures](const QString &failure) {
        std::fprintf(stderr, "ui_demo_controls: %s\n", qPrintable(failure));
        ++failures;
    });
    QString png = QStringLiteral("ui_demo_controls.png");
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--png" && i + 1 < argc)
            png = QString::fromLocal8Bit(argv[++i]);
    // The window and its controls are released when showControls returns, so none of its local
    // references are left when the application shuts down.
    const bool written = showControls(png);
    ui::Application::shutDown();
    // Success needs both a written file and no reported failure. The shutdown above runs in either
    // case.
    return written && failures == 0 ? 0 : 1;
}
