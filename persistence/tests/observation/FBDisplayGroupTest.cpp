// Display groups over a list in memory: contents, selection, values, and inserting and
// deleting through a data source that needs no database.
#include "ObservationFixture.h"

#include <persistence/foundation/FBErrorManager.h>
#include <persistence/fetching/FBSortOrdering.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>
#include <persistence/observation/FBDataSource.h>

#include <tests/support/Raised.h>

using namespace observationtest;

namespace {

// Serves a list of stored objects; inserts and deletes answer YES unless the object's name
// is among those to refuse.
class ListSource : public FBDataSource
{
public:
    explicit ListSource(Ref<FBEntity> entity) : _entity(std::move(entity)) {}
    Ref<FBEntity> entity() const override { return _entity; }
    Ref<core::Array> fetchObjectsWithSortOrderings(const Ref<core::Array> &) override
    {
        ++fetches;
        return core::Array::with(rows->items());
    }
    bool insertObject(const Ref<FBObject> &object) override
    {
        if (refuse.contains(nameOf(object)))
            return false;
        rows->addObject(object);
        return true;
    }
    bool deleteObject(const Ref<FBObject> &object) override
    {
        if (refuse.contains(nameOf(object)))
            return false;
        rows->removeObjectIdenticalTo(object);
        return true;
    }

    Ref<core::MutableArray> rows = core::MutableArray::with();
    QStringList refuse;
    int fetches = 0;

private:
    Ref<FBEntity> _entity;
};

// Answers the veto question: YES the first `yes` times, NO afterwards.
class TiringVeto : public Recorder
{
public:
    explicit TiringVeto(int yes) : _yes(yes) {}
    std::optional<bool> shouldDisplayGroupChangeSelection(FBDisplayGroup &) override
    {
        ++asked;
        return asked <= _yes;
    }

private:
    int _yes;
};

class Delegate : public core::Object, public FBDisplayGroupDelegate
{
public:
    void displayGroupDidChangeSelection(const Ref<core::Notification> &n) override
    {
        told.push_back(n->object());
    }
    std::vector<Id> told;
};

// A group of items (name, rank) over a list source, with a recorder among its observers.
class DisplayGroup : public ::testing::Test
{
protected:
    DisplayGroup()
    {
        items = contexttest::entity(model, "Item", "ITEM");
        contexttest::attribute(items, "name", "NAME", "VARCHAR", 20);
        contexttest::attribute(items, "rank", "RANK");
        source = core::make<ListSource>(items);
        group->setDataSource(source);
        FBObserverCenter::addObserverForObject(recorder, group);
    }
    ~DisplayGroup() override
    {
        FBObserverCenter::removeObserver(recorder.get());
        FBErrorManager::setOutput(_previous);
    }

    Ref<FBObject> item(const QString &name, int rank = 0)
    {
        auto object = FBObject::createObjectForEntity(items);
        object->takeValueForKey(core::str(name), "name");
        object->takeValueForKey(core::num(rank), "rank");
        return object;
    }
    // The group shows these items, in this order; the recorder starts afresh.
    void show(const QStringList &names)
    {
        std::vector<Id> list;
        int rank = 0;
        for (const QString &n : names)
            list.push_back(item(n, ++rank));
        source->rows->mutableItems() = list;
        group->fetch();
        recorder->heard.clear();
    }
    QStringList displayed() const { return textsOf(group->displayedObjects()); }
    QStringList selected() const { return textsOf(group->selectedObjects()); }

    Ref<FBModel> model = core::make<FBModel>();
    Ref<FBEntity> items;
    Ref<ListSource> source;
    Ref<FBDisplayGroup> group = core::make<FBDisplayGroup>();
    Ref<Recorder> recorder = core::make<Recorder>();
    QStringList shown;

private:
    FBErrorManager::Output _previous =
        FBErrorManager::setOutput([this](const QString &text) { shown << text; });
};

} // namespace

