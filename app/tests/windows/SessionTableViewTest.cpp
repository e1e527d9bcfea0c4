// The object list of a session window: deleting asks first; only files are dropped on it.
#include <app/application/AppStrings.h>
#include <app/windows/SessionTableView.h>

#include <document/model/Section.h>
#include <document/testing/DocumentDatabase.h>
#include <document/testing/DocumentFixtures.h>

#include <interfacekit/associations/AssociationExtensions.h>
#include <interfacekit/views/FBTableViewProtocols.h>

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBModel.h>
#include <persistence/observation/FBDisplayGroup.h>

#include <platform/dbclient/testing/LiveDatabase.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/testing/FakeDraggingInfo.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

namespace {

// Three stored sections in a list of their titles, all selected.
struct SectionList
{
    core::Ref<keelstone::FBEditingContext> context;
    core::Ref<keelstone::FBDisplayGroup> group;
    core::Ref<ui::Window> window =
        core::make<ui::Window>(core::Rect(80, 300, 320, 200), ui::StandardWindowMask);
    core::Ref<quillary::SessionTableView> table =
        core::make<quillary::SessionTableView>(core::Rect(0, 0, 320, 200));
    // The primary keys are kept apart from the objects, so that stored() can still look for the
    // rows after the sections have been deleted.
    std::vector<core::Id> keys;

    // Fills the list and answers whether it is ready for a test. The checks on the way are EXPECTs
    // because gtest's ASSERT macros need a function that returns void; the caller asserts the
    // result instead.
    bool open()
    {
        // Without a live database nothing is created and the context stays null, a state the
        // destructor has to cope with.
        if (!livetest::live().created)
            return false;
        const core::Ref<keelstone::FBModel> model = documenttesting::documentDatabaseModelFor(
            QStringLiteral("localhost"), livetest::DatabaseName, QStringLiteral("_SYSTEM"),
            QString());
        context = keelstone::FBEditingContext::createEditingContextForModel(model);
        auto channel = context->databaseChannel();
        // The schema update answers its error text, so an empty string means that it went through.
        const QString schema = documenttesting::updateSchema(*channel, model);
        EXPECT_EQ(schema, QString());
        auto sections = core::MutableArray::with();
        for (const char *title : {"One", "Two", "Three"})
            sections->addObject(
                documenttesting::insertSection(*context, QString::fromLatin1(title)));
        // The rows must be in the database before the tests start, because stored() looks for them
        // through a context of its own.
        context->saveChanges();
        for (const core::Id &section : *sections)
            keys.push_back(core::cast<keelstone::FBObject>(section)->primaryKey());
        group = keelstone::FBDisplayGroup::createDisplayGroupForEntityNamedEditingContext(
            QStringLiteral("Section"), context);
        group->setObjectArray(sections);
        table->addTableColumn(core::make<ui::TableColumn>(core::str(QStringLiteral("string"))));
        panelore::bindToDisplayGroupEditable(*table, group, false);
        window->contentView()->addSubview(table);
        window->makeKeyAndOrderFront(nullptr);
        // Multiple selection has to be allowed before three indexes are set at once. The run loop
        // is drained before and after the selection, so that work put off to it is done when table
        // and group are compared.
        table->setAllowsMultipleSelection(true);
        ui::testing::drainRunLoop();
        group->setSelectionIndexes(core::Array::with({core::Id(core::Number::withInt(0)),
                                                      core::Id(core::Number::withInt(1)),
                                                      core::Id(core::Number::withInt(2))}));
        ui::testing::drainRunLoop();
        EXPECT_EQ(table->numberOfSelectedRows(), 3);
        EXPECT_EQ(group->selectedObjects()->count(), 3);
        return group->selectedObjects()->count() == 3;
    }

