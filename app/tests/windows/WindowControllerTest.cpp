// The window base on a live document database: the edited mark follows the window's
// context, Save (ending the edit in progress first) writes the row, Revert restores it,
// refused saves, forwarding to the window's own session, and closing.
#include <app/application/AppStrings.h>
#include <app/application/Controller.h>
#include <app/testing/AppTesting.h>
#include <app/windows/GetObjectNameController.h>
#include <app/windows/WindowController.h>

#include <document/model/Body.h>
#include <document/model/Section.h>
#include <document/testing/DocumentDatabase.h>
#include <document/testing/BibliographyFixtures.h>
#include <document/testing/DocumentFixtures.h>
#include <document/model/Bibliography.h>

#include <interfacekit/panels/InfoPanelController.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/model/FBModel.h>

#include <platform/dbclient/testing/LiveDatabase.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Application.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/Menu.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include <gtest/gtest.h>

namespace {

// A window on one section: its field writes the section's title when the editing ends, as
// a bound field does.
class SectionWindowController : public quillary::WindowController
{
    CORE_OBJECT(SectionWindowController)
public:
    core::Ref<ui::TextField> titleField;
    // Set by sectionWindowOf once the window has an editing context. Until then it is null, and
    // the end of an edit writes nothing.
    core::Ref<tessaline::Section> section;
    core::Id refusal; // what validation answers for the section, when set

    // Called by the text field when its editing ends. The value goes through the key path into the
    // section's title, so it is the section's context that learns of the change; typing that is
    // still in progress has not reached it.
    void controlTextDidEndEditing(const core::Id &)
    {
        if (section)
            section->takeValueForKeyPath(core::str(titleField->stringValue()),
                                         QStringLiteral("title.text"));
    }
};
// The nib names its owner by the string given here, and the loader and the field reach the methods
// below by selector. A changed string must be changed in the nib and in the log check further down
// as well.
CORE_DEFINE_CLASS(SectionWindowController, quillary::WindowController,
                  "QuillaryTestSectionWindowController")
{
    // Receives the field that the nib adds under the name "titleField"; the tests type into it
    // through this reference.
    c.method("setTitleField:", [](SectionWindowController &o, const core::Id &v) {
        o.titleField = core::cast<ui::TextField>(v);
    });
    c.method("controlTextDidEndEditing:", &SectionWindowController::controlTextDidEndEditing);
}

// An object at namespace scope, so the nib is registered while the program starts, before a test
// asks for it by name.
const ui::NibRegistrar sectionWindow(
    "QuillaryTestSectionWindow", "QuillaryTestSectionWindowController", [](ui::NibLoader &loader) {
        auto window = core::make<ui::Window>(core::Rect(60, 300, 380, 120), ui::StandardWindowMask);
        window->setTitle(QStringLiteral("Section"));
        auto field = core::make<ui::TextField>(core::Rect(20, 48, 340, 24));
        window->contentView()->addSubview(field);
        // The owner of the nib is the window controller. As the field's delegate it is told when
        // an edit ends; without this line typed text would not reach the section.
        field->setDelegate(loader.owner());
        loader.addObject(window, QStringLiteral("mainWin"));
        loader.addObject(field, QStringLiteral("titleField"));
    });

// A session that records the new-book actions it receives.
class RecordingSession : public apptesting::TestSession
{
    CORE_OBJECT(RecordingSession)
public:
    int newBooks = 0;
};
// Registered under a name because the tests hand openSession that string to get a session of this
// class.
CORE_DEFINE_CLASS(RecordingSession, apptesting::TestSession, "QuillaryTestRecordingSession")
{
    c.method("newBook:", [](RecordingSession &o, const core::Id &) { ++o.newBooks; });
}

// A window of the session on a new stored section.
core::Ref<SectionWindowController> sectionWindowOf(panelore::FBConnectionController *session,
                                                   const QString &title)
{
    auto window = core::make<SectionWindowController>();
    if (!window->initWithNibNamed(QStringLiteral("QuillaryTestSectionWindow")))
        return {};
    // The session must take the window before the editing context is asked for, since the section
    // is inserted into that context.
    session->addWindowController(window.get());
    if (!window->editingContext())
        return {};
    window->section = documenttesting::insertSection(*window->editingContext(), title);
    // Saving here makes the window start without changes, so that the edited mark seen later comes
    // from the test's own steps.
    window->editingContext()->saveChanges();
    window->titleField->setStringValue(title);
    window->showMainWin();
    return window;
}

// The section's stored title, read anew by the system user.
QString storedTitle(const core::Ref<tessaline::Section> &section)
{
    const core::Ref<keelstone::FBModel> model = documenttesting::documentDatabaseModelFor(
        QStringLiteral("localhost"), livetest::DatabaseName, QStringLiteral("_SYSTEM"), QString());
    // A new context for each call reads the row itself and not the section object the window
    // holds, which may carry unsaved changes. A missing row gives an empty string, the same as an
    // empty title.
    const core::Ref<keelstone::FBEditingContext> context =
        keelstone::FBEditingContext::createEditingContextForModel(model);
    const core::Ref<keelstone::FBObject> fresh =
        context->objectWithPrimaryKeyEntityName(section->primaryKey(), QStringLiteral("Section"));
    const QString title =
        fresh ? core::textOf(fresh->valueForKeyPath(QStringLiteral("title.text"))) : QString();
    // The title has been copied into a QString by now, so the context can be shut down before it
    // is returned.
    context->shutdown();
    return title;
}

// Replaces the field's whole text: Command-A selects what is there and the first typed character
// overwrites it. The edit is still open on return, so the section keeps its old title until
// something ends the edit.
void typeInto(SectionWindowController &window, const QString &text)
{
    window.mainWin()->makeFirstResponder(window.titleField.get());
    ui::testing::typeKey(window.mainWin(), Qt::Key_A, ui::CommandKeyMask);
    ui::testing::typeText(window.mainWin(), text);
}

} // namespace

