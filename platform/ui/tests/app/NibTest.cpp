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
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>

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
    EXPECT_EQ(owner->panel->classObject(), TestEscapePanel::staticClass());
    EXPECT_EQ(owner->panel->title(), QStringLiteral("Name"));
    EXPECT_FALSE(owner->panel->isVisible());
    ASSERT_NE(owner->lineEdit(), nullptr);
    ASSERT_TRUE(owner->canvas);
    EXPECT_EQ(owner->canvas->classObject(), TestCanvasView::staticClass());
    EXPECT_EQ(owner->canvas->tag(), 7);
    EXPECT_EQ(owner->canvas->window(), owner->panel.get());
    EXPECT_EQ(owner->panel->contentView()->viewWithTag(7), owner->canvas.get());
    EXPECT_EQ(owner->panel->initialFirstResponder(), owner->nameField.get());
    EXPECT_EQ(owner->panel->frameAutosaveName(), QStringLiteral("TestPanel"));
    EXPECT_EQ(static_cast<TestCanvasView *>(owner->canvas.get())->awoken, 1);
    EXPECT_EQ(owner->awoken, 1);
    // The frames follow the layout of the file, in the platform's orientation.
    const core::Rect content = owner->panel->contentView()->frame();
    EXPECT_EQ(content.size, (core::Size{320, 150}));
    const core::Rect field = owner->nameField->frame();
    EXPECT_GT(field.minY(), owner->canvas->frame().maxY()) << "the field stands above";

    struct Case
    {
        core::Ref<View> button;
        int code;
    };
    for (const Case &c : {Case{owner->okButton, RunStoppedResponse},
                          Case{owner->cancelButton, RunAbortedResponse}}) {
        ModalScript script;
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
    EXPECT_EQ(owner->drawer->state(), DrawerClosedState);
    EXPECT_EQ(owner->page->window(), owner->mainWin.get());
    // Designer's geometry, in the platform's orientation: 20 from the top of 200 is 80 from
    // the bottom for a view 100 high.
    EXPECT_EQ(owner->page->frame(), core::Rect(10, 80, 200, 100));
    View *drawerContent = owner->drawer->contentView();
    ASSERT_NE(drawerContent, nullptr);
    ASSERT_EQ(drawerContent->subviews()->count(), 1);
    owner->mainWin->makeKeyAndOrderFront(nullptr);
    owner->drawer->open();
    EXPECT_EQ(drawerContent->window(), owner->mainWin.get());
    auto button = core::cast<View>(drawerContent->subviews()->objectAtIndex(0));
    clickWidget(button->widget());
    EXPECT_EQ(owner->drawer->state(), DrawerClosedState);
    owner->mainWin->orderOut(nullptr);
}

TEST(Nib, AnUnknownNameAnswersNoAndLeavesTheOutletsNil)
{
    auto owner = core::make<TestPanelOwner>();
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
    const NibRegistrar registrar("CodeBuilt", "TestPanelOwner", [](NibLoader &loader) {
        auto window = core::make<Panel>();
        window->setTitle(QStringLiteral("Built"));
        loader.addObject(window, QStringLiteral("panel"));
        auto drawer = core::make<Drawer>();
        drawer->setParentWindow(window.get());
        loader.addObject(drawer);
    });
    auto owner = core::make<TestPanelOwner>();
    ASSERT_TRUE(loadNibNamed(QStringLiteral("CodeBuilt"), owner.get()));
    ASSERT_TRUE(owner->panel);
    EXPECT_EQ(owner->panel->title(), QStringLiteral("Built"));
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
    for (const auto &[name, cls] : classes) {
        EXPECT_EQ(core::Class::named(QString::fromLatin1(name)), cls) << name;
        EXPECT_EQ(core::Class::named(cls->name()), cls) << name;
    }
    EXPECT_TRUE(Window::staticClass()->instancesRespondToSelector(core::Selector("performClose:")));
    EXPECT_TRUE(
        Application::staticClass()->instancesRespondToSelector(core::Selector("terminate:")));
    EXPECT_EQ(core::detail::classRegistrationCollisions(), QStringList());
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
