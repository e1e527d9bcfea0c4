// ui_demo_app: the application layer at work on the offscreen platform. It opens a
// document window with the main menu, an edited mark and a drawer, an inspector panel in
// front of it, then runs a name prompt from an interface file and an alert, both answered
// by the test harness, and writes a picture of the screen while the prompt is up.
//   ui_demo_app [--png FILE]
#include "ui_GetName.h"

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Application.h>
#include <platform/ui/app/Drawer.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/Menu.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/graphics/BezierPath.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/StringDrawing.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>

#include <cstdio>

using core::Point;
using core::Rect;
using core::Ref;

namespace {

// Bold text gets its weight from a different font object, not from an extra attribute, so the
// dictionary carries just the font and the colour. Each call builds a fresh one.
Ref<core::Dictionary> textAttributes(double size, const Ref<ui::Color> &colour, bool bold = false)
{
    auto font = bold ? ui::Font::boldSystemFontOfSize(size) : ui::Font::systemFontOfSize(size);
    return core::Dictionary::with(
        {{ui::FontAttributeName, font}, {ui::ForegroundColorAttributeName, colour}});
}

// A page of the document: flipped, so its lines run downward from the top.
class PageView : public ui::View
{
    CORE_OBJECT(PageView)
public:
    using View::View;
    bool isFlipped() const override { return true; }
    void drawRect(const Rect &) override
    {
        const Rect b = bounds();
        // Grey goes over the whole bounds first, then the white page and its frame on top. Each
        // fill covers what is under it, so the order matters.
        ui::Color::colorWithDeviceWhiteAlpha(0.85, 1)->set();
        ui::RectFill(b);
        // The page leaves a margin of 20 at the sides and 16 above and below: bounds of 420 by 330
        // give a page of 380 by 298 at (20, 16). Bounds narrower than 40 or lower than 32 would
        // give it a negative size.
        const Rect page(20, 16, b.width() - 40, b.height() - 32);
        ui::Color::whiteColor()->set();
        ui::RectFill(page);
        ui::Color::darkGrayColor()->set();
        ui::FrameRect(page);
        const auto black = ui::Color::blackColor();
        ui::drawAtPointWithAttributes(QStringLiteral("1  Introduction"),
                                      {page.minX() + 24, page.minY() + 20},
                                      textAttributes(16, black, true));
        const QString lines[] = {
            QStringLiteral("A formula in the text reads as follows:"),
            QStringLiteral("the sum of the first n odd numbers is n squared,"),
            QStringLiteral("which the figure below shows for n = 4."),
        };
        // With the page's top at 16 the three lines are drawn at 72, 90 and 108. The loop leaves y
        // at 126, and the figure starts 12 below that, so another line of text pushes the figure
        // down by itself.
        double y = page.minY() + 56;
        for (const QString &line : lines) {
            ui::drawAtPointWithAttributes(line, {page.minX() + 24, y}, textAttributes(12, black));
            y += 18;
        }
        // The figure: nested squares of odd numbers of cells.
        const Point origin{page.minX() + 24, y + 12};
        // The largest square is drawn first because all four share the top left corner: counting
        // upward, each square would hide the smaller ones. What stays visible of square n is a
        // band of 2n - 1 cells, 7, 5, 3 and 1 from the outside in, which adds up to 16, or 4
        // squared.
        for (int n = 4; n >= 1; --n) {
            // The shade runs from 0.28 for n = 4 to 0.82 for n = 1. It scales red and green while
            // blue stays at full strength, so the inner squares are paler than the outer ones.
            const double shade = 1.0 - 0.18 * n;
            ui::Color::colorWithDeviceRedGreenBlueAlpha(shade * 115 / 255.0, shade * 161 / 255.0,
                                                        1.0, 1.0)
                ->set();
            // A cell is 16 units wide, so the outermost square measures 64 by 64.
            ui::RectFill({origin.x, origin.y, 16.0 * n, 16.0 * n});
            auto path = ui::BezierPath::bezierPath();
            path->appendBezierPathWithRect({origin.x, origin.y, 16.0 * n, 16.0 * n});
            ui::Color::blackColor()->setStroke();
            path->stroke();
        }
    }
};

// The outline in the drawer.
class OutlineView : public ui::View
{
    CORE_OBJECT(OutlineView)
public:
    using View::View;
    bool isFlipped() const override { return true; }
    void drawRect(const Rect &) override
    {
        ui::Color::colorWithDeviceWhiteAlpha(0.96, 1)->set();
        ui::RectFill(bounds());
        const QString sections[] = {QStringLiteral("1 Introduction"),
                                    QStringLiteral("  1.1 Odd numbers"),
                                    QStringLiteral("2 Squares"), QStringLiteral("3 Conclusion")};
        // The entries are drawn at 10, 28, 46 and 64 from the top. A subsection is indented only
        // by the two spaces at the start of its string.
        double y = 10;
        for (const QString &s : sections) {
            ui::drawAtPointWithAttributes(s, {8, y}, textAttributes(11, ui::Color::blackColor()));
            y += 18;
        }
    }
};

// The inspector's page.
class InspectorView : public ui::View
{
    CORE_OBJECT(InspectorView)
public:
    using View::View;
    void drawRect(const Rect &) override
    {
        ui::Color::colorWithDeviceWhiteAlpha(0.92, 1)->set();
        ui::RectFill(bounds());
        const auto grey = ui::Color::darkGrayColor();
        const auto black = ui::Color::blackColor();
        // Unflipped: the first line at the top is the highest y.
        double y = bounds().height() - 26;
        // In a view 90 high the rows are drawn at 64, 44 and 24. A fourth would land at 4, and a
        // fifth would fall below the view.
        const std::pair<QString, QString> rows[] = {
            {QStringLiteral("Kind"), QStringLiteral("Section")},
            {QStringLiteral("Author"), QStringLiteral("Ada")},
            {QStringLiteral("Words"), QStringLiteral("142")}};
        for (const auto &[key, value] : rows) {
            ui::drawAtPointWithAttributes(key, {12, y}, textAttributes(11, grey));
            ui::drawAtPointWithAttributes(value, {80, y}, textAttributes(11, black, true));
            y -= 20;
        }
    }
};

// The application's delegate and the owner of the name prompt.
class DemoController : public core::Object
{
    CORE_OBJECT(DemoController)
public:
    // These three are null until the GetName interface is loaded with the controller as its owner,
    // which sets them through the properties registered below. The drawer is no such property:
    // main assigns it directly.
    Ref<ui::Window> panel;
    Ref<ui::View> nameField;
    Ref<ui::View> okButton;
    Ref<ui::Drawer> drawer;
    QStringList log;

