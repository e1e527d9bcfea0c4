/*
 * Runs note windows against a live database session and checks when they may close, what they ask
 * first and what ends up stored. SessionOnDatabase opens the session and hands out windows; adding
 * a window to the session gives it a context and a saved empty note, and typing then marks it
 * edited through that context's notifications. A close has two phases: the window hides within
 * performClose, while the shutdown waits for drainRunLoop, so the checks stand on both sides of
 * that call. Stored texts are read back with SQL, not through the windows' contexts.
 */
#include "../PaneloreLive.h"

#include <interfacekit/base/Panelore.h>
#include <interfacekit/meta/FBMetaController.h>
#include <interfacekit/monitor/FBDatabaseController.h>
#include <interfacekit/monitor/FBDatabasesManager.h>
#include <interfacekit/session/FBWindowController.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/objects/FBObject.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/String.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include <algorithm>

using namespace panelorelive;
using panelore::FBConnectionController;
using panelore::FBDatabaseController;
using panelore::FBDatabasesManager;
using panelore::FBWindowController;

namespace {

// A window on one new Note of its own, saved empty at the start. Its text field behaves as
// a bound text does: the first keystroke goes into the note at once (the window becomes
// edited), the later ones when the editing ends. The window's edited mark follows its
// context, as the application's windows do.
class NoteWindowController : public FBWindowController
{
    CORE_OBJECT(NoteWindowController)
public:
    ~NoteWindowController() override
    {
        // The observers below capture this, and a context can outlive its window when someone else
        // holds a reference, so they must go before the object does.
        core::NotificationCenter::defaultCenter()->removeObserver(this);
    }

    void setConnectionController(FBConnectionController *session) override
    {
        FBWindowController::setConnectionController(session);
        // A null session, or a repeated call while a context exists, stops here; otherwise a
        // second call would insert another note and double the observers.
        if (!session || _editingContext)
            return;
        createEditingContext();
        if (!_editingContext)
            return;
        auto *center = core::NotificationCenter::defaultCenter();
        const core::Object *context = _editingContext.get();
        // Passing the context as the sender keeps the edits and saves of other windows from
        // changing this window's mark. The observers are in place before the note is inserted, so
        // they also hear the first save.
        center->addObserver(
            this, QStringLiteral("ModelryChangedInStoreNotification"), context,
            [this](const core::Ref<core::Notification> &) { setDocumentEdited(true); });
        for (const char *name : {"FBEditingContextDidSaveChangesNotification",
                                 "FBInvalidatedAllObjectsInStoreNotification"})
            center->addObserver(
                this, QString::fromLatin1(name), context,
                [this](const core::Ref<core::Notification> &) { setDocumentEdited(false); });
        note = keelstone::FBObject::createObjectForEntity(
            _editingContext->model()->entityNamed(QStringLiteral("Note")));
        _editingContext->insertObject(note);
        note->takeValueForKey(core::str(QStringLiteral("")), QStringLiteral("text"));
        // This puts a row with an empty text into the table at once. A window closed without
        // saving therefore still leaves an empty text behind, which the tests count on.
        _editingContext->saveChanges();
    }
    bool save() override
    {
        // Counted before the outcome is decided, so a refused save shows up too: one failure
        // followed by one success gives 2.
        ++saves;
        if (!saveSucceeds)
            return false;
        _editingContext->saveChanges();
        return true;
    }
    void controlTextDidChange(const core::Id &)
    {
        // For "Hello world" the first keystroke writes "H" and the other ten leave the note alone.
        // A save made before the editing ends would store just "H".
        if (!_typing)
            write();
        _typing = true;
    }
    void controlTextDidEndEditing(const core::Id &)
    {
        // Clearing the flag lets the first keystroke of the next editing write at once again; the
        // write then brings the note up to the field's full text.
        _typing = false;
        write();
    }
    void write()
    {
        note->takeValueForKey(core::str(textField->stringValue()), QStringLiteral("text"));
    }