// Typing marks the window edited once written back; Save by its menu key ends the edit first
// and writes the row; Revert drops a change and clears the mark.
TEST(WindowController, EditSaveAndRevert)
{
    apptesting::startApplication();
    const core::Ref<apptesting::TestSession> session = apptesting::openSession();
    ASSERT_TRUE(session);
    const core::Ref<SectionWindowController> window =
        sectionWindowOf(session.get(), QStringLiteral("First"));
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isDocumentEdited());

    typeInto(*window, QStringLiteral("Typed title"));
    ui::testing::snapshot(window->mainWin(), QStringLiteral("quillary_window_base"));
    // Nothing has ended the edit yet. If Save wrote the row without doing so first, the stored
    // title would still be "First".
    ui::testing::typeKey(window->mainWin(), Qt::Key_S, ui::CommandKeyMask);
    EXPECT_EQ(storedTitle(window->section), QStringLiteral("Typed title"));
    EXPECT_FALSE(window->isDocumentEdited());
    // The field keeps the focus for more typing.
    EXPECT_EQ(window->mainWin()->firstResponder(), window->titleField.get());

    // Changes the section directly, past the field, to show that the mark follows the editing
    // context and not the typing.
    window->section->takeValueForKeyPath(core::str(QStringLiteral("Changed")),
                                         QStringLiteral("title.text"));
    EXPECT_TRUE(window->isDocumentEdited());
    window->revert(nullptr);
    EXPECT_FALSE(window->isDocumentEdited());
    // Revert must bring back the object's last saved value, "Typed title", and the check after it
    // shows that the row was not touched on the way.
    EXPECT_EQ(core::textOf(window->section->valueForKeyPath(QStringLiteral("title.text"))),
              QStringLiteral("Typed title"));
    EXPECT_EQ(storedTitle(window->section), QStringLiteral("Typed title"));

    // Typing again and quitting asks, the typing being written back first.
    typeInto(*window, QStringLiteral("Unsaved"));
    auto delegate = core::make<quillary::Controller>();
    ui::testing::AlertScript alerts;
    // The alert appears only if closeWindows ends the open edit first, as the context had no
    // changes before the typing. The answer given here keeps the windows open, hence the false
    // result, and the mark shows that "Unsaved" has reached the section.
    alerts.expect(core::InstallPaths::processName(),
                  quillary::localizedString(QStringLiteral("UnsavedDocuments")),
                  ui::AlertOtherReturn);
    EXPECT_FALSE(delegate->closeWindows());
    EXPECT_TRUE(window->isDocumentEdited());
    window->mainWin()->close();
    // A closed window leaves its session after the current event, so the run loop is drained
    // before the session is shut down.
    ui::testing::drainRunLoop();
    session->shutdown();
}

