#include <platform/ui/app/Application.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/Menu.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/Menu_p.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>
#include <platform/ui/text/TextView.h>

#include "TestPanel.h"

#include <platform/core/runtime/Class.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::testing;

namespace {

QStringList received;

QString senderName(const core::Id &sender)
{
    return sender ? sender->className() : QStringLiteral("nil");
}

// The first responder of the key window.
class ChainView : public View
{
    CORE_OBJECT(ChainView)
public:
    using View::View;
    bool acceptsFirstResponder() const override { return true; }
};

// What a session answers: the actions that its windows forward to it.
class TestSession : public core::Object
{
    CORE_OBJECT(TestSession)
};

// A window's delegate that handles its own actions and passes on every action its session
// implements, answering YES for them in respondsToSelector.
class ForwardingDelegate : public core::Object
{
    CORE_OBJECT(ForwardingDelegate)
public:
    core::Ref<TestSession> session = core::make<TestSession>();

    bool respondsToSelector(core::Selector sel) const override
    {
        return core::Object::respondsToSelector(sel) || session->respondsToSelector(sel);
    }
    QByteArray methodSignatureForSelector(core::Selector sel) const override
    {
        const QByteArray own = core::Object::methodSignatureForSelector(sel);
        return own.isEmpty() ? session->methodSignatureForSelector(sel) : own;
    }
    void forwardInvocation(core::Invocation &invocation) override
    {
        invocation.invokeWithTarget(session.get());
    }
};

class ApplicationDelegate : public core::Object
{
    CORE_OBJECT(ApplicationDelegate)
};

// Validates the items of its menu: tag 1 is refused, tag 2 gets a check mark, tag 3 a
// new title.
class Validator : public core::Object
{
    CORE_OBJECT(Validator)
public:
    bool validateMenuItem(const core::Id &sender)
    {
        auto item = core::cast<MenuItem>(sender);
        switch (item->tag()) {
        case 1:
            return false;
        case 2:
            item->setState(OnState);
            return true;
        case 3:
            item->setTitle(QStringLiteral("Show All Rows"));
            return true;
        default:
            return true;
        }
    }
};

} // namespace

CORE_DEFINE_CLASS(ChainView, View, "ActionTestChainView")
{
    c.method("viewAction:", [](ChainView &, const core::Id &s) {
        received << QStringLiteral("view from ") + senderName(s);
    });
    c.method("noArgument", [](ChainView &) { received << QStringLiteral("view without sender"); });
}

CORE_DEFINE_CLASS(TestSession, core::Object, "ActionTestSession")
{
    c.method("sessionAction:", [](TestSession &, const core::Id &s) {
        received << QStringLiteral("session from ") + senderName(s);
    });
}

CORE_DEFINE_CLASS(ForwardingDelegate, core::Object, "ActionTestForwardingDelegate")
{
    c.method("delegateAction:", [](ForwardingDelegate &, const core::Id &) {
        received << QStringLiteral("window delegate");
    });
}

CORE_DEFINE_CLASS(ApplicationDelegate, core::Object, "ActionTestApplicationDelegate")
{
    c.method("delegateAction:", [](ApplicationDelegate &, const core::Id &) {
        received << QStringLiteral("application delegate");
    });
    c.method("appAction:", [](ApplicationDelegate &, const core::Id &) {
        received << QStringLiteral("application delegate");
    });
}

CORE_DEFINE_CLASS(Validator, core::Object, "ActionTestValidator")
{
    c.method("validateMenuItem:", &Validator::validateMenuItem);
    c.method("act:", [](Validator &, const core::Id &s) {
        received << QStringLiteral("act from ") + senderName(s);
    });
}

