// The category window: new categories at the end of the list, named in place and saved,
// deleted, and dragged out only once they are saved.
#include <app/application/AppStrings.h>
#include <app/categories/CategoryController.h>
#include <app/session/SessionController.h>
#include <app/testing/AppTesting.h>
#include <app/testing/SessionTesting.h>

#include <document/model/Category.h>
#include <document/testing/DocumentFixtures.h>

#include <interfacekit/views/FBTableView.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/objects/FBObjectID.h>
#include <persistence/observation/FBDisplayGroup.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/serialization/Unarchiver.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// An object's description without its address.
QString stable(const core::Id &object)
{
    QString text = object->description();
    // Takes out each "<...>" with the blank after it. An ID unarchived from the pasteboard is
    // another object than the original, so the two descriptions can only match without their
    // addresses.
    return text.remove(QRegularExpression(QStringLiteral("<[^>]*> ")));
}

// Lists the denotations in display order, so a comparison also checks where a new category stands.
// The group must show categories only, as each object is used as one.
QStringList names(const keelstone::FBDisplayGroup &group)
{
    QStringList list;
    for (const core::Id &object : *group.displayedObjects())
        list << core::cast<tessaline::Category>(object)->denotation();
    return list;
}

// The stored denotations, read anew.
QStringList storedNames(apptesting::SessionWorld &world)
{
    // A context separate from the window's sees only what was really saved, not changes still
    // pending there.
    const auto context = world.systemContext();
    const auto group = keelstone::FBDisplayGroup::createDisplayGroupForEntityNamedEditingContext(
        QStringLiteral("Category"), context);
    group->fetch();
    QStringList list = names(*group);
    // Sorted, so that the result does not depend on the order in which the rows are fetched.
    list.sort();
    // The names are already copied into the list, so the context can go before they are returned.
    context->shutdown();
    return list;
}

// Presses on the row and drags: the table asks its drag handler before the drag starts.
void dragRow(ui::TableView &table, long row)
{
    // The press lands 20 points from the row's left edge and halfway down its height.
    const core::Rect rect = table.rectOfRow(row);
    const core::Point start(rect.origin.x + 20, rect.origin.y + rect.size.height / 2);
    ui::testing::mouseDown(&table, start);
    // The pointer moves 30 points both ways before the release, so that the gesture counts as a
    // drag and not as a click.
    ui::testing::mouseDragged(&table, core::Point(start.x + 30, start.y + 30));
    ui::testing::mouseUp(&table, core::Point(start.x + 30, start.y + 30));
}

// The object IDs of the last drag that started; none when no drag started since the board
// was emptied.
QStringList draggedIDs()
{
    const auto board = ui::Pasteboard::pasteboardWithName(ui::DragPboard);
    // After the board has been emptied this type is listed only if a drag has declared it, so its
    // absence means that none started.
    if (!board->types().contains(QStringLiteral("FBObjectIDPboardType")))
        return {};
    const core::Ref<core::Data> data = board->dataForType(QStringLiteral("FBObjectIDPboardType"));
    QStringList ids;
    // If the archive holds something other than an array the cast gives null, and the result stays
    // empty.
    if (const auto list =
            core::cast<core::Array>(core::Unarchiver::unarchiveObjectWithData(data->bytes())))
        for (const core::Id &id : *list)
            ids << stable(id);
    return ids;
}

} // namespace