// A save refused before any statement shows exactly its text, "%" signs and all, and keeps
// the changes and the mark; one the server refuses shows the collected text, empties it, and
// leaves nothing unsaved.
TEST(WindowController, RefusedSaves)
{
    apptesting::startApplication();
    const core::Ref<apptesting::TestSession> session = apptesting::openSession();
    ASSERT_TRUE(session);
    const core::Ref<SectionWindowController> window =
        sectionWindowOf(session.get(), QStringLiteral("Guarded"));
    ASSERT_TRUE(window);
    // The title holds "%d" and "%@", which would be replaced or garbled if the refusal were ever
    // used as a format string on its way to the alert.
    const core::Ref<tessaline::Bibliography> entry = documenttesting::insertBibliographyEntry(
        *window->editingContext(),
        {0, 0, {{QStringLiteral("title"), QStringLiteral("100% %d %@")}}});
    // Validation is asked directly, so the test knows the exact text that the alert has to show. A
    // null answer would mean that the entry may be saved, and the rest of this part would test
    // nothing.
    const core::Ref<core::Exception> refusal = entry->validateForSave();
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->description().contains(QStringLiteral("100% %d %@")));
    EXPECT_TRUE(window->isDocumentEdited());
    {
        ui::testing::AlertScript alerts;
        alerts.expect(core::InstallPaths::processName(), refusal->description(),
                      ui::AlertDefaultReturn, QStringLiteral("quillary_save_refused"));
        EXPECT_FALSE(window->save());
    }
    // Validation stopped the save before a statement was sent, so the changes are still there for
    // the user to correct.
    EXPECT_TRUE(window->editingContext()->hasChanges());
    EXPECT_TRUE(window->isDocumentEdited());
    // The refused entry is taken out and the rest reverted before the window closes.
    window->editingContext()->deleteObject(entry);
    window->revert(nullptr);
    window->mainWin()->close();

    // Another user's row that its owner may only read.
    auto system = livetest::connectAs();
    ASSERT_TRUE(system);
    // The system user creates the account and points it at the "_SYSTEM" schema, where the
    // document tables are found. Without the COMMIT the session opened below on another connection
    // would not see the new user.
    for (const char *statement : {"CREATE USER \"ALICE\";",
                                  "SET DEFAULT SCHEMA \"_SYSTEM\" FOR USER \"ALICE\";", "COMMIT;"})
        system->executeDirectSQL(QString::fromLatin1(statement));
    const core::Ref<apptesting::TestSession> alice =
        apptesting::openSession(QStringLiteral("ALICE"));
    ASSERT_TRUE(alice);
    const core::Ref<SectionWindowController> hers =
        sectionWindowOf(alice.get(), QStringLiteral("Read only"));
    ASSERT_TRUE(hers);
    // The privileges are set on the title's body because the rename below changes that object.
    // They are committed before the rename, so that the server refuses the rename and not this
    // step.
    hers->section->titleBody()->setRLPPrivileges(0x1);
    hers->editingContext()->commit();
    hers->section->takeValueForKeyPath(core::str(QStringLiteral("Renamed")),
                                       QStringLiteral("title.text"));
    EXPECT_TRUE(hers->isDocumentEdited());
    {
        ui::testing::AlertScript alerts;
        // The whole text is compared, with the message, the detail and the SQLSTATE each on a line
        // of its own.
        alerts.expect(
            core::InstallPaths::processName(),
            QStringLiteral(
                "privilege violation\nDETAIL: No UPDATE privilege on this row\nSQLSTATE: 42501"),
            ui::AlertDefaultReturn);
        EXPECT_FALSE(hers->save());
    }
    // The collected message must be gone once it has been shown, or it would turn up again in the
    // alert of a later failure.
    EXPECT_EQ(keelstone::FBErrorManager::errorMessage(), QString());
    // Here the statement did reach the server, so unlike the refused entry above the change is not
    // kept: the context is without changes, the mark is cleared and the row still says "Read
    // only".
    EXPECT_FALSE(hers->editingContext()->hasChanges());
    EXPECT_FALSE(hers->isDocumentEdited());
    EXPECT_EQ(storedTitle(hers->section), QStringLiteral("Read only"));
    hers->mainWin()->close();
    ui::testing::drainRunLoop();
    alice->shutdown();
    session->shutdown();
}

