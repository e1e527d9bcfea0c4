/*
 * Checks the preferences window: a pop-up chooses among pages, and each page moves its values
 * between the settings and its controls. When the window becomes key the pages load, and when it
 * resigns key they write. The general page is tested next to SecondPage, a small page that counts
 * its loads. Controller and pages are shared by the tests and keep their state, so SetUp clears
 * the stored settings and adds the pages once.
 */
#include "../PaneloreTestEnvironment.h"

#include <interfacekit/panels/GeneralPreferencesPageController.h>
#include <interfacekit/panels/PreferencesController.h>
#include <interfacekit/panels/PreferencesPageProtocol.h>

#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Box.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/system/UserDefaults.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

using panelore::GeneralPreferencesPageController;

namespace {

// A second page: one setting, "secondSetting", shown in a field.
class SecondPage : public core::Object, public panelore::PreferencesPageProtocol
{
    CORE_OBJECT(SecondPage)
public:
    SecondPage()
    {
        _view = core::make<ui::View>(core::Rect(0, 0, 300, 120));
        field = core::make<ui::TextField>(core::Rect(20, 60, 200, 24));
        _view->addSubview(field);
    }
    QString title() override { return QStringLiteral("Second"); }
    ui::View *pageView() override { return _view.get(); }
    void preferencesDidBecomeKey() override
    {
        // Counted so that a test can see a reload that changes nothing else about the window.
        ++becameKey;
        field->setStringValue(settings()->stringForKey(QStringLiteral("secondSetting")));
    }
    void preferencesDidResignKey() override
    {
        // Writes what the field holds, edited or not, so the field has to be loaded before the
        // window first resigns key.
        settings()->setObjectForKey(core::str(field->stringValue()),
                                    QStringLiteral("secondSetting"));
    }
    // Adds this page's factory value to a dictionary that all pages fill. Both setDefaults and
    // registerDefaults of the controller draw on it.
    void registerDefaults(core::MutableDictionary *defaults) override
    {
        defaults->setObjectForKey(core::str(QStringLiteral("factory")),
                                  QStringLiteral("secondSetting"));
    }
    static core::UserDefaults *settings() { return core::UserDefaults::standardUserDefaults(); }

    core::Ref<ui::View> _view;
    core::Ref<ui::TextField> field;
    // Goes on counting from test to test because the page is shared; compare differences, not
    // totals.
    int becameKey = 0;
};

} // namespace

CORE_DEFINE_CLASS(SecondPage, core::Object, "PaneloreTestSecondPage") {}

namespace {

// Bears the name of the class under test, which is written panelore::PreferencesController here.
class PreferencesController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Values stored by an earlier test would hide the registered defaults.
        for (const char *key : {"showContainerView", "showListView", "secondSetting"})
            settings()->removeObjectForKey(QString::fromLatin1(key));
        controller = panelore::PreferencesController::sharedController();
        ASSERT_TRUE(controller->mainWin() && controller->box() && controller->popUp());
        // The shared controller outlives a test. Adding the pages each time would make the pop-up
        // list four of them in the second test.
        if (controller->pages().empty()) {
            controller->addPage(GeneralPreferencesPageController::controller());
            controller->addPage(core::make<SecondPage>());
        }
        // The indexes follow the order of the addPage calls above.
        general = core::cast<GeneralPreferencesPageController>(controller->pages()[0]);
        second = core::cast<SecondPage>(controller->pages()[1]);
        // A window to take the key state away from the preferences window, which is what makes the
        // pages write.
        other = core::make<ui::Window>(core::Rect(600, 100, 200, 100), ui::TitledWindowMask);
    }
    void TearDown() override
    {
        controller->mainWin()->orderOut(nullptr);
        other->orderOut(nullptr);
    }
    static core::UserDefaults *settings() { return core::UserDefaults::standardUserDefaults(); }
    // What the settings file holds, read by a second reader.
    static long long stored(const char *key)
    {
        // A new object on the same domain doesn't share the values held in memory by the standard
        // one, so it sees a change only once it has been written.
        auto reader = core::make<core::UserDefaults>(settings()->domain());
        return reader->integerForKey(QString::fromLatin1(key));
    }

    core::Ref<panelore::PreferencesController> controller;
    core::Ref<GeneralPreferencesPageController> general;
    core::Ref<SecondPage> second;
    core::Ref<ui::Window> other;
};

} // namespace

