// Presenting stored objects in their windows, the session's actions, bookmarks, dropped
// files and the import of an opened archive, with recording window classes.
#include "RecordingWindows.h"

#include <app/application/AppStrings.h>
#include <app/application/Controller.h>
#include <app/session/SessionController.h>
#include <app/testing/AppTesting.h>
#include <app/testing/SessionTesting.h>

#include <document/model/Bibliography.h>
#include <document/model/Book.h>
#include <document/model/Bookmark.h>
#include <document/model/Chapter.h>
#include <document/model/Document.h>
#include <document/model/Section.h>
#include <document/testing/BibliographyFixtures.h>
#include <document/testing/DocumentFixtures.h>

#include <interfacekit/associations/FBTableViewAssociation.h>
#include <interfacekit/meta/FBMetaController.h>
#include <interfacekit/views/FBContainerView.h>
#include <interfacekit/views/FBTableView.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/objects/FBObjectID.h>
#include <persistence/observation/FBDisplayGroup.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Application.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/testing/FakeDraggingInfo.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/events/Notification.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/serialization/Archiver.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

namespace {

using sessiontest::text;

using quillary::SessionController;
using sessiontest::RecordingWindow;

// IDs rather than objects: makeFixture shuts down the context that made the objects, so a test
// looks an ID up again in the context of the session it drives.
struct Stored
{
    core::Ref<keelstone::FBGlobalID> book, document, found, chapterSection;
};

// "Book A" with a chapter holding the section "In chapter"; the document "Doc" with the
// section "Found"; saved by the system user.
Stored makeFixture(apptesting::SessionWorld &world)
{
    const auto context = world.systemContext();
    using documenttesting::insert;
    auto book = insert<tessaline::Book>(*context, QStringLiteral("Book"));
    book->setTitle(QStringLiteral("Book A"));
    auto document = insert<tessaline::Document>(*context, QStringLiteral("Document"));
    document->takeValueForKeyPath(core::str(QStringLiteral("Doc")), QStringLiteral("title.text"));
    auto found = documenttesting::insertSection(*context, QStringLiteral("Found"));
    // Puts the section under the document, which is why presenting "Found" later is expected to
    // open a window for "Doc" and not one for the section.
    document->appendSubsections(core::Array::with({core::Id(found)}));
    auto chapter = insert<tessaline::Chapter>(*context, QStringLiteral("Chapter"));
    book->addObjectToBothSidesOfRelationshipWithKey(chapter, QStringLiteral("chapters"));
    auto inChapter = documenttesting::insertSection(*context, QStringLiteral("In chapter"));
    documenttesting::addSectionToChapter(*context, *chapter, *inChapter, 2);
    context->saveChanges();
    // The IDs are read after the save, which lets other contexts find the rows, and before the
    // shutdown, after which the objects themselves are no longer used.
    Stored stored{book->globalID(), document->globalID(), found->globalID(), inChapter->globalID()};
    context->shutdown();
    return stored;
}

// Double-clicks the object list's row of the object with the global ID.
bool doubleClick(SessionController &session, const core::Ref<keelstone::FBGlobalID> &id)
{
    ui::testing::drainRunLoop(); // the table shows the list as it now is
    const core::Ref<core::Array> rows = session.displayGroup()->displayedObjects();
    // The index in the displayed objects doubles as the table's row number, so the two must be in
    // the same order. An object that is not listed gives false, which lets the caller's
    // ASSERT_TRUE stop the test before it looks at windows.
    for (qsizetype row = 0; row < rows->count(); ++row) {
        const auto object = core::cast<keelstone::FBObject>(rows->objectAtIndex(row));
        // Compared by value, since the ID was taken from an object of another context than the one
        // the list shows.
        if (!object->globalID()->isEqual(id.get()))
            continue;
        const core::Rect rect = session.tableView->rectOfRow(long(row));
        // Aims 30 to the right of the row's left edge and at half its height: a row at y 40 with
        // height 20 is clicked at y 50. The closing 2 makes it a double click.
        ui::testing::click(session.tableView.get(),
                           core::Point(rect.origin.x + 30, rect.origin.y + rect.size.height / 2), 0,
                           2);
        return true;
    }
    return false;
}

QString idText(const core::Ref<keelstone::FBGlobalID> &id)
{
    // Uses the same address-free description as the recording windows, so that expected and
    // recorded events can be compared as plain strings.
    return sessiontest::described(core::Id(id));
}

// A drag of the objects' IDs as the kit's views write them.
void putObjectIDs(ui::Pasteboard &pasteboard,
                  const std::vector<core::Ref<keelstone::FBObject>> &objects)
{
    auto ids = core::MutableArray::with();
    for (const auto &object : objects)
        ids->addObject(object->objectID());
    // No owner is named that could supply the data later, so it is set at once. The content is one
    // archived array of IDs; the damaged drop in the Bookmarks test keeps this form and puts a
    // string where an ID belongs.
    pasteboard.declareTypesOwner({panelore::FBObjectIDPboardType}, nullptr);
    pasteboard.setDataForType(core::Data::with(core::Archiver::archivedDataWithRootObject(ids)),
                              panelore::FBObjectIDPboardType);
}

} // namespace