// Takes one category through its whole life in the window, comparing with the stored rows after
// each save.
TEST(CategoryController, InsertNameSaveDelete)
{
    apptesting::SessionWorld world;
    ASSERT_TRUE(world.ok());
    const core::Ref<quillary::SessionController> session = world.open();
    ASSERT_TRUE(session);
    {
        // "Maths" is saved from another context before the window opens, so the window can only
        // have it from the database.
        const auto context = world.systemContext();
        auto category =
            documenttesting::insert<tessaline::Category>(*context, QStringLiteral("Category"));
        category->setDenotation(QStringLiteral("Maths"));
        context->saveChanges();
        context->shutdown();
    }
    session->editCategories({});
    // The session hands out a general controller; the cast reaches the category window's own
    // methods. The check after it shows that asking again gives the same window.
    auto *window = dynamic_cast<quillary::CategoryController *>(session->categoryController());
    ASSERT_TRUE(window);
    EXPECT_EQ(session->categoryController(), window);
    // The window must be key before text is typed into it, and that may take several turns of the
    // run loop.
    ASSERT_TRUE(apptesting::waitFor([&] { return window->mainWin()->isKeyWindow(); }));
    EXPECT_EQ(names(*window->displayGroup()), QStringList{"Maths"});

    ui::testing::drainRunLoop(); // the list is shown
    // The new category goes behind "Maths", at index 1. Group and table must agree on that row,
    // and its cell must be open for editing, because the typing below goes straight into it.
    window->insert({});
    ui::testing::drainRunLoop();
    ASSERT_EQ(window->displayGroup()->displayedObjects()->count(), 2);
    EXPECT_EQ(window->displayGroup()->selectedIndex(), 1);
    EXPECT_EQ(window->tableView()->selectedRow(), 1);
    EXPECT_EQ(window->tableView()->editedRow(), 1);
    ui::testing::typeText(window->mainWin(), QStringLiteral("Physics"));
    // Return ends the editing and passes the name on to the category; the window counts as edited
    // from then on until it is saved.
    ui::testing::typeKey(window->mainWin(), Qt::Key_Return, 0, QStringLiteral("\r"));
    ui::testing::snapshot(window->mainWin(), QStringLiteral("quillary_categories"));
    EXPECT_TRUE(window->mainWin()->isDocumentEdited());
    EXPECT_TRUE(window->save());
    EXPECT_EQ(storedNames(world), (QStringList{"Maths", "Physics"}));

    // Index 0 is "Maths", so "Physics" must be what remains.
    window->displayGroup()->selectObjectAtIndex(0);
    window->delete_({});
    // Deleting changes only the window's context; the stored row goes with this save.
    EXPECT_TRUE(window->save());
    EXPECT_EQ(storedNames(world), QStringList{"Physics"});
    session->shutdown();
}

// A drag of a saved and an unsaved category asks once: "Save" with a successful save starts
// it with both; "NoSave" and "Cancel" start none.
TEST(CategoryController, DragOfUnsavedCategoriesAsksFirst)
{
    apptesting::SessionWorld world;
    ASSERT_TRUE(world.ok());
    const core::Ref<quillary::SessionController> session = world.open();
    ASSERT_TRUE(session);
    session->editCategories({});
    auto *window = dynamic_cast<quillary::CategoryController *>(session->categoryController());
    ASSERT_TRUE(window);
    ASSERT_TRUE(apptesting::waitFor([&] { return window->mainWin()->isKeyWindow(); }));
    keelstone::FBDisplayGroup &group = *window->displayGroup();
    // An inserted object becomes the selected one, which is how the test gets hold of it to name
    // it.
    group.insert();
    core::cast<tessaline::Category>(group.selectedObject())->setDenotation(QStringLiteral("Saved"));
    ASSERT_TRUE(window->save());

    struct Case
    {
        int answer;
        bool dragged;
    };
    // The order matters. The two refusals leave the unsaved category as it is, ready for the next
    // round, while the default answer saves it and so has to come last.
    for (const Case &c : {Case{ui::AlertOtherReturn, false}, Case{ui::AlertAlternateReturn, false},
                          Case{ui::AlertDefaultReturn, true}}) {
        SCOPED_TRACE(c.answer);
        // Adds the unsaved category in the first round, when only "Saved" is there. Later rounds
        // find two objects and reuse it.
        if (group.displayedObjects()->count() < 2) {
            group.insert();
            core::cast<tessaline::Category>(group.selectedObject())
                ->setDenotation(QStringLiteral("New"));
        }
        group.selectObjects(group.displayedObjects());
        // Lets the table take over the group's selection before the press on row 0, so that the
        // drag covers both rows.
        ui::testing::drainRunLoop();
        ASSERT_EQ(group.selectedObjects()->count(), 2);
        // Empties the drag board, so that IDs found later can only come from this round's drag.
        ui::Pasteboard::pasteboardWithName(ui::DragPboard)->declareTypesOwner({}, nullptr);
        {
            // The script has to be in place before the drag, as the question comes up while the
            // mouse events are handled. It answers with the case's value and lives only for this
            // block.
            ui::testing::AlertScript alerts;
            alerts.expect(core::InstallPaths::processName(),
                          quillary::localizedString(QStringLiteral("NotSavedMessage")), c.answer);
            dragRow(*window->tableView(), 0);
        }
        if (!c.dragged) {
            EXPECT_EQ(draggedIDs(), QStringList());
            continue;
        }
        QStringList ids;
        const core::Ref<core::Array> selected = group.selectedObjects();
        // The IDs are read after the drag, and so after the save, when both categories have their
        // stored identity.
        for (const core::Id &object : *selected)
            ids << stable(core::Id(core::cast<keelstone::FBObject>(object)->objectID()));
        EXPECT_EQ(draggedIDs(), ids);
        // An unedited window shows that the save really took place before the drag went on.
        EXPECT_FALSE(window->mainWin()->isDocumentEdited());
    }
    session->shutdown();
}
