/*
 * Checks how the inspector panel picks an inspector by the class of its client and hands actions
 * on to it. Two test inspectors are registered under runtime class names, one for ClientA and one
 * for ClientB, and write down each call in heard. Activating a client finds its inspector, tells
 * it the client and the page to show, and puts its view and title into the panel. Tests clear
 * heard before a step, so that the list afterwards holds just the calls of that step, in order.
 */
#include "../PaneloreTestEnvironment.h"

#include <interfacekit/panels/InfoPanelController.h>
#include <interfacekit/panels/InspectorProtocol.h>

#include <platform/ui/app/Application.h>
#include <platform/ui/app/Menu.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/controls/Box.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

namespace {

// Records what the panel tells it; its view names the client.
class TestInspector : public core::Object, public panelore::InspectorProtocol
{
    CORE_OBJECT(TestInspector)
public:
    TestInspector()
    {
        // The same 314 by 277 that ActionsReachTheInspectorShown sets as the panel's smallest
        // size.
        _box = core::make<ui::Box>(core::Rect(0, 0, 314, 277));
        _box->setTitle(QStringLiteral("Attributes"));
        _label = core::make<ui::TextField>(core::Rect(0, 0, 200, 24));
        _label->setEditable(false);
        _box->setContentView(_label);
    }
    ui::View *inspectorView() override { return _box.get(); }
    void activateClient(const core::Id &client) override
    {
        // The client may be nil; it is then heard as "activateClient: (null)".
        _client = client;
        heard << QStringLiteral("activateClient: %1").arg(core::describe(client));
        _label->setStringValue(core::describe(client));
    }
    void deactivate() override { heard << QStringLiteral("deactivate"); }
    core::Id client() override { return _client; }
    long tagOfCurrentPage() override { return _tag; }
    void showPageWithTag(long tag) override
    {
        // Kept so that tagOfCurrentPage gives it back: the controller asks the inspector in use
        // for its page and passes it to the next one.
        _tag = tag;
        heard << QStringLiteral("showPageWithTag: %1").arg(tag);
    }
    void showFirstPage() override { heard << QStringLiteral("showFirstPage"); }

    core::Ref<ui::Box> _box;
    core::Ref<ui::TextField> _label;
    core::Id _client;
    long _tag = 0;
    // The calls in the order they came; tests compare the whole list, so an extra call fails as
    // well as a missing one.
    QStringList heard;
};

// Titled, takes user information, and has actions of its own.
class TitledInspector : public TestInspector
{
    CORE_OBJECT(TitledInspector)
public:
    // Gives the window title "Notes Inspector". TestInspector has no title of its own, and the
    // panel then uses the client's class name, as in "PaneloreClientA Inspector".
    QString title() override { return QStringLiteral("Notes"); }
    // Returning true says that the client has been taken, so the controller doesn't call
    // activateClient as well: the list heard for b holds it once, from the call made here.
    bool activateClientUserInfo(const core::Id &client, const core::Id &userInfo) override
    {
        activateClient(client);
        heard << QStringLiteral("userInfo %1").arg(core::describe(userInfo));
        return true;
    }
    // What validateMenuItem: answers. The controller's answer follows it for an action that this
    // inspector doesn't implement.
    bool validates = false;
};

// The description is the name, which makes the heard lines readable, as in "activateClient: a1".
class ClientA : public core::Object
{
    CORE_OBJECT(ClientA)
public:
    explicit ClientA(QString name = {}) : _name(std::move(name)) {}
    QString description() const override { return _name; }
    QString _name;
};

// Left unregistered on purpose of the lookup: its superclass has an inspector, yet a client of
// this class gets none.
class ClientASub : public ClientA
{
    CORE_OBJECT(ClientASub)
public:
    using ClientA::ClientA;
};

// Derives from ClientA but is registered itself, so it gets the titled inspector and not the one
// of its superclass.
class ClientB : public ClientA
{
    CORE_OBJECT(ClientB)
public:
    using ClientA::ClientA;
};

} // namespace

// These runtime names, not the C++ ones, are what SetUp registers and what the window title shows.
CORE_DEFINE_CLASS(TestInspector, core::Object, "PaneloreTestInspector") {}
CORE_DEFINE_CLASS(TitledInspector, TestInspector, "PaneloreTitledInspector")
{
    // Actions are found by selector at run time, so they have to be defined here; a C++ method
    // alone would not be reached from a menu. The sender's class is recorded to show who is passed
    // along.
    c.method("inspectAgain:", [](TitledInspector &i, const core::Id &sender) {
        i.heard << QStringLiteral("inspectAgain: %1")
                       .arg(sender ? sender->className() : QStringLiteral("nil"));
    });
    // TestInspector defines neither cut: nor delete:, which lets the second test compare an
    // inspector that has them with one that doesn't.
    c.method("cut:",
             [](TitledInspector &i, const core::Id &) { i.heard << QStringLiteral("cut:"); });
    c.method("delete:",
             [](TitledInspector &i, const core::Id &) { i.heard << QStringLiteral("delete:"); });
    c.method("validateMenuItem:", [](TitledInspector &i, const core::Id &) { return i.validates; });
}
CORE_DEFINE_CLASS(ClientA, core::Object, "PaneloreClientA") {}
CORE_DEFINE_CLASS(ClientASub, ClientA, "PaneloreClientASub") {}
CORE_DEFINE_CLASS(ClientB, ClientA, "PaneloreClientB") {}