    core::Ref<ui::TextField> textField;
    core::Ref<keelstone::FBObject> note;
    int saves = 0;
    bool saveSucceeds = true;

private:
    bool _typing = false;
};

CORE_DEFINE_CLASS(NoteWindowController, FBWindowController, "PaneloreTestNoteWindowController")
{
    // Nothing else in this class assigns textField, which write() and type() use without a null
    // check.
    c.method("setTextField:", [](NoteWindowController &o, const core::Id &v) {
        o.textField = core::cast<ui::TextField>(v);
    });
    c.method("controlTextDidChange:", &NoteWindowController::controlTextDidChange);
    c.method("controlTextDidEndEditing:", &NoteWindowController::controlTextDidEndEditing);
}

// The second name must be the one NoteWindowController is defined under above. Being a
// namespace-scope object, the registration is made once, before the tests load the nib by its
// first name.
const ui::NibRegistrar noteWindow(
    "PaneloreTestNoteWindow", "PaneloreTestNoteWindowController", [](ui::NibLoader &loader) {
        auto window = core::make<ui::Window>(core::Rect(40, 300, 360, 120), ui::StandardWindowMask);
        window->setTitle(QStringLiteral("Note"));
        auto field = core::make<ui::TextField>(core::Rect(20, 48, 320, 24));
        window->contentView()->addSubview(field);
        // As the field's delegate, the owner gets the change and end-of-editing messages that move
        // the typing into the note.
        field->setDelegate(loader.owner());
        loader.addObject(window, QStringLiteral("mainWin"));
        loader.addObject(field, QStringLiteral("textField"));
    });

// A session on a fresh database, its window at the right of the others.
struct SessionOnDatabase
{
    // Declared first and so destroyed last: the session and the controller are released while the
    // database object still exists.
    Live live;
    core::Ref<FBDatabaseController> controller;
    core::Ref<TestSession> session;

    bool open()
    {
        if (!live.ok() || !live.createDatabase())
            return false;
        // The path is shared by the whole class rather than set on one session, so it has to be in
        // place before the session is created.
        TestSession::modelPath() = writeObjectModel(live.path(QStringLiteral("model.plist")));
        controller = FBDatabasesManager::sharedManager()->databaseControllerForDatabaseHost(
            Veritome, QStringLiteral("localhost"));
        if (!controller)
            return false;
        // The login is answered from this script, which must be prepared before
        // newConnectionController() runs and stay in scope until it returns.
        ui::testing::ModalScript login;
        confirmLogin(login);
        session = core::cast<TestSession>(controller->newConnectionController());
        if (!session || !session->mainWin())
            return false;
        session->mainWin()->setFrameOrigin({900, 500});
        return true;
    }

    // A note window of the session, shown and ready to close.
    core::Ref<NoteWindowController> noteWindow()
    {
        auto window = core::make<NoteWindowController>();
        if (!window->initWithNibNamed(QStringLiteral("PaneloreTestNoteWindow")))
            return {};
        // This call hands the window its session, which creates the context and the note; without
        // it there would be nothing for the typing to go into.
        session->addWindowController(window.get());
        // Scales the one-second wait before a window may close to about a millisecond. It stays in
        // force through the waitFor below.
        ui::testing::DelayScale quick(0.001);
        window->showMainWin();
        if (!waitFor([&] { return window->windowCloseEnabled(); }))
            return {};
        return window;
    }