// A nil-targeted action climbs the chain: the key window's first responder, the window's
// delegate (which passes on what its session implements), then the application's delegate.
TEST(Action, ANilTargetClimbsTheResponderChain)
{
    Application *app = Application::sharedApplication();
    auto appDelegate = core::make<ApplicationDelegate>();
    app->setDelegate(appDelegate.get());
    auto windowDelegate = core::make<ForwardingDelegate>();
    auto window = core::make<Window>();
    window->setDelegate(windowDelegate.get());
    auto view = core::make<ChainView>(core::Rect(10, 10, 50, 20));
    window->contentView()->addSubview(view);
    window->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(window->makeFirstResponder(view.get()));
    auto sender = core::make<MenuItem>();

    struct Case
    {
        const char *action;
        bool taken;
        QString receiver;
    };
    const Case cases[] = {
        {"viewAction:", true, QStringLiteral("view from MenuItem")},
        {"noArgument", true, QStringLiteral("view without sender")},
        {"delegateAction:", true, QStringLiteral("window delegate")},
        {"sessionAction:", true, QStringLiteral("session from MenuItem")},
        {"appAction:", true, QStringLiteral("application delegate")},
        {"nobodyAction:", false, QString()},
    };
    for (const Case &c : cases) {
        received.clear();
        EXPECT_EQ(app->sendActionToFrom(core::Selector(c.action), nullptr, sender.get()), c.taken)
            << c.action;
        EXPECT_EQ(received, c.receiver.isNull() ? QStringList() : QStringList{c.receiver})
            << c.action;
    }
    EXPECT_TRUE(view->tryToPerformWith(core::Selector("viewAction:"), nullptr));
    EXPECT_FALSE(view->tryToPerformWith(core::Selector("appAction:"), nullptr));
    EXPECT_TRUE(app->tryToPerformWith(core::Selector("appAction:"), nullptr));

    // With no window key, the application's delegate is the last receiver.
    window->orderOut(nullptr);
    received.clear();
    EXPECT_TRUE(app->sendActionToFrom(core::Selector("delegateAction:"), nullptr, nullptr));
    EXPECT_EQ(received, QStringList{QStringLiteral("application delegate")});
    app->setDelegate(nullptr);
}

// Menus are validated before they open: the target's validateMenuItem: enables, checks and
// renames; an action that finds no target leaves its item disabled.
TEST(Action, MenusAreValidatedBeforeTheyOpen)
{
    auto validator = core::make<Validator>();
    auto menu = core::make<Menu>(QStringLiteral("View"));
    auto add = [&](const QString &title, const char *action, long tag, bool targeted) {
        auto item = menu->addItemWithTitleActionKeyEquivalent(title, core::Selector(action), {});
        item->setTag(tag);
        if (targeted)
            item->setTarget(validator.get());
        return item;
    };
    auto refused = add(QStringLiteral("Refused"), "act:", 1, true);
    auto numbered = add(QStringLiteral("Add Formula Number"), "act:", 2, true);
    auto showAll = add(QStringLiteral("Show All"), "act:", 3, true);
    auto orphan = add(QStringLiteral("Orphan"), "orphanAction:", 4, false);
    auto plain = add(QStringLiteral("Plain"), "act:", 5, true);

    QMenu *shown = menu->impl().menu;
    shown->popup(QPoint(0, 0));
    auto action = [](const core::Ref<MenuItem> &item) { return item->impl().action; };
    EXPECT_FALSE(action(refused)->isEnabled());
    EXPECT_TRUE(action(numbered)->isEnabled());
    EXPECT_TRUE(action(numbered)->isChecked());
    EXPECT_EQ(action(showAll)->text(), QStringLiteral("Show All Rows"));
    EXPECT_FALSE(action(orphan)->isEnabled());
    EXPECT_TRUE(action(plain)->isEnabled());
    EXPECT_FALSE(action(plain)->isChecked());
    // Choosing an item sends its action with the item as sender.
    received.clear();
    action(plain)->trigger();
    EXPECT_EQ(received, QStringList{QStringLiteral("act from MenuItem")});
    shown->hide();
}

