/*
 * Loads interface files by name into owner objects and checks what comes out: outlets, exact
 * classes, geometry, wiring and the count of awakeFromNib calls. The owners record what reaches
 * them, so the tests then drive the loaded windows with clicks and typing and read the owner's
 * fields or its list of heard calls. Unknown names and unknown classes are covered as two
 * different outcomes, a false answer and an exception. A further test compares the class registry
 * and the list of unresolved names with fixed expectations.
 */
#include "TestPanel.h"

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Application.h>
#include <platform/ui/app/Drawer.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/Menu.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/OpenPanel.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Cell.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/format/NumberFormatter.h>
#include <platform/ui/lists/OutlineView.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/text/TextView.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QLineEdit>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>
#include <tests/support/Raised.h>

using namespace ui;
using namespace ui::testing;

// Loaded with an owner: outlets set, the file's own classes made, actions wired, and
// awakeFromNib sent to the objects and the owner.
TEST(Nib, ADesignerFileFillsTheOwnersOutlets)
{
    auto owner = core::make<TestPanelOwner>();
    ASSERT_TRUE(loadNibNamed(QStringLiteral("TestPanel"), owner.get()));
    ASSERT_TRUE(owner->panel);
    // The outlet is typed as a plain window, so only the class object shows that the file's own
    // panel class was made and not a general one.
    EXPECT_EQ(owner->panel->classObject(), TestEscapePanel::staticClass());
    EXPECT_EQ(owner->panel->title(), QStringLiteral("Name"));
    EXPECT_FALSE(owner->panel->isVisible());
    ASSERT_NE(owner->lineEdit(), nullptr);
    ASSERT_TRUE(owner->canvas);
    EXPECT_EQ(owner->canvas->classObject(), TestCanvasView::staticClass());
    EXPECT_EQ(owner->canvas->tag(), 7);
    EXPECT_EQ(owner->canvas->window(), owner->panel.get());
    // The tag must work in both directions: the view carries it, and a search from the content
    // view finds the same object.
    EXPECT_EQ(owner->panel->contentView()->viewWithTag(7), owner->canvas.get());
    EXPECT_EQ(owner->panel->initialFirstResponder(), owner->nameField.get());
    EXPECT_EQ(owner->panel->frameAutosaveName(), QStringLiteral("TestPanel"));
    // Counted rather than flagged, so that a second awakeFromNib to the same object fails too.
    EXPECT_EQ(static_cast<TestCanvasView *>(owner->canvas.get())->awoken, 1);
    EXPECT_EQ(owner->awoken, 1);
    // The frames follow the layout of the file, in the platform's orientation.
    const core::Rect content = owner->panel->contentView()->frame();
    EXPECT_EQ(content.size, (core::Size{320, 150}));
    const core::Rect field = owner->nameField->frame();
    // The y axis grows upwards here, so a field above the canvas has its lower edge beyond the
    // canvas's upper edge.
    EXPECT_GT(field.minY(), owner->canvas->frame().maxY()) << "the field stands above";

    struct Case
    {
        core::Ref<View> button;
        int code;
    };
    // The buttons reach the owner's stopModal: and abortModal: through the file's wiring. Both
    // actions hide the panel before they end the run, hence the check on visibility after each.
    // The same panel is run twice, so the second pass also shows that it can be used again after
    // being hidden.
    for (const Case &c : {Case{owner->okButton, RunStoppedResponse},
                          Case{owner->cancelButton, RunAbortedResponse}}) {
        ModalScript script;
        // The click is made from inside the run, by the script's step, because the run does not
        // return until something ends it.
        script.then([&](Window *) { clickWidget(c.button->widget()); });
        EXPECT_EQ(Application::sharedApplication()->runModalForWindow(owner->panel.get()), c.code);
        EXPECT_FALSE(owner->panel->isVisible());
    }
    snapshot(owner->panel.get(), QStringLiteral("nib-test-panel"));
}

// A window with a drawer, as the section and session files have: the drawer's content is
// the widget that names the class, and the drawer's own button targets it.
TEST(Nib, AWidgetOfTheClassDrawerBecomesTheWindowsDrawer)
{
    auto owner = core::make<TestDocumentOwner>();
    ASSERT_TRUE(loadNibNamed(QStringLiteral("TestDocument"), owner.get()));
    ASSERT_TRUE(owner->mainWin && owner->drawer && owner->page);
    EXPECT_EQ(owner->mainWin->classObject(), Window::staticClass());
    EXPECT_EQ(owner->drawer->parentWindow(), owner->mainWin.get());
    // Loading must not open the drawer; the open call below is what makes the later closed state
    // mean something.
    EXPECT_EQ(owner->drawer->state(), DrawerClosedState);
    EXPECT_EQ(owner->page->window(), owner->mainWin.get());
    // Designer's geometry, in the platform's orientation: 20 from the top of 200 is 80 from
    // the bottom for a view 100 high.
    EXPECT_EQ(owner->page->frame(), core::Rect(10, 80, 200, 100));
    View *drawerContent = owner->drawer->contentView();
    ASSERT_NE(drawerContent, nullptr);
    // The only subview is the drawer's button, so index 0 below can mean nothing else.
    ASSERT_EQ(drawerContent->subviews()->count(), 1);
    owner->mainWin->makeKeyAndOrderFront(nullptr);
    owner->drawer->open();
    // An open drawer's content answers the parent window as its own, not a separate one.
    EXPECT_EQ(drawerContent->window(), owner->mainWin.get());
    auto button = core::cast<View>(drawerContent->subviews()->objectAtIndex(0));
    // The drawer was opened just above, so finding it closed afterwards shows that the button's
    // action reached it.
    clickWidget(button->widget());
    EXPECT_EQ(owner->drawer->state(), DrawerClosedState);
    owner->mainWin->orderOut(nullptr);
}