    QStringList noteTexts()
    {
        // The query has no ORDER BY, so the rows are sorted here to make comparisons stable; empty
        // texts come first.
        QStringList texts =
            live.column(QStringLiteral("SELECT \"TEXT\" FROM \"_SYSTEM\".\"NOTE\""));
        std::sort(texts.begin(), texts.end());
        return texts;
    }
};

void type(NoteWindowController &window, const QString &text)
{
    // The field needs the focus before the keys are sent. Text typed by a later call is expected
    // to join what is there: "Hello world", then " again".
    window.mainWin()->makeFirstResponder(window.textField.get());
    ui::testing::typeText(window.mainWin(), text);
}

QStringList closeQuestionButtons()
{
    // The order matters, because the list is compared as a whole with the alert's buttons. Taking
    // the titles from the message table keeps the test independent of their wording.
    return {panelore::Panelore::messageForErrorCode(9), panelore::Panelore::messageForErrorCode(10),
            panelore::Panelore::messageForErrorCode(11)};
}

// A window goes to the right of the others, works on a context of the session's login,
// refuses to close silently within its first second, and closes unasked when unedited;
// after the close it leaves its session.
TEST(FBWindowController, PlacedOnTheSessionsLoginAndClosedByTheRules)
{
    SessionOnDatabase db;
    ASSERT_TRUE(db.open());
    const core::Point reference = db.session->mainWin()->frame().origin;
    auto window = core::make<NoteWindowController>();
    ASSERT_TRUE(window->initWithNibNamed(QStringLiteral("PaneloreTestNoteWindow")));
    // With the session window at (900, 500) the new one belongs at (980, 440), not at the nib's
    // own (40, 300). The expected place is computed from the frame actually obtained.
    EXPECT_EQ(window->mainWin()->frame().origin.x, reference.x + 80);
    EXPECT_EQ(window->mainWin()->frame().origin.y, reference.y - 60);
    EXPECT_EQ(window->mainWin()->delegate(), window.get());
    EXPECT_FALSE(core::make<FBWindowController>()->initWithNibNamed(QStringLiteral("NoSuchFile")));

    db.session->addWindowController(window.get());
    ASSERT_TRUE(window->editingContext());
    auto login = window->editingContext()->model()->connectionDictionary();
    EXPECT_EQ(login->stringForKey(u"userName"), QStringLiteral("_SYSTEM"));
    EXPECT_EQ(login->stringForKey(u"databaseName"), Veritome);
    EXPECT_NE(window->editingContext(), db.session->metaController()->editingContext());
    // Registered once: a second session or a second call changes nothing.
    db.session->addWindowController(window.get());
    EXPECT_EQ(db.session->windowControllers()->count(), 1);
    EXPECT_EQ(window->connectionController(), db.session.get());

    // No answer is scripted, since neither close in this test should raise a question.
    ui::testing::AlertScript none;
    {
        ui::testing::DelayScale quick(0.001);
        window->showMainWin();
        // The run loop has not turned since the window was shown, so even the shortened delay is
        // still pending and the close is refused.
        window->mainWin()->performClose(nullptr);
        EXPECT_TRUE(window->mainWin()->isVisible());
        ASSERT_TRUE(waitFor([&] { return window->windowCloseEnabled(); }));
    }
    const core::Ref<keelstone::FBEditingContext> context = window->editingContext();
    window->mainWin()->performClose(nullptr);
    EXPECT_FALSE(window->mainWin()->isVisible());
    // The shutdown waits for the end of the current event.
    EXPECT_EQ(db.session->windowControllers()->count(), 1);
    ui::testing::drainRunLoop();
    EXPECT_FALSE(window->editingContext());
    EXPECT_FALSE(window->connectionController());
    EXPECT_TRUE(db.session->windowControllers()->isEmpty());
    EXPECT_EQ(window->saves, 0);
    db.session->shutdown();
}

// An edited window asks: the other button keeps it, the default one keeps it when the save
// fails and closes it when it works, with every keystroke saved; the alternate one closes
// it without saving.
TEST(FBWindowController, EditedWindowAsksAndSavesAllTheTyping)
{
    SessionOnDatabase db;
    ASSERT_TRUE(db.open());
    auto window = db.noteWindow();
    ASSERT_TRUE(window);
    type(*window, QStringLiteral("Hello world"));
    // The first keystroke alone is enough for this, as it changes the note while the field is
    // still being edited.
    EXPECT_TRUE(window->isDocumentEdited());
    const QString question = panelore::Panelore::messageForErrorCode(8);
    {
        ui::testing::AlertScript alerts;
        alerts.expect(core::Log::processName(), question, ui::AlertOtherReturn,
                      QStringLiteral("panelore_window_close_alert"));
        window->mainWin()->performClose(nullptr);
        // An assertion rather than an expectation, because the next line indexes the first alert.
        ASSERT_EQ(alerts.alerts().size(), 1u);
        EXPECT_EQ(alerts.alerts()[0].buttons, closeQuestionButtons());
    }
    EXPECT_TRUE(window->mainWin()->isVisible());
    EXPECT_EQ(window->saves, 0);
    // The default button now reaches save(), which counts the call and returns false; the window
    // has to stay open with its typing intact.
    window->saveSucceeds = false;
    {
        ui::testing::AlertScript alerts;
        alerts.expect(core::Log::processName(), question, ui::AlertDefaultReturn);
        window->mainWin()->performClose(nullptr);
    }
    EXPECT_TRUE(window->mainWin()->isVisible());
    EXPECT_EQ(window->saves, 1);
    window->saveSucceeds = true;
    type(*window, QStringLiteral(" again"));
    {
        ui::testing::AlertScript alerts;
        alerts.expect(core::Log::processName(), question, ui::AlertDefaultReturn);
        window->mainWin()->performClose(nullptr);
    }
    EXPECT_FALSE(window->mainWin()->isVisible());
    EXPECT_EQ(window->saves, 2);
    ui::testing::drainRunLoop();
    // The full text can get here only if the close ends the field's editing before it calls
    // save(); otherwise the last keystrokes would still be in the field.
    EXPECT_EQ(db.noteTexts(), QStringList{QStringLiteral("Hello world again")});

    auto dropped = db.noteWindow();
    ASSERT_TRUE(dropped);
    type(*dropped, QStringLiteral("never saved"));
    {
        ui::testing::AlertScript alerts;
        alerts.expect(core::Log::processName(), question, ui::AlertAlternateReturn);
        dropped->mainWin()->performClose(nullptr);
    }
    EXPECT_FALSE(dropped->mainWin()->isVisible());
    EXPECT_EQ(dropped->saves, 0);
    ui::testing::drainRunLoop();
    // The empty text is the dropped window's note, stored when the window joined the session;
    // "never saved" was discarded with its context.
    EXPECT_EQ(db.noteTexts(), (QStringList{QString(), QStringLiteral("Hello world again")}));
    db.session->shutdown();
}

// Closing the session window asks every window in turn and stops at the first refusal;
// once all agree the session shuts down after the current event: its windows shut down,
// and it leaves its database controller.
TEST(FBWindowController, SessionWindowAsksEveryWindow)
{
    SessionOnDatabase db;
    ASSERT_TRUE(db.open());
    // Left unedited on purpose: three windows are open, but just the two edited ones may raise a
    // question.
    auto quiet = db.noteWindow();
    auto first = db.noteWindow();
    auto second = db.noteWindow();
    ASSERT_TRUE(quiet && first && second);
    type(*first, QStringLiteral("first"));
    type(*second, QStringLiteral("second"));
    const QString question = panelore::Panelore::messageForErrorCode(8);
    ui::Window *sessionWindow = db.session->mainWin();
    {
        ui::testing::AlertScript alerts;
        // One answer for two edited windows: the first refusal must end the round before the other
        // is asked.
        alerts.expect(core::Log::processName(), question, ui::AlertOtherReturn);
        sessionWindow->performClose(nullptr);
    }
    EXPECT_TRUE(sessionWindow->isVisible());
    EXPECT_EQ(db.session->windowControllers()->count(), 3);

    // Started before the close and kept to the end of the test, so it catches both the shutdown
    // line and the later dealloc line.
    LogCapture capture;
    {
        ui::testing::AlertScript alerts;
        alerts.expect(core::Log::processName(), question, ui::AlertAlternateReturn);
        alerts.expect(core::Log::processName(), question, ui::AlertAlternateReturn);
        sessionWindow->performClose(nullptr);
    }
    EXPECT_FALSE(sessionWindow->isVisible());
    // The session is still registered here, as its shutdown runs in the drain that follows.
    EXPECT_EQ(db.controller->connectionControllers()->count(), 1);
    ui::testing::drainRunLoop();
    EXPECT_EQ(capture.count(QStringLiteral("FBConnectionController shutdown")), 1);
    EXPECT_TRUE(db.session->windowControllers()->isEmpty());
    EXPECT_TRUE(db.controller->connectionControllers()->isEmpty());
    EXPECT_EQ(db.session->databaseController(), nullptr);
    for (const auto &window : {quiet, first, second}) {
        EXPECT_FALSE(window->editingContext());
        EXPECT_FALSE(window->connectionController());
    }
    ui::Window *firstWindow = first->mainWin();
    // Holds the window itself, so that it can still be queried after its controller is let go on
    // the next line.
    const core::Ref<ui::Window> keep(firstWindow);
    first = nullptr;
    EXPECT_FALSE(keep->isVisible());
    // Drops the test's own reference to the session. The dealloc line then shows that no window or
    // controller still holds one, although quiet and second are alive.
    db.session = nullptr;
    EXPECT_EQ(capture.count(QStringLiteral("FBConnectionController dealloc")), 1);
    // Nothing was saved by the close.
    EXPECT_EQ(db.noteTexts(), (QStringList{QString(), QString(), QString()}));
}

} // namespace