// Takes one session through its ways of showing an object. The steps depend on each other: the
// windows opened by the first double clicks are the ones reused further down, and the unsaved
// entry made halfway must stay until the link has been followed.
TEST(Presenting, ObjectsOpenInTheirWindows)
{
    apptesting::SessionWorld world;
    ASSERT_TRUE(world.ok());
    // Delays shrink to a hundredth, so a perform after 1.0 s comes after about 10 ms.
    ui::testing::DelayScale quick(0.01);
    sessiontest::RecordingLookup lookup;
    const core::Ref<SessionController> session = world.open();
    ASSERT_TRUE(session);
    // Made only after the session is open, because opening on a fresh launcher creates the
    // database and updates its schema. The list therefore predates these rows and needs the fetch
    // below.
    const Stored stored = makeFixture(world);
    ASSERT_TRUE(apptesting::waitFor([&] { return session->mainWin()->isKeyWindow(); }));
    session->fetchItems(core::Id(session));

    // A book: its window made with its ID, registered, shown, and told to select it; again,
    // the same window.
    ASSERT_TRUE(doubleClick(*session, stored.book));
    // setUp adds a window to made() whenever an init method runs, so the size counts the windows
    // created, not the times they were shown.
    ASSERT_EQ(RecordingWindow::made().size(), 1u);
    EXPECT_EQ(lookup.asked, QStringList{"BookController"});
    EXPECT_EQ(RecordingWindow::events(), (QStringList{"initWithGlobalID: " + idText(stored.book),
                                                      "select " + idText(stored.book)}));
    const core::Ref<RecordingWindow> bookWindow = RecordingWindow::made()[0];
    // The look-up by identity gives -1 for an absent object, so any index from 0 up proves that
    // the session registered this very window.
    EXPECT_GE(session->windowControllers()->indexOfObjectIdenticalTo(core::Id(bookWindow)), 0);
    EXPECT_EQ(bookWindow->shown, 1);
    ASSERT_TRUE(doubleClick(*session, stored.book));
    // The window answers that it represents the book's ID, so none is added; showMainWin runs
    // again and takes the count from 1 to 2.
    EXPECT_EQ(RecordingWindow::made().size(), 1u);
    EXPECT_EQ(bookWindow->shown, 2);

    // A section found by a search opens its document's window on the section.
    RecordingWindow::events().clear();
    session->searchField->setStringValue(QStringLiteral("Found"));
    session->fetchItems();
    ASSERT_TRUE(doubleClick(*session, stored.found));
    // The name is built from the class of the root object passed to the look-up. The root here is
    // the document, although the row clicked was the section; the window is then made with the
    // document's ID but told to select the section's.
    EXPECT_EQ(lookup.asked.last(), QStringLiteral("DocumentController"));
    EXPECT_EQ(RecordingWindow::events(),
              (QStringList{"initWithGlobalID: " + idText(stored.document),
                           "select " + idText(stored.found)}));
    // Emptied so that the search text does not narrow a later fetch.
    session->searchField->setStringValue(QString());

    // Unsaved changes of the session: the question first.
    const auto entry = documenttesting::insertBibliographyEntry(
        *session->editingContext(), {0, 0, {{QStringLiteral("title"), QStringLiteral("100% %d")}}});
    const core::Ref<core::Exception> refusal = entry->validateForSave();
    ASSERT_TRUE(refusal);
    const auto book = session->editingContext()->objectForGlobalID(stored.book);
    RecordingWindow::events().clear();
    {
        ui::testing::AlertScript alerts;
        // Three answers, three outcomes. Other stops at once. Default tries to save, which this
        // entry refuses, so a second alert shows the reason and nothing is presented. Alternate,
        // scripted further down, goes on without saving and leaves the changes in place.
        alerts.expect(core::InstallPaths::processName(), text("NotSavedMessage"),
                      ui::AlertOtherReturn, QStringLiteral("quillary_session_not_saved"));
        session->presentObject(book);
        alerts.expect(core::InstallPaths::processName(), text("NotSavedMessage"),
                      ui::AlertDefaultReturn);
        alerts.expect(core::InstallPaths::processName(), refusal->description(),
                      ui::AlertDefaultReturn);
        session->presentObject(book);
    }
    EXPECT_EQ(RecordingWindow::events(), QStringList());
    {
        ui::testing::AlertScript alerts;
        alerts.expect(core::InstallPaths::processName(), text("NotSavedMessage"),
                      ui::AlertAlternateReturn);
        session->presentObject(book);
    }
    // There is a select but no init, because the book's window from the first double click is
    // still open and is used again.
    EXPECT_EQ(RecordingWindow::events(), QStringList{"select " + idText(stored.book)});
    EXPECT_TRUE(session->editingContext()->hasChanges());

    // A clicked link shows its target without a question.
    RecordingWindow::events().clear();
    {
        // No alert is expected here although the context still has changes, the very state that
        // led to the question for presentObject.
        ui::testing::AlertScript none;
        // The handler is called directly with a hand-made notification; the target's global ID
        // travels in the dictionary under "targetID".
        session->linkClicked(core::make<core::Notification>(
            QStringLiteral("QYLinkClickedNotification"), core::Id(),
            core::Dictionary::with({{QStringLiteral("targetID"), core::Id(stored.found)}})));
    }
    EXPECT_EQ(RecordingWindow::events(), QStringList{"select " + idText(stored.found)});
    // Removes the entry that blocks saving before the next step, so the session is left without
    // pending changes.
    session->editingContext()->deleteObject(entry);
    session->revert({});

    // A newly saved document joins the list once.
    const auto context = world.systemContext();
    auto fresh = documenttesting::insert<tessaline::Document>(*context, QStringLiteral("Document"));
    context->saveChanges();
    const core::Ref<keelstone::FBGlobalID> freshID = fresh->globalID();
    context->shutdown();
    const qsizetype before = session->displayGroup()->displayedObjects()->count();
    session->listObjectWithGlobalID(core::Id(freshID));
    // The repeated call must find the object already listed: with 5 rows before, both calls
    // together give 6, not 7.
    session->listObjectWithGlobalID(core::Id(freshID));
    EXPECT_EQ(session->displayGroup()->displayedObjects()->count(), before + 1);
    // Shut down explicitly while the look-up and the world, which are locals of the test, still
    // exist.
    session->shutdown();
}