// Actions go to the key window's own session; one that neither the window nor its session
// takes is not offered. The base logs an unimplemented link target.
TEST(WindowController, ForwardsToItsOwnSession)
{
    quillary::Controller *delegate = apptesting::startApplication();
    ASSERT_TRUE(delegate);
    // openSession makes the session from this class name, and the casts below give access to its
    // counter.
    const QString recording = QStringLiteral("QuillaryTestRecordingSession");
    const auto first = core::cast<RecordingSession>(apptesting::openSession({}, recording));
    const auto second = core::cast<RecordingSession>(apptesting::openSession({}, recording));
    ASSERT_TRUE(first && second);
    const auto one = sectionWindowOf(first.get(), QStringLiteral("One"));
    const auto two = sectionWindowOf(second.get(), QStringLiteral("Two"));
    ASSERT_TRUE(one && two);
    ui::Application *application = ui::Application::sharedApplication();
    // The action has no target, so the key window decides who gets it. Each window is made key
    // once before a send; were both actions to reach the same session, the counts would be 2 and 0
    // instead of 1 and 1.
    one->mainWin()->makeKeyAndOrderFront(nullptr);
    EXPECT_TRUE(application->sendActionToFrom(core::Selector("newBook:"), nullptr, nullptr));
    two->mainWin()->makeKeyAndOrderFront(nullptr);
    EXPECT_TRUE(application->sendActionToFrom(core::Selector("newBook:"), nullptr, nullptr));
    EXPECT_EQ(first->newBooks, 1);
    EXPECT_EQ(second->newBooks, 1);

    auto menu = core::make<ui::Menu>(QStringLiteral("Test"));
    const core::Ref<ui::MenuItem> offered = menu->addItemWithTitleActionKeyEquivalent(
        QStringLiteral("Offered"), core::Selector("newBook:"), {});
    const core::Ref<ui::MenuItem> missing = menu->addItemWithTitleActionKeyEquivalent(
        QStringLiteral("Missing"), core::Selector("quillaryTestNobodysAction:"), {});
    // The update decides which items are enabled, while the second window is key. One action is
    // taken by that window's session, the other by nobody.
    menu->update();
    EXPECT_TRUE(offered->isEnabled());
    EXPECT_FALSE(missing->isEnabled());
    EXPECT_FALSE(two->respondsToSelector(core::Selector("quillaryTestNobodysAction:")));

    // The capture must exist before the call whose log line it is to hold.
    LogCapture log;
    two->selectLinkTargetWithGlobalID(nullptr);
    // The line names the registered class and not the C++ one, which shows that the base looks up
    // the class of the actual object.
    EXPECT_TRUE(log.hasLineStartingWith(QStringLiteral(
        "Please implement selectLinkTargetWithGlobalID: in QuillaryTestSectionWindowController")));

    // Closing clears the inspector's client; after the current event the window has left.
    panelore::InspectorController::controller()->activateClient(two->section);
    // Holds no expected alert, since the window has nothing unsaved and must close without a
    // question.
    ui::testing::AlertScript none;
    two->mainWin()->close();
    EXPECT_FALSE(panelore::InspectorController::controller()->client());
    // Right after the close the controller is still whole, so code that runs in the same event can
    // go on using it. Draining the run loop lets it give up its context and its session, and the
    // session's list is then empty.
    EXPECT_TRUE(two->editingContext());
    ui::testing::drainRunLoop();
    EXPECT_FALSE(two->editingContext());
    EXPECT_FALSE(two->connectionController());
    EXPECT_EQ(second->windowControllers()->count(), 0);
    one->mainWin()->close();
    ui::testing::drainRunLoop();
    first->shutdown();
    second->shutdown();
}

// A perform of 1.0 s scheduled before the name prompt waits for its end.
TEST(WindowController, PerformsWaitForThePrompt)
{
    // Scales the delay of 1.0 s by 0.001 to about 1 ms, so the perform falls due almost at once
    // while the prompt is still open.
    ui::testing::DelayScale quick(0.001);
    bool ran = false;
    auto target = core::make<core::Object>();
    // The closure writes to a local variable, so it has to run before the test returns; the wait
    // at the end sees to that.
    core::RunLoop::currentRunLoop()->performAfterDelay(target, 1.0, [&] { ran = true; });
    ui::testing::ModalScript script;
    script.then([&](ui::Window *panel) {
        // The condition is never true, so this lets the run loop turn for the full timeout. The
        // perform has every chance to run during that time, and must not.
        apptesting::waitFor([] { return false; }, 0.05);
        EXPECT_FALSE(ran);
        ui::testing::typeKey(panel, Qt::Key_Return, 0, QStringLiteral("\r"));
    });
    // Return confirms the empty field. The prompt then answers an empty string and not nil, so the
    // reference tests as true.
    EXPECT_TRUE(
        quillary::GetObjectNameController::controller()->runWithTitle(QStringLiteral("Name")));
    EXPECT_TRUE(apptesting::waitFor([&] { return ran; }));
}