    // Both actions close the prompt the same way and differ only in the code, which is how main
    // can tell a confirmed prompt from a cancelled one.
    void stopModal(const core::Id &) { end(ui::RunStoppedResponse); }
    void abortModal(const core::Id &) { end(ui::RunAbortedResponse); }
    void showNavigator(const core::Id &)
    {
        // The main menu exists before main has made the drawer, so the item can be chosen while
        // this is still null. It then does nothing.
        if (drawer)
            drawer->toggle(nullptr);
    }
    void newSection(const core::Id &) { log << QStringLiteral("newSection:"); }

private:
    // Hides the panel and ends the modal session that main runs on it; the code becomes the result
    // of runModalForWindow. The panel is ordered out, not released, so main can still read the
    // name field afterwards.
    void end(int code)
    {
        if (panel)
            panel->orderOut(nullptr);
        ui::Application::sharedApplication()->stopModalWithCode(code);
    }
};

// A null action gives an empty selector, which is what the titles in the menu bar use, and an
// empty key means no shortcut. The item is returned so that a submenu can be attached to it.
Ref<ui::MenuItem> add(const Ref<ui::Menu> &menu, const char *title, const char *action,
                      const char *key)
{
    return menu->addItemWithTitleActionKeyEquivalent(
        QString::fromUtf8(title), action ? core::Selector(action) : core::Selector(),
        QString::fromUtf8(key));
}

// The main menu, as the application's main interface file makes it.
void buildMainMenu(ui::NibLoader &loader)
{
    // The controller has to outlive this function, as main fetches it again through the
    // application's delegate. The loader is handed the reference itself, the application a bare
    // pointer.
    auto controller = core::make<DemoController>();
    loader.addObject(controller, QStringLiteral("controller"));
    ui::Application::sharedApplication()->setDelegate(controller.get());
    auto main = core::make<ui::Menu>(QStringLiteral("Main"));
    // Puts a title without an action into the main menu, hangs an empty menu on it and returns
    // that menu for the caller to fill. The four calls below give the main menu its four items,
    // the number main prints.
    auto submenu = [&](const char *title) {
        auto menu = core::make<ui::Menu>(QString::fromUtf8(title));
        add(main, title, nullptr, "")->setSubmenu(menu);
        return menu;
    };
    auto application = submenu("Quillary");
    add(application, "About Quillary", "showAboutPanel:", "");
    add(application, "Quit Quillary", "terminate:", "q");
    auto file = submenu("File");
    add(file, "New Section", "newSection:", "n");
    add(file, "Close", "performClose:", "w");
    add(file, "Save", "save:", "s");
    auto view = submenu("View");
    // The capital N stands for Command with Shift, which keeps it apart from the small n of New
    // Section. The key event that main sends has both modifiers set.
    add(view, "Show Navigator", "showNavigator:", "N");
    submenu("Window");
    ui::Application::sharedApplication()->setMainMenu(main);
}

// Both registrars are globals, so they are constructed before main runs and the names are known by
// the first loadNibNamed. The first string must match the name passed there, and the second names
// the kind of owner: the application here, the controller for the prompt.
const ui::NibRegistrar mainMenu("MainMenu", "Application", &buildMainMenu);
const ui::NibRegistrar getName("GetName", "DemoController", &ui::designerWidgets<Ui::GetName>);

// The offscreen screen as a picture: each visible window at its place, with a title strip
// that shows the edited mark the way a window manager would.
QImage screenPicture()
{
    const QRect area = QGuiApplication::primaryScreen()->geometry();
    QImage screen(area.size(), QImage::Format_RGB32);
    screen.fill(QColor(58, 110, 165));
    QPainter painter(&screen);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    // Windows are painted in the order of this list, so where two overlap the later one covers the
    // earlier.
    const auto windows = ui::Application::sharedApplication()->windows();
    for (const core::Id &object : *windows) {
        auto *window = static_cast<ui::Window *>(object.get());
        if (!window->isVisible())
            continue;
        // Window geometry is in desktop coordinates while the picture starts at its own zero, so
        // the screen's corner is subtracted. For a screen at (0, 0) nothing changes.
        const QRect g = window->widget()->geometry().translated(-area.topLeft());
        QString title = window->widget()->windowTitle();
        // Qt keeps the placeholder [*] in windowTitle() and leaves its display to the platform.
        // Here it turns into a bullet for an edited document and vanishes otherwise; a title
        // without it stays as it is.
        title.replace(QStringLiteral("[*]"),
                      window->isDocumentEdited() ? QStringLiteral(" \u2022") : QString());
        // The strip lies above the widget's own area, so a window less than 20 pixels from the top
        // has its strip cut off by the edge of the picture.
        const QRect strip(g.x(), g.y() - 20, g.width(), 20);
        painter.fillRect(strip,
                         window->isKeyWindow() ? QColor(220, 220, 220) : QColor(190, 190, 190));
        painter.setPen(Qt::black);
        painter.drawText(strip, Qt::AlignCenter, title);
        // grab() renders the widget into a pixmap, so the contents come out whole even where
        // another window lies over them.
        painter.drawImage(g.topLeft(), window->widget()->grab().toImage());
        painter.setPen(QColor(60, 60, 60));
        // A one pixel pen draws a rectangle one pixel wider and higher than its size. Without the
        // adjustment, the frame of a 420 by 350 area would spill over its right and bottom edges.
        painter.drawRect(strip.united(g).adjusted(0, 0, -1, -1));
    }
    return screen;
}

} // namespace