// Key equivalents work in every window, panels included, but not over the keys that a
// focused text field uses itself.
TEST(Action, KeyEquivalentsWorkInWindowsAndPanels)
{
    Application *app = Application::sharedApplication();
    auto validator = core::make<Validator>();
    auto file = core::make<Menu>(QStringLiteral("File"));
    auto save = file->addItemWithTitleActionKeyEquivalent(
        QStringLiteral("Save"), core::Selector("act:"), QStringLiteral("s"));
    save->setTarget(validator.get());
    auto selectAll = file->addItemWithTitleActionKeyEquivalent(
        QStringLiteral("Select All"), core::Selector("act:"), QStringLiteral("a"));
    selectAll->setTarget(validator.get());
    auto main = core::make<Menu>(QStringLiteral("Main"));
    main->addItemWithTitleActionKeyEquivalent(QStringLiteral("File"), {}, {})->setSubmenu(file);
    app->setMainMenu(main);
    EXPECT_EQ(save->impl().action->text(), QStringLiteral("Save\tCtrl+S"));

    auto window = core::make<Window>();
    window->makeKeyAndOrderFront(nullptr);
    received.clear();
    typeKey(window.get(), Qt::Key_S, CommandKeyMask);
    EXPECT_EQ(received, QStringList{QStringLiteral("act from MenuItem")});

    // A panel shows no menu bar; the key equivalents still work in it.
    auto owner = core::make<TestPanelOwner>();
    ASSERT_TRUE(loadNibNamed(QStringLiteral("TestPanel"), owner.get()));
    owner->panel->makeKeyAndOrderFront(nullptr);
    EXPECT_EQ(owner->panel->frame().size, owner->panel->contentView()->frame().size);
    received.clear();
    typeKey(owner->panel.get(), Qt::Key_S, CommandKeyMask);
    EXPECT_EQ(received, QStringList{QStringLiteral("act from MenuItem")});
    // Ctrl+A in the focused name field selects its text instead.
    owner->panel->makeFirstResponder(owner->nameField.get());
    owner->lineEdit()->setText(QStringLiteral("Ada"));
    owner->lineEdit()->deselect();
    received.clear();
    typeKey(owner->panel.get(), Qt::Key_A, CommandKeyMask);
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(owner->lineEdit()->selectedText(), QStringLiteral("Ada"));

    // Under a modal run, the other windows' and the application's actions wait.
    ModalScript script;
    script.then([&](Window *panel) {
        received.clear();
        typeKey(panel, Qt::Key_S, CommandKeyMask);
        EXPECT_TRUE(received.isEmpty());
        app->abortModal();
    });
    EXPECT_EQ(app->runModalForWindow(owner->panel.get()), RunAbortedResponse);

    owner->panel->orderOut(nullptr);
    window->orderOut(nullptr);
    app->setMainMenu(nullptr);
}

// A menu item on the Backspace key (no modifier) takes the key from views that do not type,
// but an editable text view keeps it, as Qt's text inputs keep theirs; Ctrl with a letter
// still reaches the menu from the text view.
TEST(Action, EditableTextViewKeepsItsTypingKeysBeforeTheMenu)
{
    Application *app = Application::sharedApplication();
    auto validator = core::make<Validator>();
    auto edit = core::make<Menu>(QStringLiteral("Edit"));
    auto remove = edit->addItemWithTitleActionKeyEquivalent(
        QStringLiteral("Delete"), core::Selector("act:"), QString(QChar(BackspaceCharacter)));
    remove->setKeyEquivalentModifierMask(0);
    remove->setTarget(validator.get());
    auto save = edit->addItemWithTitleActionKeyEquivalent(
        QStringLiteral("Save"), core::Selector("act:"), QStringLiteral("s"));
    save->setTarget(validator.get());
    auto main = core::make<Menu>(QStringLiteral("Main"));
    main->addItemWithTitleActionKeyEquivalent(QStringLiteral("Edit"), {}, {})->setSubmenu(edit);
    app->setMainMenu(main);

    auto window = core::make<Window>(core::Rect(100, 100, 300, 200), StandardWindowMask);
    auto other = core::make<ChainView>(core::Rect(0, 0, 100, 100));
    auto text = core::make<TextView>(core::Rect(100, 0, 200, 200));
    window->contentView()->addSubview(other);
    window->contentView()->addSubview(text);
    window->makeKeyAndOrderFront(nullptr);

    window->makeFirstResponder(other.get());
    received.clear();
    typeKey(window.get(), Qt::Key_Backspace);
    EXPECT_EQ(received, QStringList{QStringLiteral("act from MenuItem")});

    text->setString(QStringLiteral("abc"));
    text->setSelectedRange({3, 0});
    window->makeFirstResponder(text.get());
    received.clear();
    typeKey(window.get(), Qt::Key_Backspace);
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(text->string(), QStringLiteral("ab"));
    typeKey(window.get(), Qt::Key_S, CommandKeyMask);
    EXPECT_EQ(received, QStringList{QStringLiteral("act from MenuItem")});

    // A text view that does not type leaves the key to the menu.
    text->setEditable(false);
    received.clear();
    typeKey(window.get(), Qt::Key_Backspace);
    EXPECT_EQ(received, QStringList{QStringLiteral("act from MenuItem")});
    EXPECT_EQ(text->string(), QStringLiteral("ab"));

    window->orderOut(nullptr);
    app->setMainMenu(nullptr);
}