TEST(Nib, AnUnknownNameAnswersNoAndLeavesTheOutletsNil)
{
    auto owner = core::make<TestPanelOwner>();
    // No interface file is registered as Find, so the load answers false before it touches the
    // owner: no outlet is set and no awakeFromNib is sent.
    EXPECT_FALSE(loadNibNamed(QStringLiteral("Find"), owner.get()));
    EXPECT_FALSE(owner->panel);
    EXPECT_FALSE(owner->nameField);
    EXPECT_EQ(owner->awoken, 0);
    // A class the file names but the process lacks is a fault of the build.
    EXPECT_EQ(raised([&] { loadNibNamed(QStringLiteral("BrokenPanel"), owner.get()); }),
              QStringLiteral("NSInternalInconsistencyException: Interface file BrokenPanel: no "
                             "class NoSuchView"));
}

TEST(Nib, ACodeBuilderMakesTopLevelObjects)
{
    // The builder is registered under a name and an owner class, and the load below finds it by
    // that name, so the registrar has to be made first.
    const NibRegistrar registrar("CodeBuilt", "TestPanelOwner", [](NibLoader &loader) {
        auto window = core::make<Panel>();
        window->setTitle(QStringLiteral("Built"));
        // The second argument is the outlet name: the window arrives in the owner's panel
        // property.
        loader.addObject(window, QStringLiteral("panel"));
        auto drawer = core::make<Drawer>();
        drawer->setParentWindow(window.get());
        // Added without a name, the drawer is a top-level object that fills no outlet.
        loader.addObject(drawer);
    });
    auto owner = core::make<TestPanelOwner>();
    ASSERT_TRUE(loadNibNamed(QStringLiteral("CodeBuilt"), owner.get()));
    ASSERT_TRUE(owner->panel);
    EXPECT_EQ(owner->panel->title(), QStringLiteral("Built"));
    // The owner is woken once for a file built in code too, just as for a designer file.
    EXPECT_EQ(owner->awoken, 1);
}

// Every class and selector that data names resolves: the layer's classes by their names and
// the platform's, and the classes, outlets and actions of the registered interface files
// (the broken test file lists exactly its faults).
TEST(Registry, EveryNamedClassAndSelectorResolves)
{
    const std::pair<const char *, core::Class *> classes[] = {
        {"NSResponder", Responder::staticClass()},
        {"NSView", View::staticClass()},
        {"NSWindow", Window::staticClass()},
        {"NSPanel", Panel::staticClass()},
        {"NSApplication", Application::staticClass()},
        {"NSMenu", Menu::staticClass()},
        {"NSMenuItem", MenuItem::staticClass()},
        {"NSDrawer", Drawer::staticClass()},
        {"NSEvent", Event::staticClass()},
        {"NSSavePanel", SavePanel::staticClass()},
        {"NSOpenPanel", OpenPanel::staticClass()},
    };
    // Each class is looked up twice, by the platform's name and by the name it gives itself, and
    // both must lead to the same class object. NSView, for example, has to answer View's.
    for (const auto &[name, cls] : classes) {
        EXPECT_EQ(core::Class::named(QString::fromLatin1(name)), cls) << name;
        EXPECT_EQ(core::Class::named(cls->name()), cls) << name;
    }
    EXPECT_TRUE(Window::staticClass()->instancesRespondToSelector(core::Selector("performClose:")));
    EXPECT_TRUE(
        Application::staticClass()->instancesRespondToSelector(core::Selector("terminate:")));
    // Two classes registered under one name would make a lookup by name ambiguous, so the list of
    // collisions must be empty.
    EXPECT_EQ(core::detail::classRegistrationCollisions(), QStringList());
    // The list is compared whole and in order. A name left unresolved in any other registered file
    // adds a line and fails the test, and a fault added to BrokenPanel needs its line here.
    EXPECT_EQ(NibRegistry::unresolvedNames(),
              (QStringList{
                  QStringLiteral("BrokenPanel: NoSuchView is no view class"),
                  QStringLiteral("BrokenPanel: no object missingField for the "
                                 "initialFirstResponder of Form"),
                  QStringLiteral("BrokenPanel: TestPanelOwner has no outlet picture"),
                  QStringLiteral("BrokenPanel: no receiver of the action noSuchAction: of "
                                 "pushButton"),
                  QStringLiteral("BrokenPanel: no object nowhere for the target of pushButton_2"),
              }));
}

