/*
 * Raises the same exception through four ways into the toolkit (a menu action, a delayed perform,
 * a draw and a delegate call) and checks after each that exactly one log line came out and that a
 * click still arrives. The exception comes from one function, so the cases share one expected
 * line. They also share one window, view and raiser, so a case that changes any of these puts it
 * back before the click that follows.
 */
#include <platform/ui/app/Application.h>
#include <platform/ui/app/Menu.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/Menu_p.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>

#include <QAction>
#include <QWidget>

#include <gtest/gtest.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::testing;

namespace {

// The noreturn mark lets the windowShouldClose: lambda promise a bool without a return statement.
[[noreturn]] void refuse()
{
    core::Exception::raise(QStringLiteral("SQLException"), QStringLiteral("the server said no"));
}

class Raiser : public core::Object
{
    CORE_OBJECT(Raiser)
};

class RaisingView : public View
{
    CORE_OBJECT(RaisingView)
public:
    using View::View;
    // Off by default, so that ordinary paints, such as those from showing the window, do not raise
    // outside the draw case.
    bool raiseInDraw = false;
    int presses = 0;
    void drawRect(const core::Rect &) override
    {
        if (raiseInDraw)
            refuse();
    }
    bool acceptsFirstMouse(const core::Ref<Event> &) override { return true; }
    void mouseDown(const core::Ref<Event> &) override { ++presses; }
};

} // namespace

CORE_DEFINE_CLASS(Raiser, core::Object, "ExceptionTestRaiser")
{
    c.method("explode:", [](Raiser &, const core::Id &) { refuse(); });
    // Raises in place of an answer, so the window gets neither a yes nor a no to its question.
    c.method("windowShouldClose:", [](Raiser &, const core::Id &) -> bool { refuse(); });
}

CORE_DEFINE_CLASS(RaisingView, View, "ExceptionTestRaisingView") {}

// An exception that reaches the event loop leaves one line with its name and reason in the
// system log; the event is dropped and the next one is handled.
TEST(Exception, EveryEntryFromQtIsGuarded)
{
    auto raiser = core::make<Raiser>();
    auto window = core::make<Window>();
    auto view = core::make<RaisingView>(core::Rect(0, 0, 100, 50));
    window->contentView()->addSubview(view);
    window->makeKeyAndOrderFront(nullptr);
    auto menu = core::make<Menu>(QStringLiteral("Edit"));
    auto item = menu->addItemWithTitleActionKeyEquivalent(QStringLiteral("Explode"),
                                                          core::Selector("explode:"), {});
    item->setTarget(raiser.get());

    struct Case
    {
        const char *name;
        std::function<void()> provoke;
    };
    const Case cases[] = {
        {"action", [&] { item->impl().action->trigger(); }},
        {"delayed perform",
         [&] {
             // Even a delay of 0.0 only queues the call, so the loop has to be drained while the
             // case's log capture is alive.
             core::performSelectorWithObjectAfterDelay(raiser, core::Selector("explode:"), nullptr,
                                                       0.0);
             drainRunLoop();
         }},
        {"drawRect",
         [&] {
             view->raiseInDraw = true;
             // Draws at once, while the flag is up; with the flag down again, later repaints stay
             // quiet.
             view->display();
             view->raiseInDraw = false;
         }},
        {"delegate call",
         [&] {
             window->setDelegate(raiser.get());
             window->widget()->close();
             window->setDelegate(nullptr);
         }},
    };
    for (const Case &c : cases) {
        // A fresh capture for each case keeps the lines of earlier cases out of the comparison.
        LogCapture log;
        c.provoke();
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral(
                                   "Uncaught exception SQLException: the server said no")})
            << c.name;
        // The count runs on over the cases (the fourth click takes it from 3 to 4), so only the
        // step is compared.
        const int before = view->presses;
        click(view.get(), {5, 5});
        EXPECT_EQ(view->presses, before + 1) << c.name << ": the next event is handled";
    }
    // The close request that raised must not have closed the window.
    EXPECT_TRUE(window->isVisible());
    window->orderOut(nullptr);
}