namespace {

// Bears the name of the class under test, which is therefore written panelore::InspectorController
// throughout.
class InspectorController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = panelore::InspectorController::controller();
        // A fatal failure in SetUp keeps the test body from running, so the tests use the panel
        // and the box without checking them.
        ASSERT_TRUE(controller->panel() && controller->noInspectorBox());
        controller->registerInspectorControllerClassForClass(
            QStringLiteral("PaneloreTestInspector"), QStringLiteral("PaneloreClientA"));
        controller->registerInspectorControllerClassForClass(
            QStringLiteral("PaneloreTitledInspector"), QStringLiteral("PaneloreClientB"));
    }
    void TearDown() override { controller->panel()->orderOut(nullptr); }

    // Null if the client's class has no inspector. The pointer is borrowed: the controller keeps
    // the inspector.
    TestInspector *inspectorFor(const core::Id &client)
    {
        return dynamic_cast<TestInspector *>(controller->controllerForClient(client).get());
    }
    ui::View *shown() const { return controller->panel()->contentView(); }
    QString title() const { return controller->panel()->title(); }

    core::Ref<panelore::InspectorController> controller;
};

} // namespace

// Clients of one class share one inspector, which keeps its page; another class's
// inspector takes over with the same page; a subclass of a registered class and nil show
// the empty view.
TEST_F(InspectorController, ShowsTheInspectorOfTheClientsClass)
{
    const auto a1 = core::make<ClientA>(QStringLiteral("a1"));
    const auto a2 = core::make<ClientA>(QStringLiteral("a2"));
    const auto b = core::make<ClientB>(QStringLiteral("b"));
    const auto sub = core::make<ClientASub>(QStringLiteral("sub"));
    EXPECT_EQ(shown(), controller->noInspectorBox());
    EXPECT_EQ(title(), QStringLiteral("Inspector"));
    EXPECT_EQ(controller->panel()->minSize(), controller->panel()->frame().size);
    EXPECT_EQ(controller->panel()->frameAutosaveName(), QStringLiteral("Inspector"));

    controller->activateClient(a1);
    TestInspector *first = inspectorFor(a1);
    ASSERT_TRUE(first);
    EXPECT_EQ(controller->currentInspector().get(), first);
    EXPECT_EQ(shown(), first->inspectorView());
    EXPECT_EQ(title(), QStringLiteral("PaneloreClientA Inspector"));
    EXPECT_EQ(controller->client(), a1);
    // Set on the inspector itself, behind the controller's back. The tag 3 heard in the next two
    // steps can therefore only come from the controller asking for tagOfCurrentPage.
    first->showPageWithTag(3);
    first->heard.clear();
    controller->activateClient(a2);
    EXPECT_EQ(inspectorFor(a2), first);
    // Between clients of one class there is no deactivate, just the new client and the page again.
    EXPECT_EQ(first->heard, (QStringList{QStringLiteral("activateClient: a2"),
                                         QStringLiteral("showPageWithTag: 3")}));

    // Another class: the old inspector hears deactivate last, and the new one gets client, user
    // information and then page 3 from its predecessor.
    controller->activateClientUserInfo(b, core::str(QStringLiteral("extra")));
    auto *titled = dynamic_cast<TitledInspector *>(inspectorFor(b));
    ASSERT_TRUE(titled);
    EXPECT_EQ(first->heard.last(), QStringLiteral("deactivate"));
    EXPECT_EQ(titled->heard,
              (QStringList{QStringLiteral("activateClient: b"), QStringLiteral("userInfo extra"),
                           QStringLiteral("showPageWithTag: 3")}));
    EXPECT_EQ(title(), QStringLiteral("Notes Inspector"));
    ui::testing::drainRunLoop();

    titled->heard.clear();
    controller->activateClient(sub);
    EXPECT_EQ(shown(), controller->noInspectorBox());
    EXPECT_EQ(title(), QStringLiteral("Inspector"));
    // The titled inspector stays the current one although its view is gone, and it is not told
    // about the client it can't show.
    EXPECT_EQ(controller->currentInspector().get(), titled);
    EXPECT_TRUE(titled->heard.isEmpty());
    EXPECT_EQ(controller->controllerForClient(sub), nullptr);

    controller->show();
    ui::testing::snapshot(controller->panel(), QStringLiteral("panelore_inspector_empty"));
    // Unlike a client without an inspector, nil is passed on to the current inspector, so that it
    // can let go of its client.
    controller->activateClient(nullptr);
    EXPECT_EQ(titled->heard, QStringList{QStringLiteral("activateClient: (null)")});
    EXPECT_EQ(shown(), controller->noInspectorBox());
    EXPECT_EQ(title(), QStringLiteral("Inspector"));

    // A later registration forgets the inspector made for the earlier one.
    controller->registerInspectorControllerClassForClass(QStringLiteral("PaneloreTestInspector"),
                                                         QStringLiteral("PaneloreClientA"));
    EXPECT_NE(inspectorFor(a1), first);
    // A class name that can't be found is no error: activating the client shows the empty view.
    controller->registerInspectorControllerClassForClass(QStringLiteral("NoSuchInspector"),
                                                         QStringLiteral("PaneloreClientA"));
    controller->activateClient(a1);
    EXPECT_EQ(shown(), controller->noInspectorBox());
}