// A list window from an interface file: its table, outline and text view are connected to the
// owner as data source, delegate and target, the table's columns keep the file's identifiers
// and formatter, and the field formats with the file's formatter; the owner hears the views
// as a user drives them.
TEST(Nib, ListsAndTextViewsConnectToTheOwner)
{
    auto owner = core::make<TestListsOwner>();
    ASSERT_TRUE(loadNibNamed(QStringLiteral("TestLists"), owner.get()));
    // The outlets are typed as plain views. A cast to the wrong kind gives null, which the
    // assertion below catches before anything is used.
    auto table = core::cast<TableView>(owner->table);
    auto outline = core::cast<OutlineView>(owner->outline);
    auto notes = core::cast<TextView>(owner->notes);
    auto amount = core::cast<TextField>(owner->amount);
    ASSERT_TRUE(table && outline && notes && amount && owner->listWindow);
    EXPECT_EQ(table->classObject(), TableView::staticClass());
    // The owner plays several roles through separate interfaces. Each cast picks the part of the
    // object that the view holds, whose address can differ from that of the owner itself.
    EXPECT_EQ(table->dataSource(), static_cast<TableViewDataSource *>(owner.get()));
    EXPECT_EQ(table->delegate(), static_cast<TableViewDelegate *>(owner.get()));
    EXPECT_EQ(table->target(), owner.get());
    EXPECT_EQ(table->doubleAction(), core::Selector("openRow:"));
    EXPECT_EQ(outline->outlineDataSource(), static_cast<OutlineViewDataSource *>(owner.get()));
    EXPECT_EQ(outline->outlineDelegate(), static_cast<OutlineViewDelegate *>(owner.get()));
    EXPECT_EQ(notes->delegate(), static_cast<TextViewDelegate *>(owner.get()));

    ASSERT_EQ(table->numberOfColumns(), 2);
    TableColumn *title = table->tableColumnWithIdentifier(core::str(QStringLiteral("title")));
    TableColumn *year = table->tableColumnWithIdentifier(core::str(QStringLiteral("year")));
    ASSERT_TRUE(title && year);
    EXPECT_EQ(table->indexOfTableColumn(year), 1);
    EXPECT_EQ(title->title(), QStringLiteral("Title"));
    EXPECT_EQ(year->width(), 120);
    // The formatter belongs to one column: the title column must have none while the year column
    // has the file's.
    EXPECT_FALSE(title->dataCell()->formatter());
    auto yearFormat = core::cast<NumberFormatter>(year->dataCell()->formatter());
    ASSERT_TRUE(yearFormat);
    EXPECT_EQ(yearFormat->format(), QStringLiteral("0"));
    ASSERT_EQ(outline->numberOfColumns(), 1);
    // Identifiers are objects, so their description is compared with the text.
    EXPECT_EQ(core::describe(
                  core::cast<TableColumn>(outline->tableColumns()->objectAtIndex(0))->identifier()),
              QStringLiteral("Chapter"));
    auto amountFormat = core::cast<NumberFormatter>(amount->formatter());
    ASSERT_TRUE(amountFormat);
    EXPECT_EQ(amountFormat->format(), QStringLiteral("#,##0.00"));
    // The expected text comes from the formatter itself and not from a literal, so the test shows
    // that the field uses its formatter without fixing the separators.
    amount->setObjectValue(core::Number::withDouble(1234.5));
    EXPECT_EQ(amount->stringValue(),
              amountFormat->stringForObjectValue(core::Number::withDouble(1234.5)));

    // Driven by a user.
    Window *window = owner->listWindow.get();
    window->makeKeyAndOrderFront(nullptr);
    // Three rows match the owner's three titles; the outline has two because the root has two
    // children and neither has any of its own.
    EXPECT_EQ(table->numberOfRows(), 3);
    EXPECT_EQ(outline->numberOfRows(), 2);
    // With editing off, the double click below is free to send the double action instead of
    // starting an edit in the cell.
    title->setEditable(false);
    const core::Rect second = table->frameOfCellAtColumnRow(0, 1);
    // Column 0, row 1 is the second row, and the last argument makes it a double click. It gives
    // two entries: the selection change, then "open row 1", as rows count from zero.
    click(table.get(), {second.midX(), second.midY()}, 0, 2);
    const core::Rect chapter = outline->frameOfCellAtColumnRow(0, 1);
    // Aims 10 in from the right edge, well away from the indented left side of the outline's cell.
    click(outline.get(), {chapter.maxX() - 10, chapter.midY()});
    window->makeFirstResponder(notes.get());
    typeText(window, QStringLiteral("ok"));
    // The order is part of the check: selection comes before the double action, and the two typed
    // letters give one text change each.
    EXPECT_EQ(owner->heard, (QStringList{"table selection", "open row 1", "outline selection",
                                         "text changed", "text changed"}));
    snapshot(window, QStringLiteral("ui.app.nib-lists"));
    window->orderOut(nullptr);
}