// Positions are checked in order after the observers were asked: below -1 or past the end
// refuses and keeps the selection; a -1 met first clears it. Accepted positions keep their
// order and duplicates; the selected object is the one at the last position.
TEST_F(DisplayGroup, SelectionRequests)
{
    show({"a", "b", "c", "d", "e"});
    const struct
    {
        std::initializer_list<int> request;
        bool accepted;
        QList<int> selection;
        QStringList objects;
    } cases[] = {
        {{2, 0}, true, {2, 0}, {"c", "a"}}, {{4, 4}, true, {4, 4}, {"e", "e"}},
        {{1, -1, 7}, true, {}, {}},         {{7, -1}, false, {3}, {"d"}},
        {{-2}, false, {3}, {"d"}},          {{}, true, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.selection));
        ASSERT_TRUE(group->selectObjectAtIndex(3));
        Posts posts(FBDisplayGroupSelectionDidChangeNotification, group.get());
        recorder->heard.clear();
        recorder->asked = 0;
        EXPECT_EQ(group->setSelectionIndexes(positions(c.request)), c.accepted);
        EXPECT_EQ(recorder->asked, 1);
        EXPECT_EQ(positionsOf(group->selectionIndexes()), c.selection);
        EXPECT_EQ(selected(), c.objects);
        EXPECT_EQ(nameOf(group->selectedObject()), c.objects.isEmpty() ? "nil" : c.objects.last());
        EXPECT_EQ(posts.count, c.accepted ? 1 : 0);
        EXPECT_EQ(recorder->heard,
                  c.accepted ? QStringList({"will FBDisplayGroup 1", "did FBDisplayGroup 1"})
                             : QStringList());
    }
    // The selection it already has: YES, nobody asked, nothing announced or posted.
    ASSERT_TRUE(group->selectObjectAtIndex(1));
    Posts posts(FBDisplayGroupSelectionDidChangeNotification, group.get());
    recorder->heard.clear();
    recorder->asked = 0;
    EXPECT_TRUE(group->setSelectionIndexes(positions({1})));
    EXPECT_EQ(recorder->asked + posts.count + recorder->heard.size(), 0);
}

// An observer's NO keeps the selection; a detail group asks its own observers; observers
// that do not answer the question are skipped.
TEST_F(DisplayGroup, ObserversVetoSelectionChanges)
{
    show({"a", "b", "c"});
    EXPECT_TRUE(group->selectObjectAtIndex(1));
    recorder->answer = false;
    EXPECT_FALSE(group->selectObjectAtIndex(2));
    EXPECT_FALSE(group->clearSelection());
    EXPECT_EQ(positionsOf(group->selectionIndexes()), QList<int>({1}));
    recorder->answer = true;

    auto detail = core::make<FBDisplayGroup>();
    auto detailVeto = core::make<Recorder>();
    detailVeto->answer = false;
    Observing a(detail, group), b(detailVeto, detail);
    EXPECT_FALSE(group->selectObjectAtIndex(2));
    detailVeto->answer = std::nullopt;
    EXPECT_TRUE(group->selectObjectAtIndex(2));
    EXPECT_EQ(detailVeto->asked, 2);
}

TEST_F(DisplayGroup, NextAndPrevious)
{
    show({"a", "b", "c"});
    group->setAutoSelect(false);
    ASSERT_TRUE(group->clearSelection());
    EXPECT_FALSE(group->selectPrevious());
    EXPECT_TRUE(group->selectNext());
    EXPECT_EQ(group->selectedIndex(), 0);
    EXPECT_FALSE(group->selectPrevious());
    group->setSelectedIndex(2);
    EXPECT_FALSE(group->selectNext());
    EXPECT_EQ(group->selectedIndex(), 2);
    EXPECT_TRUE(group->selectPrevious());
    EXPECT_EQ(group->selectedIndex(), 1);
    group->setSelectedIndex(-1);
    EXPECT_EQ(group->numberOfSelectedObjects(), 0);
    EXPECT_TRUE(group->selectObject(group->displayedObjectAtIndex(2)));
    EXPECT_EQ(group->selectedIndex(), 2);
    EXPECT_TRUE(group->selectObject(item("elsewhere")));
    EXPECT_EQ(group->selectedIndex(), -1);
    EXPECT_EQ(raised([&] { (void)group->displayedObjectAtIndex(3); }),
              "NSInternalInconsistencyException: Invalid parameter not satisfying: index < "
              "[_displayedObjects count]");
}

// New contents announce a mask-5 pair; with auto-select an empty selection gets the first
// object inside it (a nested mask-1 pair). A shorter list drops the positions past its end
// without an announcement of their own; a list equal to the old one announces nothing.
TEST_F(DisplayGroup, ContentsAndAutoSelect)
{
    show({});
    source->rows->mutableItems() = {item("a"), item("b"), item("c")};
    group->fetch();
    EXPECT_EQ(recorder->heard, QStringList({"will FBDisplayGroup 5", "will FBDisplayGroup 1",
                                            "did FBDisplayGroup 1", "did FBDisplayGroup 5"}));
    EXPECT_EQ(selected(), QStringList({"a"}));

    group->setSelectionIndexes(positions({0, 2}));
    recorder->heard.clear();
    group->setObjectArray(core::Array::with({group->displayedObjectAtIndex(0)}));
    EXPECT_EQ(recorder->heard, QStringList({"will FBDisplayGroup 5", "did FBDisplayGroup 5"}));
    EXPECT_EQ(positionsOf(group->selectionIndexes()), QList<int>({0}));

    recorder->heard.clear();
    group->setQualifier(FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
        "name", core::Selector("isEqualTo:"), core::str("a")));
    group->updateDisplayedObjects();
    EXPECT_EQ(recorder->heard, QStringList());

    group->setAutoSelect(false);
    group->setObjectArray({});
    source->rows->mutableItems() = {item("x")};
    group->setQualifier({});
    group->fetch();
    EXPECT_EQ(group->numberOfSelectedObjects(), 0);
    EXPECT_EQ(displayed(), QStringList({"x"}));
}

