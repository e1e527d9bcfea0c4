#include "ObservationFixture.h"

#include <persistence/observation/FBNotificationCenterExtension.h>

#include <tests/support/Raised.h>

using namespace observationtest;

namespace {

Ref<core::String> named(const QString &name)
{
    return core::str(name);
}

// Writes down its own destruction.
class Mortal : public core::Object
{
    CORE_OBJECT(Mortal)
public:
    explicit Mortal(bool &gone) : _gone(gone) {}
    ~Mortal() override { _gone = true; }

private:
    bool &_gone;
};

// Counts the notifications it receives through a registered operation.
class Listener : public core::Object
{
    CORE_OBJECT(Listener)
public:
    void heard(const Ref<core::Notification> &n) { names << nameOf(n->object()); }
    QStringList names;
};

} // namespace

CORE_DEFINE_CLASS(Mortal, core::Object, "ObservationMortal") {}
CORE_DEFINE_CLASS(Listener, core::Object, "ObservationListener")
{
    c.method("heard:", &Listener::heard);
}

// In delayed mode any number of announcements during one event end in one refresh on the
// next pass, with the OR of the will-change masks per object and the objects in the order
// they first changed.
TEST(FBDelayedObserver, OneRefreshPerBurstWithTheMasksOredPerObject)
{
    auto group = named("group");
    auto other = named("other");
    auto observer = core::make<Refreshes>();
    Observing a(observer, group), b(observer, other);
    for (unsigned mask : {2u, 1u, 2u}) {
        FBObserverCenter::notifyObserversObjectWillChangeMask(group, mask);
        FBObserverCenter::notifyObserversObjectDidChangeMask(group, mask);
    }
    FBObserverCenter::notifyObserversObjectWillChangeMask(other, 4);
    FBObserverCenter::notifyObserversObjectDidChangeMask(other, 4);
    EXPECT_EQ(observer->refreshes, QStringList());
    EXPECT_EQ(observer->changeCount(), 0);
    endOfEvent();
    EXPECT_EQ(observer->refreshes, QStringList({"group:3 other:4"}));
    // The burst is over: nothing gathered, nothing scheduled.
    EXPECT_EQ(observer->notificationMaskForObject(group.get()), 0u);
    EXPECT_EQ(observer->firstChangedObject(), nullptr);
    endOfEvent();
    EXPECT_EQ(observer->refreshes.size(), 1);
    // Without a mask an announcement stands for all three.
    FBObserverCenter::notifyObserversObjectWillChange(group);
    FBObserverCenter::notifyObserversObjectDidChange(group);
    endOfEvent();
    EXPECT_EQ(observer->refreshes.last(), "group:7");
}

// Balanced mode refreshes at once after the did-change that balances the first will-change,
// with the did-change masks; a disabled observer gathers nothing and its count stays.
TEST(FBDelayedObserver, BalancedModeAndDisabling)
{
    auto group = named("group");
    auto observer = core::make<Refreshes>();
    observer->setDelayed(false);
    observer->objectWillChangeMask(group, core::num(1));
    observer->objectWillChangeMask(group, core::num(4));
    observer->objectDidChangeMask(group, core::num(2));
    EXPECT_EQ(observer->changeCount(), 1);
    EXPECT_EQ(observer->refreshes, QStringList());
    observer->objectDidChangeMask(group, core::num(1));
    EXPECT_EQ(observer->refreshes, QStringList({"group:3"}));
    EXPECT_EQ(core::RunLoop::currentRunLoop()->pendingPerformCount(), 0);

    observer->setDelayed(true);
    observer->setEnabled(false);
    observer->objectWillChangeMask(group, core::num(2));
    observer->objectDidChangeMask(group, core::num(2));
    EXPECT_EQ(observer->changeCount(), 0);
    observer->setEnabled(true);
    endOfEvent();
    EXPECT_EQ(observer->refreshes.size(), 1);
}

// Observers are held by the center and told in registration order; the masks come boxed,
// a mask of 0 through the mask-less forms. Unobserved and nil objects tell nobody.
TEST(FBObserverCenter, DeliversToRegisteredObserversInOrder)
{
    auto group = named("group");
    auto first = core::make<Recorder>();
    auto second = core::make<Recorder>();
    Observing a(first, group), b(second, group), again(first, group);
    EXPECT_EQ(FBObserverCenter::observersForObject(group.get())->count(), 2);
    FBObserverCenter::notifyObserversObjectWillChangeMask(group, 5);
    FBObserverCenter::notifyObserversObjectDidChangeMask(group, 5);
    FBObserverCenter::notifyObserversObjectWillChangeMask(group, 0);
    FBObserverCenter::notifyObserversObjectWillChange(nullptr);
    FBObserverCenter::notifyObserversObjectWillChangeMask(named("nobody's"), 1);
    EXPECT_EQ(first->heard, QStringList({"will group 5", "did group 5", "will group plain"}));
    EXPECT_EQ(second->heard, first->heard);
    EXPECT_EQ(raised([&] { FBObserverCenter::addObserverForObject(first, nullptr); }),
              "NSInternalInconsistencyException: Invalid parameter not satisfying: observer && "
              "object");
    EXPECT_EQ(raised([&] { FBObserverCenter::addObserverForObject(group, group); }),
              "NSInternalInconsistencyException: Invalid parameter not satisfying: observing != "
              "nullptr");
}