// The session's actions make their windows by name; the lazily made ones are reused until
// they close.
TEST(Presenting, SessionActions)
{
    apptesting::SessionWorld world;
    ASSERT_TRUE(world.ok());
    sessiontest::RecordingLookup lookup;
    const core::Ref<SessionController> session = world.open();
    ASSERT_TRUE(session);
    const Stored stored = makeFixture(world);
    session->fetchItems(core::Id(session));

    // One action and what it must cause: the name asked of the look-up, the single init event, and
    // how often the window was shown. A new object has no ID yet, so its event ends in "nil";
    // windows not tied to an object use plain "init".
    struct Case
    {
        const char *action;
        QString asked;
        QString event;
        int shown;
    };
    // The two folder rows differ only in the colon: "newFolder" makes and registers the window but
    // leaves it hidden, hence 0, while "newFolder:" also shows it.
    for (const Case &c : {Case{"newBook:", "BookController", "initWithGlobalID: nil", 1},
                          Case{"createDocument:", "DocumentController", "initWithGlobalID: nil", 1},
                          Case{"newSection:", "SectionController", "initWithGlobalID: nil", 1},
                          Case{"newFolder", "FolderController", "initWithGlobalID: nil", 0},
                          Case{"newFolder:", "FolderController", "initWithGlobalID: nil", 1},
                          Case{"showBibliographies:", "BibliographiesController", "init", 1},
                          Case{"editCategories:", "CategoryController", "init", 1}}) {
        SCOPED_TRACE(c.action);
        // Cleared for each case, since the checks below demand exactly one window, one event and
        // one name.
        RecordingWindow::made().clear();
        RecordingWindow::events().clear();
        lookup.asked.clear();
        // A selector ending in a colon takes one argument, here a nil sender; one without a colon
        // must be performed with none.
        if (QByteArray(c.action).endsWith(':'))
            session->perform(c.action, {core::Id()});
        else
            session->perform(core::Selector(c.action));
        EXPECT_EQ(lookup.asked, QStringList{c.asked});
        ASSERT_EQ(RecordingWindow::made().size(), 1u);
        EXPECT_EQ(RecordingWindow::events(), QStringList{c.event});
        EXPECT_EQ(RecordingWindow::made()[0]->shown, c.shown);
        EXPECT_GE(session->windowControllers()->indexOfObjectIdenticalTo(
                      core::Id(RecordingWindow::made()[0])),
                  0);
    }
    // Reused until closed, then made anew; closing one clears only its own.
    quillary::WindowController *categories = session->categoryController();
    quillary::WindowController *bibliographies = session->bibliographiesController();
    EXPECT_EQ(session->categoryController(), categories);
    session->editCategories({});
    EXPECT_EQ(session->categoryController(), categories);
    session->removeWindowController(categories);
    EXPECT_EQ(session->bibliographiesController(), bibliographies);
    // Asking again after the removal makes a new window, while the old one is gone from the
    // registered windows.
    EXPECT_NE(session->categoryController(), nullptr);
    EXPECT_EQ(session->windowControllers()->indexOfObjectIdenticalTo(core::Id(categories)), -1);

    // Export: the selected rows' object IDs.
    RecordingWindow::events().clear();
    // Selects every listed row, so the export has to pass on all IDs, in the order of the
    // selection and in one call.
    session->displayGroup()->selectObjects(session->displayGroup()->displayedObjects());
    const core::Ref<core::Array> selected = session->displayGroup()->selectedObjects();
    QStringList ids;
    for (const core::Id &object : *selected)
        ids << sessiontest::described(
            core::Id(core::cast<keelstone::FBObject>(object)->objectID()));
    session->outbringer({});
    EXPECT_EQ(RecordingWindow::events(),
              (QStringList{"init", "addObjectIDs: " + ids.join(QLatin1Char(','))}));
    EXPECT_EQ(lookup.asked.last(), QStringLiteral("OutbringerController"));

    // Import: the open panel of archives, then the import window for the file.
    RecordingWindow::events().clear();
    {
        ui::testing::PanelScript panels;
        // The path is only a string to the recording window, which stores it and opens no file.
        panels.choose({QStringLiteral("/tmp/archive.qypkg")});
        session->inbringer({});
        EXPECT_EQ(panels.answered(), QStringList{text("ImportFile")});
    }
    EXPECT_EQ(RecordingWindow::events(), QStringList{"initWithPath: /tmp/archive.qypkg"});
    EXPECT_EQ(lookup.asked.last(), QStringLiteral("InbringerController"));
    EXPECT_EQ(RecordingWindow::made().back()->shown, 1);

    // The link relay reaches the remembered controller only.
    RecordingWindow::events().clear();
    // Nothing has been remembered yet, so the call must reach none of the windows, although
    // several are registered.
    session->createLinkForTargetWithGlobalID(core::Id(stored.book));
    EXPECT_EQ(RecordingWindow::events(), QStringList());
    session->setMarkedTextViewController(RecordingWindow::made().back().get());
    session->createLinkForTargetWithGlobalID(core::Id(stored.book));
    EXPECT_EQ(RecordingWindow::events(), QStringList{"completeLink " + idText(stored.book)});
    // Removing the remembered window must also forget it, or a later link would be sent to a
    // window the session no longer keeps.
    session->removeWindowController(RecordingWindow::made().back().get());
    EXPECT_EQ(session->markedTextViewController(), nullptr);

    // A name that is not registered makes no window.
    quillary::SessionController::windowClassLookup() = [](const QString &, keelstone::FBObject *) {
        // Gives a null class for any name. The look-up needs no resetting here, because
        // RecordingLookup's destructor puts back the one it saved when it was made.
        return static_cast<core::Class *>(nullptr);
    };
    const qsizetype registered = session->windowControllers()->count();
    session->newBook({});
    EXPECT_EQ(session->windowControllers()->count(), registered);
    session->shutdown();
}