// The string is the class's name in the runtime, separate from the C++ name. The bodies are empty
// because these views register no properties or methods of their own.
CORE_DEFINE_CLASS(PageView, ui::View, "DemoPageView") {}
CORE_DEFINE_CLASS(OutlineView, ui::View, "DemoOutlineView") {}
CORE_DEFINE_CLASS(InspectorView, ui::View, "DemoInspectorView") {}

CORE_DEFINE_CLASS(DemoController, core::Object, "DemoController")
{
    // A value arrives as a plain object and is cast to the type of the field. The property names
    // are the link to the interface file, so renaming one here breaks the connection without a
    // compile error.
    c.property(
        "panel", [](DemoController &d) { return d.panel; },
        [](DemoController &d, const core::Id &v) { d.panel = core::cast<ui::Window>(v); });
    c.property(
        "nameField", [](DemoController &d) { return d.nameField; },
        [](DemoController &d, const core::Id &v) { d.nameField = core::cast<ui::View>(v); });
    c.property(
        "okButton", [](DemoController &d) { return d.okButton; },
        [](DemoController &d, const core::Id &v) { d.okButton = core::cast<ui::View>(v); });
    // These strings must equal the action names given to the menu items, colon included, as the
    // call is found by name at run time.
    c.method("stopModal:", &DemoController::stopModal);
    c.method("abortModal:", &DemoController::abortModal);
    c.method("showNavigator:", &DemoController::showNavigator);
    c.method("newSection:", &DemoController::newSection);
}