// A fetch sorts again in memory; the in-memory qualifier filters what is displayed and
// never reaches the data source.
TEST_F(DisplayGroup, FetchSortsAndFiltersInMemory)
{
    show({"a", "b", "c", "d"});
    group->setSortOrderings(
        core::Array::with({FBSortOrdering::sortOrderingWithKey("rank", false)}));
    group->setQualifier(FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
        "rank", core::Selector("isGreaterThan:"), core::num(1)));
    group->fetch();
    EXPECT_EQ(textsOf(group->allObjects()), QStringList({"d", "c", "b", "a"}));
    EXPECT_EQ(displayed(), QStringList({"d", "c", "b"}));
    EXPECT_EQ(source->qualifier(), nullptr);
    EXPECT_EQ(group->description().section(u' ', -1), "Item");
}

// The delegate hears of each new selection through the notification, with the group as
// object; one that cannot hear it is not registered; a replaced one hears no more.
TEST_F(DisplayGroup, DelegateHearsOfEachNewSelection)
{
    show({"a", "b"});
    auto *center = core::NotificationCenter::defaultCenter();
    const qsizetype before = center->observerCount();
    group->setDelegate(core::str("no delegate"));
    EXPECT_EQ(center->observerCount(), before);
    auto first = core::make<Delegate>();
    auto second = core::make<Delegate>();
    group->setDelegate(first);
    group->selectObjectAtIndex(1);
    group->setDelegate(second);
    group->selectObjectAtIndex(0);
    group->selectObjectAtIndex(0);
    EXPECT_EQ(first->told, std::vector<Id>({group}));
    EXPECT_EQ(second->told, std::vector<Id>({group}));
    group->setDelegate({});
    EXPECT_EQ(center->observerCount(), before);
}

// A value set through the group reaches the selected object inside a mask-2 pair and
// answers YES; the value already held answers YES without a word. Without a selected
// object, or when the object takes no such value, the answer is NO; the pair is still
// announced so that bound controls show the value as it stands.
TEST_F(DisplayGroup, ValuesOfTheSelectedObject)
{
    show({"a", "b"});
    ASSERT_TRUE(group->selectObjectAtIndex(1));
    recorder->heard.clear();
    EXPECT_TRUE(group->setSelectedObjectValueForKey(core::str("B"), "name"));
    EXPECT_EQ(nameOf(group->selectedObject()), "B");
    EXPECT_EQ(core::textOf(group->selectedObjectValueForKey("name")), "B");
    EXPECT_EQ(recorder->heard, QStringList({"will FBDisplayGroup 2", "did FBDisplayGroup 2"}));
    recorder->heard.clear();
    EXPECT_TRUE(group->setSelectedObjectValueForKey(core::str("B"), "name"));
    EXPECT_EQ(recorder->heard, QStringList());

    EXPECT_FALSE(group->setSelectedObjectValueForKey(core::str("x"), "nonsense"));
    EXPECT_EQ(recorder->heard, QStringList({"will FBDisplayGroup 2", "did FBDisplayGroup 2"}));
    ASSERT_TRUE(group->clearSelection());
    EXPECT_FALSE(group->setSelectedObjectValueForKey(core::str("C"), "name"));
    EXPECT_EQ(group->selectedObjectValueForKey("name"), nullptr);
}

// Inserting: a new object goes through the data source and ends up selected; one the group
// holds is only selected (a mask-1 pair); a position past the end appends. Inserting
// several stops at the first the data source refuses, inside one mask-5 pair.
TEST_F(DisplayGroup, Inserting)
{
    show({"a", "b"});
    group->insert();
    EXPECT_EQ(group->allObjects()->count(), 3);
    EXPECT_EQ(source->rows->count(), 3);
    EXPECT_EQ(group->selectedIndex(), 2);
    EXPECT_EQ(group->selectedObject()->className(), "FBObject");

    recorder->heard.clear();
    group->insertObject(core::cast<FBObject>(group->displayedObjectAtIndex(0)));
    EXPECT_EQ(recorder->heard, QStringList({"will FBDisplayGroup 1", "will FBDisplayGroup 1",
                                            "did FBDisplayGroup 1", "did FBDisplayGroup 1"}));
    EXPECT_EQ(group->selectedIndex(), 0);

    group->insertObject_atIndex(item("c"), 99);
    group->insertObject_atIndex(item("first"), 0);
    EXPECT_EQ(displayed(), QStringList({"first", "a", "b", "", "c"}));
    EXPECT_EQ(selected(), QStringList({"first"}));

    show({"a"});
    source->refuse = {"refused"};
    group->insertObjects(core::Array::with({item("new"), item("refused"), item("never")}));
    EXPECT_EQ(displayed(), QStringList({"a", "new"}));
    EXPECT_EQ(selected(), QStringList({"new"}));
    EXPECT_EQ(recorder->heard.first(), "will FBDisplayGroup 5");
    EXPECT_EQ(recorder->heard.last(), "did FBDisplayGroup 5");
}