// Bookmarks: a dropped document makes one, a chapter's section none; the mark follows the
// session's context; each user sees their own; delete: and revert.
TEST(Presenting, Bookmarks)
{
    apptesting::SessionWorld world;
    ASSERT_TRUE(world.ok());
    // The system user comes first, since this open creates the database and its schema that the
    // two other logins rely on.
    const core::Ref<SessionController> system = world.open();
    ASSERT_TRUE(system);
    const Stored stored = makeFixture(world);
    const core::Ref<SessionController> alice = world.login(QStringLiteral("ALICE"));
    ASSERT_TRUE(alice);
    const core::Ref<SessionController> bob = world.login(QStringLiteral("BOB"));
    ASSERT_TRUE(bob);

    const auto dropOn = [&](SessionController &session,
                            const std::vector<core::Ref<keelstone::FBGlobalID>> &ids) {
        std::vector<core::Ref<keelstone::FBObject>> objects;
        // Each session has its own context, so the objects are looked up in the one that receives
        // the drop.
        for (const auto &id : ids)
            objects.push_back(session.editingContext()->objectForGlobalID(id));
        ui::testing::FakeDraggingInfo drag;
        putObjectIDs(*drag.draggingPasteboard(), objects);
        return ui::testing::dropOnto(session.containerView.get(), drag);
    };
    // Two objects go in and one bookmark comes out: the section inside a chapter is passed over
    // without failing the whole drop.
    EXPECT_TRUE(dropOn(*alice, {stored.document, stored.chapterSection}));
    ASSERT_EQ(alice->bookmarkDisplayGroup()->displayedObjects()->count(), 1);
    EXPECT_TRUE(alice->mainWin()->isDocumentEdited());
    ui::testing::drainRunLoop();
    ui::testing::snapshot(alice->mainWin(), QStringLiteral("quillary_session_bookmark"));
    alice->mainWin()->makeKeyAndOrderFront(nullptr);
    EXPECT_TRUE(alice->save());
    ui::testing::drainRunLoop();
    EXPECT_FALSE(alice->mainWin()->isDocumentEdited());
    EXPECT_EQ(alice->bookmarkDisplayGroup()->displayedObjects()->count(), 1);

    EXPECT_TRUE(dropOn(*bob, {stored.book}));
    EXPECT_TRUE(bob->save());
    // Each sees only their own, also when read anew.
    for (SessionController *session : {alice.get(), bob.get()}) {
        // Read anew from the database, which now holds two bookmarks, one for each user. A group
        // that did not filter by user would show 2 here instead of 1.
        session->bookmarkDisplayGroup()->fetch();
        ASSERT_EQ(session->bookmarkDisplayGroup()->displayedObjects()->count(), 1);
        const auto mark = core::cast<tessaline::Bookmark>(
            session->bookmarkDisplayGroup()->displayedObjectAtIndex(0));
        EXPECT_EQ(core::textOf(mark->valueForKey(QStringLiteral("user"))),
                  session->metaController()->currentUser());
    }
    // The cast succeeds only for a document, which shows that the bookmark left from the mixed
    // drop is the right one.
    EXPECT_TRUE(core::cast<tessaline::Document>(
        core::cast<tessaline::Bookmark>(alice->bookmarkDisplayGroup()->displayedObjectAtIndex(0))
            ->destination()));

    // Revert drops an unsaved one; delete: removes the selected.
    EXPECT_TRUE(dropOn(*alice, {stored.book}));
    // One saved bookmark plus one unsaved. The revert must remove just the second, and the fetch
    // after it confirms that nothing of it was stored.
    EXPECT_EQ(alice->bookmarkDisplayGroup()->displayedObjects()->count(), 2);
    alice->revert({});
    ui::testing::drainRunLoop();
    alice->bookmarkDisplayGroup()->fetch();
    EXPECT_EQ(alice->bookmarkDisplayGroup()->displayedObjects()->count(), 1);
    EXPECT_FALSE(alice->mainWin()->isDocumentEdited());
    alice->bookmarkDisplayGroup()->selectObjectAtIndex(0);
    // Works on the selection, hence the selectObjectAtIndex before it; the save carries the
    // removal to the database, so the fetch finds 0.
    alice->delete_({});
    EXPECT_TRUE(alice->save());
    alice->bookmarkDisplayGroup()->fetch();
    EXPECT_EQ(alice->bookmarkDisplayGroup()->displayedObjects()->count(), 0);

    // A damaged drop ends with the archive's exception; nothing is made.
    {
        ui::testing::FakeDraggingInfo drag;
        drag.draggingPasteboard()->declareTypesOwner({panelore::FBObjectIDPboardType}, nullptr);
        drag.draggingPasteboard()->setDataForType(
            core::Data::with(core::Archiver::archivedDataWithRootObject(
                core::Array::with({core::Id(core::str(QStringLiteral("not an ID")))}))),
            panelore::FBObjectIDPboardType);
        // The archive itself is well formed but holds a string instead of an ID. The method is
        // called directly, so the exception arrives in EXPECT_THROW.
        EXPECT_THROW(alice->concludeDragOperationContainerView(&drag, alice->containerView.get()),
                     core::Exception);
    }
    EXPECT_EQ(alice->bookmarkDisplayGroup()->displayedObjects()->count(), 0);
    bob->shutdown();
    alice->shutdown();
    system->shutdown();
}

