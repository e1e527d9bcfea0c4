/*
 * Drives the undo manager through its two stacks and checks what lands on each. Note registers the
 * reverse of each change before making it, so performing a reversal calls setText again, and that
 * call registers the opposite step on the other stack. Other tests use mutable strings, which
 * register nothing themselves, to look at single entries. The last one checks the manager's state
 * after a reversal has raised.
 */
#include <persistence/foundation/FBUndoManager.h>
#include <persistence/foundation/FBUndoOperation.h>

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>
#include <tests/support/Printers.h>
#include <tests/support/Raised.h>

using namespace keelstone;
using core::Id;

namespace {

// A text whose changes register their reversal with an undo manager, as an editor would.
class Note : public core::Object
{
    CORE_OBJECT(Note)
public:
    Note() = default;
    Note(core::Ref<FBUndoManager> undo) : _undo(std::move(undo)) {}
    QString text() const { return _text; }
    // The old text is the argument of the reversal, so it must be registered before _text is
    // overwritten. Going from "A" to "B" registers setText: with "A"; when undo performs that,
    // this method runs again and registers "B", which becomes the redo step. Without a manager the
    // text is simply replaced.
    void setText(const QString &t)
    {
        if (_undo) {
            _undo->registerUndoWithTarget(Id(this), core::Selector("setText:"), core::str(_text));
            phases << (_undo->isUndoing() ? "undoing" : _undo->isRedoing() ? "redoing" : "normal");
        }
        _text = t;
    }
    QStringList phases; // the manager's condition seen by each change

private:
    core::Ref<FBUndoManager> _undo; // a cycle through the stacks: the tests end with forgetAll
    QString _text;
};

core::Ref<FBUndoManager> manager()
{
    return core::make<FBUndoManager>();
}

} // namespace

CORE_DEFINE_CLASS(Note, core::Object, "UndoSampleNote")
{
    // The manager reaches setText by its selector, so the name here must match the one Note
    // registers, colon included.
    c.method("setText:", &Note::setText);
}

TEST(FBUndoManager, UndoAndRedoFollowTheStacks)
{
    auto undo = manager();
    auto note = core::make<Note>(undo);
    EXPECT_FALSE(undo->canUndo());
    note->setText(QStringLiteral("A"));
    note->setText(QStringLiteral("B"));
    EXPECT_EQ(undo->undoOperations()->count(), 2);

    undo->undo(); // performs the reversal of B
    EXPECT_EQ(note->text(), QStringLiteral("A"));
    EXPECT_TRUE(undo->canRedo());
    // The reversal's own registration went to the redo stack. Had it gone to the undo stack, the
    // count would still be 2.
    EXPECT_EQ(undo->undoOperations()->count(), 1);
    EXPECT_EQ(undo->condition(), NORMAL);

    undo->redo(); // performs what the reversal registered while undoing
    EXPECT_EQ(note->text(), QStringLiteral("B"));
    EXPECT_FALSE(undo->canRedo());
    EXPECT_EQ(undo->undoOperations()->count(), 2);

    // A reversal sees the manager undoing, a redone change sees it redoing.
    EXPECT_EQ(note->phases, QStringList({"normal", "normal", "undoing", "redoing"}));
    // The undoing and redoing conditions last just as long as the reversal runs.
    EXPECT_FALSE(undo->isUndoing() || undo->isRedoing());

    // Two steps run here, from "B" to "A" and from "A" to the empty text the note began with, and
    // each leaves a redo step.
    undo->undoAll();
    EXPECT_EQ(note->text(), QString());
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(undo->redoOperations()->count(), 2);
    undo->forgetAll();
    EXPECT_FALSE(undo->canRedo());
    undo->undo(); // an empty stack does nothing
    undo->redo();
    EXPECT_EQ(note->text(), QString());
}

TEST(FBUndoManager, RegistrationRules)
{
    auto undo = manager();
    auto note = core::make<Note>(undo);
    note->setText(QStringLiteral("A"));
    undo->undo();
    ASSERT_TRUE(undo->canRedo());
    // A change outside undo and redo empties the redo stack.
    note->setText(QStringLiteral("C"));
    EXPECT_FALSE(undo->canRedo());

    // One made while redoing leaves the redo stack alone.
    auto other = manager();
    auto a = core::make<Note>(other);
    auto b = core::make<Note>(other);
    a->setText(QStringLiteral("1"));
    b->setText(QStringLiteral("2"));
    other->undo();
    other->undo();
    ASSERT_EQ(other->redoOperations()->count(), 2);
    // Redoing calls setText, which registers a new undo step. If that counted as an ordinary
    // change, the remaining redo step would be lost and the count below would be 0 instead of 1.
    other->redo();
    EXPECT_EQ(other->redoOperations()->count(), 1);
    EXPECT_EQ(other->undoOperations()->count(), 1);
    // Empties the stacks so that the notes and managers do not keep each other alive after the
    // test.
    undo->forgetAll();
    other->forgetAll();
}

TEST(FBUndoManager, ForgetAllWithTarget)
{
    auto undo = manager();
    auto x = core::make<core::MutableString>();
    auto y = core::make<core::MutableString>();
    const core::Selector sel("setString:");
    undo->registerUndoWithTarget(x, sel, core::str(QStringLiteral("1")));
    undo->registerUndoWithTarget(y, sel, core::str(QStringLiteral("2")));
    // The entries for x stand on both sides of y's, and the last two are neighbours, so a removal
    // that skips the entry after a removed one would leave too many.
    undo->registerUndoWithTarget(x, sel, core::str(QStringLiteral("3")));
    undo->registerUndoWithTarget(x, sel, core::str(QStringLiteral("4")));
    undo->forgetAllWithTarget(x);
    // Stops the test here if nothing is left, because the next line reads the first entry.
    ASSERT_EQ(undo->undoOperations()->count(), 1);
    auto left = core::cast<FBUndoOperation>(undo->undoOperations()->objectAtIndex(0));
    EXPECT_EQ(left->target(), Id(y));
    // Performs y's surviving entry. The text of x stays empty, which shows that none of its
    // entries ran.
    undo->undo();
    EXPECT_EQ(y->string(), QStringLiteral("2"));
    EXPECT_EQ(x->string(), QString());
}

TEST(FBUndoManager, InvocationTargetSwallowsCalls)
{
    auto undo = manager();
    auto same = undo->prepareWithInvocationTarget(core::str(QStringLiteral("t")));
    EXPECT_EQ(same, undo);
    // The operation's name is made up. The call must neither raise nor leave an entry behind.
    same->perform("anyOperation:", {core::str(QStringLiteral("x"))});
    EXPECT_FALSE(undo->canUndo());
}

TEST(FBUndoManager, AFailingReversalLeavesTheManagerUsable)
{
    auto undo = manager();
    // An immutable text has no setString: operation: the reversal raises.
    undo->registerUndoWithTarget(core::str(QStringLiteral("fixed")), core::Selector("setString:"),
                                 core::str(QStringLiteral("x")));
    // The exception passes through undo to the caller, and its text names the class and selector
    // that failed.
    EXPECT_EQ(raised([&] { undo->undo(); }),
              QStringLiteral("NSInvalidArgumentException: -[String setString:]: unrecognized "
                             "selector sent to instance"));
    // The condition must be back to NORMAL even though the reversal did not finish; otherwise
    // later changes would be registered as if an undo were still running.
    EXPECT_EQ(undo->condition(), NORMAL);
    EXPECT_FALSE(undo->isUndoing());
    EXPECT_TRUE(undo->canUndo());
}