int main(int argc, char **argv)
{
    int failures = 0;
    // The callback holds a reference to the counter in main's frame. Failures are printed as they
    // come and turn the exit code into 1 at the end.
    ui::testing::startHarness(argc, argv, [&failures](const QString &failure) {
        std::fprintf(stderr, "ui_demo_app: %s\n", qPrintable(failure));
        ++failures;
    });
    QString png = QStringLiteral("ui_demo_app.png");
    // The name after --png is consumed by the inner increment, so it isn't examined as an option
    // itself. A trailing --png without a name leaves the default, and the last of several wins.
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--png" && i + 1 < argc)
            png = QString::fromLocal8Bit(argv[++i]);

    ui::Application *app = ui::Application::sharedApplication();
    // Loading the menu is what creates the controller and makes it the delegate, so it must come
    // before the next line. The cast there is unchecked and relies on buildMainMenu having set a
    // DemoController.
    ui::loadNibNamed(QStringLiteral("MainMenu"), app);
    auto *controller = static_cast<DemoController *>(app->delegate());

    // The document window: edited, with the outline in a drawer on its left.
    auto document = core::make<ui::Window>(Rect(190, 260, 420, 330), ui::StandardWindowMask);
    document->setTitle(QStringLiteral("Chapter 1 \u2014 Introduction"));
    document->setDocumentEdited(true);
    auto page = core::make<PageView>(document->contentView()->bounds());
    page->setAutoresizingMask(ui::ViewWidthSizable | ui::ViewHeightSizable);
    document->contentView()->addSubview(page);
    auto drawer = core::make<ui::Drawer>(core::Size{150, 300}, ui::MinXEdge);
    drawer->setContentView(core::make<OutlineView>(Rect(0, 0, 150, 300)));
    drawer->setParentWindow(document.get());
    // This has to happen before the key is typed below, otherwise showNavigator finds no drawer
    // and the window is pictured without it.
    controller->drawer = drawer;
    document->makeKeyAndOrderFront(nullptr);
    // The navigator item opens the drawer, through the responder chain to the delegate.
    ui::testing::typeKey(document.get(), Qt::Key_N, ui::CommandKeyMask | ui::ShiftKeyMask);

    // The inspector in front of it; the document stays the main window.
    auto inspector = core::make<ui::Panel>(Rect(580, 440, 180, 90), ui::TitledWindowMask);
    inspector->setTitle(QStringLiteral("Inspector"));
    inspector->setContentView(core::make<InspectorView>(Rect(0, 0, 180, 90)));
    inspector->makeKeyAndOrderFront(nullptr);

    // The name prompt and an alert, answered by the harness.
    ui::loadNibNamed(QStringLiteral("GetName"), controller);
    // The panel pointer is set by the load just above and would be null before it.
    controller->panel->setFrameOrigin({250, 170});
    QImage picture;
    int alertAnswer = 0;
    ui::testing::ModalScript prompts;
    ui::testing::AlertScript alerts;
    // The expectation is set up before the modal session starts, since the alert runs inside it.
    // The text must match the alert's exactly, including the lone percent sign, which has to come
    // through unchanged.
    alerts.expect(QStringLiteral("ui_demo_app"),
                  QStringLiteral("Add the section \u201cSquares\u201d at 100% of the width?"),
                  ui::AlertDefaultReturn);
    // runModalForWindow doesn't return until the prompt ends, so the answers are queued beforehand
    // and run inside its loop. The picture is taken after typing, so that it shows the name, and
    // before the alert, so that the alert isn't in it. The click on OK comes last because it is
    // meant to end the session.
    prompts.then([&](ui::Window *window) {
        ui::testing::typeText(window, QStringLiteral("Squares"));
        picture = screenPicture();
        alertAnswer = ui::runAlertPanel(
            QString(), QStringLiteral("Add the section \u201cSquares\u201d at 100% of the width?"),
            QStringLiteral("Add"), QStringLiteral("Cancel"), QString());
        ui::testing::clickWidget(controller->okButton->widget());
    });
    const int code = app->runModalForWindow(controller->panel.get());
    // The cast yields null if the widget isn't a line edit, and the title is then printed as
    // empty.
    const auto *field = qobject_cast<QLineEdit *>(controller->nameField->widget());
    std::printf("main menu: %d menus; key window: %s; main window: %s; drawer state %d\n",
                app->mainMenu()->numberOfItems(), qPrintable(app->keyWindow()->title()),
                qPrintable(app->mainWindow()->title()), drawer->state());
    std::printf("name prompt ended with %d, title \"%s\"; alert answered %d\n", code,
                qPrintable(field ? field->text() : QString()), alertAnswer);
    // Saving a null image fails as well, so a script that never ran to the point of taking the
    // picture also ends here.
    if (!picture.save(png, "PNG")) {
        std::fprintf(stderr, "ui_demo_app: cannot write %s\n", qPrintable(png));
        return 1;
    }
    std::printf("wrote %s (%d x %d pixels)\n", qPrintable(png), picture.width(), picture.height());
    ui::Application::shutDown();
    // The counter is read after the shutdown, so failures reported during it still count.
    return failures == 0 ? 0 : 1;
}