// Files dropped on the object list go to a new folder window a second later, not while an
// alert is up; object IDs dropped there do nothing.
TEST(Presenting, DroppedFilesMakeAFolder)
{
    apptesting::SessionWorld world;
    ASSERT_TRUE(world.ok());
    sessiontest::RecordingLookup lookup;
    const core::Ref<SessionController> session = world.open();
    ASSERT_TRUE(session);
    const Stored stored = makeFixture(world);
    {
        ui::testing::FakeDraggingInfo drag;
        putObjectIDs(*drag.draggingPasteboard(),
                     {session->editingContext()->objectForGlobalID(stored.book)});
        session->concludeDragOperationTableView(&drag, session->tableView.get());
        EXPECT_TRUE(RecordingWindow::made().empty());
    }
    // The one-second delay becomes about 50 ms, short enough for the 0.3 s spent in the modal run
    // below to outlast it.
    ui::testing::DelayScale quick(0.05);
    ui::testing::FakeDraggingInfo drag;
    drag.draggingPasteboard()->declareTypesOwner({ui::FilenamesPboardType}, nullptr);
    const QStringList paths{QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/b.tex"),
                            QStringLiteral("/tmp/c.png")};
    auto list = core::MutableArray::with();
    for (const QString &path : paths)
        list->addObject(core::str(path));
    // File names travel as a property list of strings, not as archived data like the object IDs.
    drag.draggingPasteboard()->setPropertyListForType(list, ui::FilenamesPboardType);
    EXPECT_TRUE(ui::testing::dropOnto(session->tableView.get(), drag));
    // The window is made and shown during the drop itself; only handing over the files is delayed,
    // so the sole event so far is the init.
    ASSERT_EQ(RecordingWindow::made().size(), 1u);
    EXPECT_EQ(lookup.asked, QStringList{"FolderController"});
    EXPECT_EQ(RecordingWindow::made()[0]->shown, 1);
    EXPECT_EQ(RecordingWindow::events(), QStringList{"initWithGlobalID: nil"});
    {
        // A modal run up for longer than the delay: the files wait for it.
        ui::testing::ModalScript modal;
        modal.then([](ui::Window *) {
            // The condition is never true, so this just keeps the run loop going for 0.3 s, about
            // six times the shortened delay. Still having one event afterwards proves that the
            // files were held back.
            apptesting::waitFor([] { return false; }, 0.3);
            EXPECT_EQ(RecordingWindow::events().size(), 1);
            // Ends the modal run, without which runModalForWindow below would not return.
            ui::Application::sharedApplication()->stopModal();
        });
        auto panel = core::make<ui::Window>(core::Rect(100, 100, 200, 80), ui::TitledWindowMask);
        ui::Application::sharedApplication()->runModalForWindow(panel.get());
        panel->orderOut(nullptr);
    }
    ASSERT_TRUE(apptesting::waitFor([] { return RecordingWindow::events().size() == 2; }));
    // All three paths arrive in a single call and in the order they were dropped.
    EXPECT_EQ(RecordingWindow::events().last(),
              QStringLiteral("addFiles: ") + paths.join(QLatin1Char(',')));
    session->shutdown();
}