// With the panel key, menu actions that only the inspector shown implements are enabled and
// reach it through the responder chain; cut: and delete: are passed on.
TEST_F(InspectorController, ActionsReachTheInspectorShown)
{
    const auto b = core::make<ClientB>(QStringLiteral("b"));
    controller->activateClient(b);
    auto *titled = dynamic_cast<TitledInspector *>(inspectorFor(b));
    ASSERT_TRUE(titled);
    titled->heard.clear();
    controller->setMinSize({314, 277});
    controller->show();
    // The search for an action's target starts at the key window, so the checks below mean nothing
    // unless the panel is key.
    ASSERT_TRUE(controller->panel()->isKeyWindow());
    ui::testing::snapshot(controller->panel(), QStringLiteral("panelore_inspector"));
    EXPECT_EQ(controller->panel()->minSize(), core::Size(314, 277));

    auto menu = core::make<ui::Menu>(QStringLiteral("Inspector"));
    // The items get no target, which sends their actions along the responder chain.
    menu->addItemWithTitleActionKeyEquivalent(QStringLiteral("Again"),
                                              core::Selector("inspectAgain:"), QString());
    menu->addItemWithTitleActionKeyEquivalent(QStringLiteral("Nobody"),
                                              core::Selector("nobodyAnswersThis:"), QString());
    // The test inspectors define no runtime method for this one; it gets to them through
    // InspectorProtocol.
    menu->addItemWithTitleActionKeyEquivalent(QStringLiteral("Attributes"),
                                              core::Selector("showFirstPage"), QString());
    ui::Application *app = ui::Application::sharedApplication();
    // The controller offers itself as the target for what its inspector implements, and then
    // passes the action on.
    EXPECT_EQ(app->targetForAction(core::Selector("inspectAgain:")), controller.get());
    menu->update();
    EXPECT_TRUE(menu->itemAtIndex(0)->isEnabled());
    EXPECT_FALSE(menu->itemAtIndex(1)->isEnabled());
    EXPECT_TRUE(menu->itemAtIndex(2)->isEnabled());
    // The action is implemented, so the answer is true even while the inspector's validates is
    // false. For the unimplemented action at index 1 the answer follows validates: false now, true
    // after it is set.
    EXPECT_TRUE(controller->validateMenuItem(core::Id(menu->itemAtIndex(0))));
    EXPECT_FALSE(controller->validateMenuItem(core::Id(menu->itemAtIndex(1))));
    titled->validates = true;
    EXPECT_TRUE(controller->validateMenuItem(core::Id(menu->itemAtIndex(1))));
    titled->validates = false;

    menu->performActionForItemAtIndex(0);
    menu->performActionForItemAtIndex(2);
    // The menu item is still the sender when the action arrives, not the controller that passed it
    // on.
    EXPECT_EQ(titled->heard, (QStringList{QStringLiteral("inspectAgain: MenuItem"),
                                          QStringLiteral("showFirstPage")}));
    titled->heard.clear();
    controller->cut(nullptr);
    controller->delete_(nullptr);
    EXPECT_EQ(titled->heard, (QStringList{QStringLiteral("cut:"), QStringLiteral("delete:")}));

    // An inspector without them: nothing is passed on, nothing raised.
    controller->activateClient(core::make<ClientA>(QStringLiteral("a")));
    TestInspector *plain = dynamic_cast<TestInspector *>(controller->currentInspector().get());
    ASSERT_TRUE(plain);
    plain->heard.clear();
    controller->cut(nullptr);
    controller->delete_(nullptr);
    EXPECT_TRUE(plain->heard.isEmpty());
    // What the controller answers to changes with the inspector shown: the same selector had it as
    // target while b was active.
    EXPECT_EQ(app->targetForAction(core::Selector("inspectAgain:")), nullptr);
}