TEST(FBObserverCenter, ObserverOfExactlyAClass)
{
    auto group = named("group");
    auto plain = core::make<FBDelayedObserver>();
    auto derived = core::make<FBDisplayGroup>();
    Observing a(derived, group), b(plain, group);
    EXPECT_EQ(
        FBObserverCenter::observerForObjectOfClass(group.get(), FBDelayedObserver::staticClass()),
        plain);
    EXPECT_EQ(
        FBObserverCenter::observerForObjectOfClass(group.get(), FBDisplayGroup::staticClass()),
        derived);
}

// The array forms register and unregister one observer for each object; a nil observer
// changes nothing.
TEST(FBObserverCenter, ArrayFormsCoverEachObject)
{
    auto group = named("group");
    auto other = named("other");
    auto objects = core::Array::with({group, other});
    auto observer = core::make<Recorder>();
    FBObserverCenter::addObserverForObjects(nullptr, objects);
    EXPECT_EQ(FBObserverCenter::observersForObject(group.get()), nullptr);
    FBObserverCenter::addObserverForObjects(observer, objects);
    FBObserverCenter::notifyObserversObjectWillChangeMask(group, 1);
    FBObserverCenter::notifyObserversObjectWillChangeMask(other, 2);
    EXPECT_EQ(observer->heard, QStringList({"will group 1", "will other 2"}));
    FBObserverCenter::removeObserverForObjects(nullptr, objects);
    EXPECT_EQ(FBObserverCenter::observersForObject(other.get())->count(), 1);
    FBObserverCenter::removeObserverForObjects(observer.get(), objects);
    EXPECT_EQ(FBObserverCenter::observersForObject(group.get()), nullptr);
    EXPECT_EQ(FBObserverCenter::observersForObject(other.get()), nullptr);
}

// The last removal for an object drops its entry (nil answered); removing an observer from
// everything leaves empty entries (an empty array answered). One added while the others are
// told hears from the next announcement on; one removed while told is still told when it
// comes later.
TEST(FBObserverCenter, RegistrationChangesDuringDelivery)
{
    auto group = named("group");
    auto late = core::make<Recorder>();
    auto removed = core::make<Recorder>();

    // Adds `late` and removes `removed` when it is told.
    class Meddler : public Recorder
    {
    public:
        void objectWillChangeMask(const Id &object, const Ref<core::Number> &mask) override
        {
            Recorder::objectWillChangeMask(object, mask);
            FBObserverCenter::addObserverForObject(late, object);
            FBObserverCenter::removeObserverForObject(removed.get(), object.get());
        }
        Id late, removed;
    };
    auto meddler = core::make<Meddler>();
    meddler->late = late;
    meddler->removed = removed;
    FBObserverCenter::addObserverForObject(meddler, group);
    FBObserverCenter::addObserverForObject(removed, group);
    FBObserverCenter::notifyObserversObjectWillChangeMask(group, 1);
    FBObserverCenter::notifyObserversObjectWillChangeMask(group, 2);
    EXPECT_EQ(removed->heard, QStringList({"will group 1"}));
    EXPECT_EQ(late->heard, QStringList({"will group 2"}));

    FBObserverCenter::removeObserver(meddler.get());
    EXPECT_EQ(FBObserverCenter::observersForObject(group.get())->count(), 1);
    FBObserverCenter::removeObserverForObject(late.get(), group.get());
    EXPECT_EQ(FBObserverCenter::observersForObject(group.get()), nullptr);
    FBObserverCenter::addObserverForObject(late, group);
    FBObserverCenter::removeObserver(late.get());
    EXPECT_EQ(FBObserverCenter::observersForObject(group.get())->count(), 0);
}

// A silenced observer misses exactly the next delivered announcement of that object, will
// or did, and hears the one after it; silencing one that is not registered for the object
// changes nothing.
TEST(FBObserverCenter, SilencingMissesTheNextAnnouncementOnly)
{
    auto group = named("group");
    auto other = named("other");
    auto quiet = core::make<Recorder>();
    auto loud = core::make<Recorder>();
    Observing a(quiet, group), b(loud, group);
    FBObserverCenter::temporarilyDisableObserversForObject(core::Array::with({quiet}), group.get());
    EXPECT_EQ(FBObserverCenter::observersForObject(group.get())->items(), std::vector<Id>({loud}));
    FBObserverCenter::temporarilyDisableObserversForObject(core::Array::with({loud}), other.get());
    FBObserverCenter::notifyObserversObjectWillChangeMask(other, 2);
    FBObserverCenter::notifyObserversObjectWillChangeMask(group, 1);
    FBObserverCenter::notifyObserversObjectDidChangeMask(group, 1);
    EXPECT_EQ(quiet->heard, QStringList({"did group 1"}));
    EXPECT_EQ(loud->heard, QStringList({"will group 1", "did group 1"}));
}