// An archive opened from the file manager: one session takes it; of two, the key one; with
// none key the user is asked to choose, and the session made key then takes it, once.
TEST(Presenting, ImportOfAnOpenedArchive)
{
    apptesting::SessionWorld world;
    ASSERT_TRUE(world.ok());
    sessiontest::RecordingLookup lookup;
    const core::Ref<SessionController> first = world.open();
    ASSERT_TRUE(first);
    const QString path = QStringLiteral("/tmp/opened.qypkg");
    const QString made = QStringLiteral("initWithPath: ") + path;
    world.controller()->createInbringerControllerForPath(path);
    EXPECT_EQ(RecordingWindow::events(), QStringList{made});
    EXPECT_GE(first->windowControllers()->indexOfObjectIdenticalTo(
                  core::Id(RecordingWindow::made().back())),
              0);

    const core::Ref<SessionController> second = world.login(QStringLiteral("ALICE"));
    ASSERT_TRUE(second);
    // Which session takes the archive depends on the key window, so the test waits until the
    // second one's is key before asking.
    ASSERT_TRUE(apptesting::waitFor([&] { return second->mainWin()->isKeyWindow(); }));
    RecordingWindow::events().clear();
    world.controller()->createInbringerControllerForPath(path);
    ASSERT_EQ(RecordingWindow::events(), QStringList{made});
    EXPECT_GE(second->windowControllers()->indexOfObjectIdenticalTo(
                  core::Id(RecordingWindow::made().back())),
              0);

    // None key: the question, then the session made key takes it, once.
    RecordingWindow::events().clear();
    // Makes the import window key, so neither session's main window is. It belongs to the second
    // session, yet that does not count as choosing that session.
    RecordingWindow::made().back()->mainWin()->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(apptesting::waitFor(
        [] { return RecordingWindow::made().back()->mainWin()->isKeyWindow(); }));
    {
        ui::testing::AlertScript alerts;
        alerts.expect(core::InstallPaths::processName(), text("ConnectionSelectionRequired"),
                      ui::AlertDefaultReturn);
        world.controller()->createInbringerControllerForPath(path);
    }
    // The path is only kept for later at this point; no window exists for it until a session's
    // main window becomes key.
    EXPECT_EQ(RecordingWindow::events(), QStringList());
    first->mainWin()->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(apptesting::waitFor([&] { return first->mainWin()->isKeyWindow(); }));
    EXPECT_EQ(RecordingWindow::events(), QStringList{made});
    EXPECT_GE(first->windowControllers()->indexOfObjectIdenticalTo(
                  core::Id(RecordingWindow::made().back())),
              0);
    second->mainWin()->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(apptesting::waitFor([&] { return second->mainWin()->isKeyWindow(); }));
    // The list was not cleared after the first session took the archive, so still having one event
    // shows that the request was used up and not repeated for the second.
    EXPECT_EQ(RecordingWindow::events(), QStringList{made});
    second->shutdown();
    first->shutdown();
}