    // How many of the three sections the database still holds.
    [[nodiscard]] int stored() const
    {
        // A context of its own reads what the database holds. Looking in the list's context could
        // find objects, or miss deleted ones, that were never saved.
        const core::Ref<keelstone::FBEditingContext> fresh =
            keelstone::FBEditingContext::createEditingContextForModel(context->model());
        int found = 0;
        // Each key found adds one, so the result runs from 3 with nothing deleted to 0 when all
        // rows are gone.
        for (const core::Id &key : keys)
            found += fresh->objectWithPrimaryKeyEntityName(key, QStringLiteral("Section")) ? 1 : 0;
        fresh->shutdown();
        return found;
    }
    ~SectionList()
    {
        // The associations go first, while the table and the group they connect still exist. The
        // context comes last, and is null when open() gave up early.
        panelore::destroyAssociations(*table);
        window->orderOut(nullptr);
        if (context)
            context->shutdown();
    }
};

// Builds the question from the same localized format that the alert is expected to use, with the
// count filled in.
QString deleteQuestion(int count)
{
    const core::Argument arguments[] = {core::Argument::fromInt(count)};
    return core::format(quillary::localizedString(QStringLiteral("ReallyDeleteItems")), arguments);
}

} // namespace

TEST(SessionTableView, DeletingAsksFirst)
{
    SectionList list;
    ASSERT_TRUE(list.open());
    // The expected text comes from a lookup, so a format without a place for the count would go
    // unnoticed in the comparisons below. This makes sure that the number really appears.
    EXPECT_TRUE(deleteQuestion(3).contains(QStringLiteral("3")));
    {
        ui::testing::AlertScript alerts;
        // The default return stands for "No", the first of the two buttons checked below, so all
        // three sections must remain.
        alerts.expect(core::InstallPaths::processName(), deleteQuestion(3), ui::AlertDefaultReturn,
                      QStringLiteral("quillary_session_table_delete"));
        list.table->delete_(nullptr);
        // Has to be an ASSERT, because the next check reads the first alert and would go past the
        // end of an empty list.
        ASSERT_EQ(alerts.alerts().size(), 1u);
        EXPECT_EQ(alerts.alerts()[0].buttons,
                  (QStringList{quillary::localizedString(QStringLiteral("No")),
                               quillary::localizedString(QStringLiteral("Yes"))}));
    }
    EXPECT_EQ(list.group->displayedObjects()->count(), 3);
    {
        // The same question again, now answered with the alternate return, "Yes". The selection of
        // three has survived the refusal, as the count in the text shows.
        ui::testing::AlertScript alerts;
        alerts.expect(core::InstallPaths::processName(), deleteQuestion(3),
                      ui::AlertAlternateReturn);
        list.table->delete_(nullptr);
    }
    EXPECT_EQ(list.group->displayedObjects()->count(), 0);
    // The group has lost the sections already, but stored() reads through another context and sees
    // no unsaved deletion. The save must therefore come first.
    list.context->saveChanges();
    EXPECT_EQ(list.stored(), 0);
}

TEST(SessionTableView, TakesOnlyFiles)
{
    auto table = core::make<quillary::SessionTableView>(core::Rect(0, 0, 200, 100));
    EXPECT_EQ(table->acceptedPboardTypes(), QStringList{ui::FilenamesPboardType});
    struct Case
    {
        QString type;
        bool dropped;
    };
    // Both cases put the same string on the pasteboard, so the declared type alone decides whether
    // the drop is taken.
    for (const Case &c : {Case{QStringLiteral("FBObjectIDPboardType"), false},
                          Case{ui::FilenamesPboardType, true}}) {
        SCOPED_TRACE(c.type.toStdString());
        ui::testing::FakeDraggingInfo drag;
        const core::Ref<ui::Pasteboard> pasteboard = drag.draggingPasteboard();
        // The type has to be declared before a string can be set for it.
        pasteboard->declareTypesOwner({c.type}, nullptr);
        pasteboard->setStringForType(QStringLiteral("/tmp/a.tex"), c.type);
        EXPECT_EQ(table->performDragOperation(&drag), c.dropped);
    }
}