// Removed while silenced, an observer does not come back with the others, whichever way it
// was removed, and the center lets go of it.
TEST(FBObserverCenter, AnObserverRemovedWhileSilencedStaysRemoved)
{
    auto group = named("group");
    auto stays = core::make<Recorder>();
    for (const bool fromEverything : {false, true}) {
        SCOPED_TRACE(fromEverything ? "removeObserver" : "removeObserverForObject");
        auto leaves = core::make<Recorder>();
        Observing a(stays, group);
        FBObserverCenter::addObserverForObject(leaves, group);
        FBObserverCenter::temporarilyDisableObserversForObject(core::Array::with({leaves, stays}),
                                                               group.get());
        if (fromEverything)
            FBObserverCenter::removeObserver(leaves.get());
        else
            FBObserverCenter::removeObserverForObject(leaves.get(), group.get());
        EXPECT_EQ(leaves->retainCount(), 1);
        FBObserverCenter::notifyObserversObjectWillChangeMask(group, 1);
        FBObserverCenter::notifyObserversObjectWillChangeMask(group, 2);
        EXPECT_EQ(leaves->heard, QStringList());
        EXPECT_EQ(FBObserverCenter::observersForObject(group.get())->items(),
                  std::vector<Id>({stays}));
    }
    EXPECT_EQ(stays->heard, QStringList({"will group 2", "will group 2"}));
}

// While postponing, will-changes vanish and did-changes are ORed per object; the release
// announces each object once, all will-changes first. A second postpone needs no second
// release, and silencing waits until the release.
TEST(FBObserverCenter, PostponingCollectsOneAnnouncementPerObject)
{
    auto group = named("group");
    auto other = named("other");
    auto recorder = core::make<Recorder>();
    Observing a(recorder, group), b(recorder, other);
    FBObserverCenter::postponeNotifications();
    FBObserverCenter::postponeNotifications();
    FBObserverCenter::temporarilyDisableObserversForObject(core::Array::with({recorder}),
                                                           group.get());
    FBObserverCenter::notifyObserversObjectWillChangeMask(group, 1);
    FBObserverCenter::notifyObserversObjectDidChangeMask(group, 1);
    FBObserverCenter::notifyObserversObjectDidChangeMask(other, 2);
    FBObserverCenter::notifyObserversObjectDidChangeMask(group, 4);
    EXPECT_EQ(recorder->heard, QStringList());
    FBObserverCenter::releaseNotifications();
    EXPECT_EQ(recorder->heard,
              QStringList({"will group 5", "will other 2", "did group 5", "did other 2"}));
    FBObserverCenter::notifyObserversObjectWillChangeMask(group, 1);
    EXPECT_EQ(recorder->heard.size(), 5);
}

// A postponed announcement holds its object until the release: an object whose owner let
// go meanwhile still reaches the observers, and goes afterwards.
TEST(FBObserverCenter, APostponedObjectLivesUntilItIsDelivered)
{
    bool gone = false;
    auto recorder = core::make<Recorder>();
    FBObserverCenter::postponeNotifications();
    {
        auto mortal = core::make<Mortal>(gone);
        FBObserverCenter::addObserverForObject(recorder, mortal);
        FBObserverCenter::notifyObserversObjectDidChangeMask(mortal, 2);
    }
    EXPECT_FALSE(gone);
    FBObserverCenter::releaseNotifications();
    EXPECT_EQ(recorder->heard,
              QStringList({"will ObservationMortal 2", "did ObservationMortal 2"}));
    EXPECT_TRUE(gone);
    FBObserverCenter::removeObserver(recorder.get());
}

// The batch registrations of the notification center: one per object, in array order.
TEST(FBObserverCenter, NotificationCenterBatchRegistration)
{
    auto *center = core::NotificationCenter::defaultCenter();
    auto listener = core::make<Listener>();
    auto one = named("one");
    auto two = named("two");
    const qsizetype before = center->observerCount();
    addObserverSelectorNameObjects(*center, listener.get(), core::Selector("heard:"), "Rung",
                                   core::Array::with({one, two}));
    addObserverSelectorNameObjects(*center, nullptr, core::Selector("heard:"), "Rung",
                                   core::Array::with({one}));
    EXPECT_EQ(center->observerCount(), before + 2);
    center->postNotificationNameObject("Rung", two);
    center->postNotificationNameObject("Rung", one);
    center->postNotificationNameObject("Rung", named("three"));
    EXPECT_EQ(listener->names, QStringList({"two", "one"}));
    removeObserverNameObjects(*center, listener.get(), "Rung", core::Array::with({two}));
    center->postNotificationNameObject("Rung", two);
    EXPECT_EQ(center->observerCount(), before + 1);
    removeObserverNameObjects(*center, listener.get(), "Rung", core::Array::with({one}));
    EXPECT_EQ(center->observerCount(), before);
}