// The pop-up lists the pages in order; choosing one shows its view in the box.
TEST_F(PreferencesController, PopUpChoosesThePage)
{
    EXPECT_EQ(controller->popUp()->itemTitles(),
              (QStringList{QStringLiteral("General"), QStringLiteral("Second")}));
    EXPECT_EQ(general->title(), panelore::Panelore::localizedString(QStringLiteral("General")));
    controller->showMainWin(nullptr);
    EXPECT_TRUE(controller->mainWin()->isKeyWindow());
    EXPECT_EQ(controller->box()->contentView(), general->pageView());
    EXPECT_EQ(controller->mainWin()->frameAutosaveName(), QStringLiteral("Preferences"));

    // Key presses go to the first responder, so the pop-up has to be it before the arrow keys can
    // choose a page.
    controller->mainWin()->makeFirstResponder(controller->popUp());
    ui::testing::typeKey(controller->mainWin(), Qt::Key_Down);
    EXPECT_EQ(controller->popUp()->indexOfSelectedItem(), 1);
    EXPECT_EQ(controller->box()->contentView(), second->pageView());
    // Also leaves General chosen on the shared controller; the next test clicks a switch on that
    // page.
    ui::testing::typeKey(controller->mainWin(), Qt::Key_Up);
    EXPECT_EQ(controller->box()->contentView(), general->pageView());
}

// Becoming key loads the switches; a real click and the window resigning key write the
// settings file.
TEST_F(PreferencesController, SwitchesFollowTheSettings)
{
    // Set before the window is shown, since the pages load when it becomes key. The two values
    // differ, so switches that were mixed up would be noticed.
    settings()->setIntegerForKey(0, QStringLiteral("showContainerView"));
    settings()->setIntegerForKey(1, QStringLiteral("showListView"));
    settings()->setObjectForKey(core::str(QStringLiteral("kept")), QStringLiteral("secondSetting"));
    controller->showMainWin(nullptr);
    EXPECT_EQ(general->containerViewCell()->state(), 0);
    EXPECT_EQ(general->listViewCell()->state(), 1);
    // Loaded too, although its page is not the one in the box: every page is told, not just the
    // one chosen.
    EXPECT_EQ(second->field->stringValue(), QStringLiteral("kept"));

    ui::Button *toggle = general->containerViewCell();
    ui::testing::click(toggle, {8, toggle->bounds().midY()});
    EXPECT_EQ(toggle->state(), 1);
    ui::testing::snapshot(controller->mainWin(), QStringLiteral("panelore_preferences"));
    other->makeKeyAndOrderFront(nullptr);
    EXPECT_FALSE(controller->mainWin()->isKeyWindow());
    // The click took this from 0 to 1; showListView was 1 from the start and must come through the
    // write unchanged.
    EXPECT_EQ(stored("showContainerView"), 1);
    EXPECT_EQ(stored("showListView"), 1);
}

// Restoring the factory values with the window open writes them and shows them at once;
// registerDefaults registers every page's.
TEST_F(PreferencesController, FactoryValues)
{
    // Both are the opposite of the factory values 0 and 1, so the checks after setDefaults can't
    // pass on values that merely stayed.
    settings()->setIntegerForKey(1, QStringLiteral("showContainerView"));
    settings()->setIntegerForKey(0, QStringLiteral("showListView"));
    controller->showMainWin(nullptr);
    EXPECT_EQ(general->containerViewCell()->state(), 1);
    const int becameKey = second->becameKey;
    controller->setDefaults(nullptr);
    EXPECT_EQ(settings()->integerForKey(QStringLiteral("showContainerView")), 0);
    EXPECT_EQ(settings()->integerForKey(QStringLiteral("showListView")), 1);
    EXPECT_EQ(settings()->stringForKey(QStringLiteral("secondSetting")), QStringLiteral("factory"));
    EXPECT_EQ(general->containerViewCell()->state(), 0);
    EXPECT_EQ(general->listViewCell()->state(), 1);
    // The window was already key, so the one extra load comes from setDefaults, which has the
    // pages read the new values again.
    EXPECT_EQ(second->becameKey, becameKey + 1);

    // setDefaults has stored real values. With them gone, what is read below can only be the
    // registered defaults.
    for (const char *key : {"showContainerView", "showListView", "secondSetting"})
        settings()->removeObjectForKey(QString::fromLatin1(key));
    controller->registerDefaults();
    // Includes registered defaults as well as stored values, which is why "factory" is found in
    // it.
    const core::Ref<core::Dictionary> all = settings()->dictionaryRepresentation();
    EXPECT_EQ(settings()->integerForKey(QStringLiteral("showContainerView")), 0);
    EXPECT_EQ(settings()->integerForKey(QStringLiteral("showListView")), 1);
    EXPECT_EQ(all->stringForKey(QStringLiteral("secondSetting")), QStringLiteral("factory"));
}

// The page class is made by name, a new page each time.
TEST_F(PreferencesController, PagesAreMadeByName)
{
    core::Class *cls = core::Class::named(QStringLiteral("GeneralPreferencesPageController"));
    ASSERT_TRUE(cls);
    // Calls the class method through the runtime, knowing the class by its name alone. Each call
    // gives a separate page, so two callers don't share controls.
    const core::Id first = cls->perform("controller").object();
    const core::Id again = cls->perform("controller").object();
    ASSERT_TRUE(core::cast<GeneralPreferencesPageController>(first));
    EXPECT_NE(first, again);
    EXPECT_TRUE(core::cast<GeneralPreferencesPageController>(first)->pageView());
}