// Deleting through a data source that only unlinks: the selection keeps its position, so
// the next object becomes selected (the last one when the deleted one was last). An empty
// selection still asks for the privilege and the veto and announces an empty pair.
TEST_F(DisplayGroup, DeletingKeepsTheSelectedPosition)
{
    show({"a", "b", "c"});
    ASSERT_TRUE(group->selectObjectAtIndex(1));
    group->deleteSelection();
    EXPECT_EQ(displayed(), QStringList({"a", "c"}));
    EXPECT_EQ(selected(), QStringList({"c"}));
    group->delete_();
    EXPECT_EQ(selected(), QStringList({"a"}));
    source->refuse = {"a"};
    group->delete_();
    EXPECT_EQ(displayed(), QStringList({"a"}));

    group->setAutoSelect(false);
    ASSERT_TRUE(group->clearSelection());
    recorder->heard.clear();
    recorder->asked = 0;
    group->deleteSelection();
    EXPECT_EQ(recorder->asked, 1);
    EXPECT_EQ(recorder->heard, QStringList({"will FBDisplayGroup 5", "did FBDisplayGroup 5"}));

    show({"a", "b"});
    group->deleteDisplayedObjectAtIndex(1);
    EXPECT_EQ(displayed(), QStringList({"a"}));
    EXPECT_EQ(selected(), QStringList({"a"}));
    EXPECT_EQ(raised([&] { group->deleteDisplayedObjectAtIndex(1); }),
              "NSInternalInconsistencyException: Invalid parameter not satisfying: index < "
              "[_displayedObjects count]");
}

// The selection never points past the end of the displayed objects: not after a new
// qualifier, not after deleting a selection given in descending order, not when an
// observer vetoes the re-selection after a deletion.
TEST_F(DisplayGroup, TheSelectionNeverPointsPastTheEnd)
{
    show({"a", "b", "c", "d", "e"});
    ASSERT_TRUE(group->selectObjectAtIndex(4));
    group->setQualifier(FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
        "rank", core::Selector("isLessThan:"), core::num(3)));
    group->updateDisplayedObjects();
    EXPECT_EQ(displayed(), QStringList({"a", "b"}));
    EXPECT_EQ(positionsOf(group->selectionIndexes()), QList<int>());

    group->setQualifier({});
    show({"a", "b", "c", "d", "e"});
    ASSERT_TRUE(group->setSelectionIndexes(positions({4, 0})));
    group->deleteSelection();
    EXPECT_EQ(displayed(), QStringList({"b", "c", "d"}));
    EXPECT_EQ(selected(), QStringList({"b"}));

    show({"a", "b", "c"});
    ASSERT_TRUE(group->selectObjectAtIndex(2));
    auto veto = core::make<TiringVeto>(1);
    Observing vetoing(veto, group);
    group->deleteDisplayedObjectAtIndex(2);
    EXPECT_EQ(veto->asked, 2);
    EXPECT_EQ(displayed(), QStringList({"a", "b"}));
    EXPECT_EQ(positionsOf(group->selectionIndexes()), QList<int>());
}

// Objects the context drops unsaved leave a group that does not refetch.
TEST_F(DisplayGroup, UnsavedObjectsLeaveAGroupThatDoesNotRefetch)
{
    show({"a", "b"});
    const Ref<core::Array> both = core::Array::with(group->allObjects()->items());
    group->editingContextWillRemoveUnsavedObjects(both);
    EXPECT_EQ(displayed(), QStringList({"a", "b"}));
    group->setFetchOnLoad(false);
    recorder->heard.clear();
    group->editingContextWillRemoveUnsavedObjects(core::Array::with({both->lastObject()}));
    EXPECT_EQ(displayed(), QStringList({"a"}));
    EXPECT_EQ(recorder->heard, QStringList({"will FBDisplayGroup 5", "did FBDisplayGroup 5"}));
}
