/*
 * Exercises registration, delivery and removal in NotificationCenter, with observers given either
 * as objects with a selector or as an address with a callback. A registration filters by name and
 * by sending object, and a null filter matches anything, both when posting and when removing.
 * Tests record what arrives in counters or vectors and compare it with the expected calls in
 * order. Tests that count registrations or time them use a center of their own, while those on the
 * shared default center must leave none behind.
 */
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>
#include <tests/support/Raised.h>
#include <tests/support/Scaling.h>

using namespace core;

namespace {

// Keeps the notifications themselves, so that a test can look into name, object and user info
// after the post.
class Listener : public Object
{
    CORE_OBJECT(Listener)
public:
    void changed(const Ref<Notification> &n) { received.push_back(n); }
    std::vector<Ref<Notification>> received;
};

} // namespace

CORE_DEFINE_CLASS(Listener, Object, "NotificationCenterTestListener")
{
    // Makes the method reachable by its selector; the registrations below name it as "changed:"
    // and not by a C++ pointer.
    c.method("changed:", &Listener::changed);
}

TEST(NotificationCenter, DeliversByNameAndObjectFilter)
{
    NotificationCenter *center = NotificationCenter::defaultCenter();
    auto sender = str(QStringLiteral("sender"));
    auto other = str(QStringLiteral("other"));
    auto byName = make<Listener>();
    auto byObject = make<Listener>();
    auto byBoth = make<Listener>();
    auto any = make<Listener>();
    // Four registrations cover the combinations of filters: name alone, object alone, both, and
    // neither. The null QString and the null pointer stand for "any".
    center->addObserverSelectorNameObject(byName.get(), Selector("changed:"), QStringLiteral("A"),
                                          nullptr);
    center->addObserverSelectorNameObject(byObject.get(), Selector("changed:"), QString(),
                                          sender.get());
    center->addObserverSelectorNameObject(byBoth.get(), Selector("changed:"), QStringLiteral("A"),
                                          sender.get());
    center->addObserverSelectorNameObject(any.get(), Selector("changed:"), QString(), nullptr);

    auto info = Dictionary::with({{QStringLiteral("propertyName"), str(QStringLiteral("title"))}});
    // Four posts follow: A from sender, A from other, B from sender, and B with no object.
    center->postNotificationNameObjectUserInfo(QStringLiteral("A"), sender, info);
    center->postNotificationNameObject(QStringLiteral("A"), other);
    center->postNotificationNameObject(QStringLiteral("B"), sender);
    center->postNotificationNameObject(QStringLiteral("B"), nullptr);

    // byName hears the two posts of A, byObject the two from sender, byBoth just A from sender,
    // and any hears all four.
    EXPECT_EQ(byName->received.size(), 2u);
    EXPECT_EQ(byObject->received.size(), 2u);
    EXPECT_EQ(byBoth->received.size(), 1u);
    EXPECT_EQ(any->received.size(), 4u);
    const Ref<Notification> &first = byBoth->received.at(0);
    EXPECT_EQ(first->name(), QStringLiteral("A"));
    EXPECT_EQ(first->object(), sender);
    EXPECT_EQ(first->userInfo()->stringForKey(u"propertyName"), QStringLiteral("title"));

    // The default center outlives this test while the listeners don't, so their registrations must
    // go before the listeners are destroyed.
    for (auto *l : {byName.get(), byObject.get(), byBoth.get(), any.get()})
        center->removeObserver(l);
}

TEST(NotificationCenter, RemovalByNameAndObject)
{
    NotificationCenter center;
    auto a = str(QStringLiteral("a"));
    auto b = str(QStringLiteral("b"));
    // The address of key is the observer's identity and its value plays no part. The three
    // registrations below share it, so removals must tell them apart by name and object.
    int key = 0;
    std::vector<QString> seen;
    // Joins name and object into one text, so that X posted with b is recorded as "Xb".
    auto record = [&](const Ref<Notification> &n) {
        seen.push_back(n->name() + textOf(n->object()));
    };
    center.addObserver(&key, QStringLiteral("X"), a.get(), record);
    center.addObserver(&key, QStringLiteral("X"), b.get(), record);
    center.addObserver(&key, QStringLiteral("Y"), nullptr, record);

    // Takes away the pair X and a alone. The post of X with a then reaches no one, while X with b
    // and Y with any object are still heard.
    center.removeObserverNameObject(&key, QStringLiteral("X"), a.get());
    center.postNotificationNameObject(QStringLiteral("X"), a);
    center.postNotificationNameObject(QStringLiteral("X"), b);
    center.postNotificationNameObject(QStringLiteral("Y"), a);
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("Xb"), QStringLiteral("Ya")}));

    // A null name removes the registrations for every name.
    center.removeObserverNameObject(&key, QString(), nullptr);
    // The null name and null object together matched both registrations that were left, X with b
    // as well as Y.
    EXPECT_EQ(center.observerCount(), 0);
}

TEST(NotificationCenter, ObserversMayRemoveThemselvesAndOthersDuringAPost)
{
    NotificationCenter center;
    int first = 0, second = 0, third = 0, late = 0;
    std::vector<int> calls;
    // The callback goes on using its captures after removing its own registration, so the center
    // has to keep the function alive until it returns.
    center.addObserver(&first, QStringLiteral("N"), nullptr, [&](const Ref<Notification> &) {
        calls.push_back(1);
        center.removeObserver(&first);
        center.removeObserver(&second);
        center.addObserver(&late, QStringLiteral("N"), nullptr,
                           [&](const Ref<Notification> &) { calls.push_back(4); });
    });
    center.addObserver(&second, QStringLiteral("N"), nullptr,
                       [&](const Ref<Notification> &) { calls.push_back(2); });
    // Removing itself here leaves late as the sole registration for the second post.
    center.addObserver(&third, QStringLiteral("N"), nullptr, [&](const Ref<Notification> &) {
        calls.push_back(3);
        center.removeObserver(&third);
    });

    center.postNotificationNameObject(QStringLiteral("N"), nullptr);
    // The removed second observer is skipped; the one added during the post waits.
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    center.postNotificationNameObject(QStringLiteral("N"), nullptr);
    // The second post adds just the 4: first, second and third were all removed during the first
    // one.
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(center.observerCount(), 1);
}

TEST(NotificationCenter, AnObserverDestroyedDuringAPostIsNotCalledAgain)
{
    NotificationCenter center;
    // An observer that unregisters itself in its destructor. It needs c set before it dies, and
    // the center must live longer than it does; here the center is declared first and so is
    // destroyed last.
    struct Owner : Object
    {
        NotificationCenter *c = nullptr; // not owned
        ~Owner() override { c->removeObserver(this); }
    };
    auto owner = make<Owner>();
    owner->c = &center;
    // The registrations use the plain pointer, which holds no reference, so the owner can die
    // while they exist.
    Owner *raw = owner.get();
    int calls = 0;
    Ref<Owner> *holder = &owner;
    center.addObserver(raw, QStringLiteral("N"), nullptr, [&](const Ref<Notification> &) {
        ++calls;
        *holder = nullptr; // the last reference goes: the destructor removes both registrations
    });
    center.addObserver(raw, QStringLiteral("N"), nullptr,
                       [&](const Ref<Notification> &) { ++calls; });
    center.postNotificationNameObject(QStringLiteral("N"), nullptr);
    // The second registration matched when the post began, but the destructor removed it before
    // its turn. Calling it would hand a notification to an observer that no longer exists.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(), 0);
}

TEST(NotificationCenter, PostingWithoutANameIsAProgrammerError)
{
    // The message is checked in full, exception name and failed condition, so a different
    // exception doesn't pass for this one.
    EXPECT_EQ(raised([&] {
                  NotificationCenter::defaultCenter()->postNotificationNameObject(QString(),
                                                                                  nullptr);
              }),
              QStringLiteral("NSInternalInconsistencyException: Invalid parameter not satisfying: "
                             "!notification->name().isEmpty()"));
}

// Observers of a name, of an object, of both and of everything hear a post in the order in
// which they registered, whichever index finds them.
TEST(NotificationCenter, DeliversInRegistrationOrderAcrossFilters)
{
    NotificationCenter center;
    auto sender = str(QStringLiteral("sender"));
    std::vector<int> calls;
    // Six addresses serve as six observers, and the index of each is the number its callback
    // records.
    int keys[6] = {};
    // Captures i by value because it is gone once record returns; calls is captured by reference
    // since it outlives the center's use of it.
    auto record = [&](int i) {
        return [&calls, i](const Ref<Notification> &) { calls.push_back(i); };
    };
    center.addObserver(&keys[0], QStringLiteral("A"), sender.get(), record(0));
    center.addObserver(&keys[1], QString(), nullptr, record(1));
    center.addObserver(&keys[2], QStringLiteral("A"), nullptr, record(2));
    center.addObserver(&keys[3], QString(), sender.get(), record(3));
    center.addObserver(&keys[4], QStringLiteral("B"), sender.get(), record(4));
    center.addObserver(&keys[5], QStringLiteral("A"), sender.get(), record(5));

    center.postNotificationNameObject(QStringLiteral("A"), sender);
    // Just observer 4 is missing, as it asks for B. The filters of the others are mixed on
    // purpose: had the center served one kind of filter after another, the numbers would come out
    // of order.
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2, 3, 5}));
    calls.clear();
    // A post without an object matches no registration that names one, which leaves 1 (any name)
    // and 2 (A from anyone).
    center.postNotificationNameObject(QStringLiteral("A"), nullptr);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    calls.clear();
    // The null name covers whatever observer 0 registered for this sender. Observers 3 and 5 share
    // the sender but are other observers, so they stay.
    center.removeObserverNameObject(&keys[0], QString(), sender.get());
    center.removeObserverNameObject(&keys[2], QStringLiteral("A"), nullptr);
    center.postNotificationNameObject(QStringLiteral("A"), sender);
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(center.observerCount(), 4);
}

// A post costs what its observers cost, and a removal what the observer registered: neither
// grows with the registrations of others (each once scanned them all, which made 64 times
// the registrations cost 64 times as much each). The same thousand registrations are
// removed beside few and beside many others, so that only the others differ.
TEST(NotificationCenter, PostsAndRemovalsDoNotGrowWithOtherRegistrations)
{
    // Fills a center with the given number of unrelated registrations and answers the best time
    // per post and per removal, in nanoseconds. It needs at least 1000 others, because the removal
    // part takes its filter objects from the first thousand entries of objects.
    auto timings = [](int others) {
        NotificationCenter center;
        // Holds the filter objects for the whole measurement, so that their addresses stay valid
        // and distinct.
        std::vector<Ref<String>> objects;
        for (int i = 0; i < others; ++i)
            objects.push_back(str(QString::number(i)));
        // Sized once and never grown: the addresses of the elements identify the observers and
        // must not move.
        std::vector<int> observers(size_t(others), 0);
        // Odd numbers register for a name and an object, even ones for an object under any name.
        // None of them names the sender used below, so a post should pass them all by.
        for (int i = 0; i < others; ++i)
            center.addObserver(&observers[size_t(i)], i % 2 ? QStringLiteral("Other") : QString(),
                               objects[size_t(i)].get(), [](const Ref<Notification> &) {});
        int heard = 0, key = 0;
        center.addObserver(&key, QStringLiteral("N"), nullptr,
                           [&](const Ref<Notification> &) { ++heard; });
        auto sender = str(QStringLiteral("sender"));
        const int posts = 2000;
        const double post = bestNanosecondsPerUnit(posts, [&] {
            for (int i = 0; i < posts; ++i)
                center.postNotificationNameObject(QStringLiteral("N"), sender);
        });
        // The helper runs its function three times here, and each post has to reach the one
        // observer exactly once: 3 * 2000 = 6000.
        EXPECT_EQ(heard, 3 * posts);
        // A thousand registrations of their own, each removed by its observer, name and object.
        const int own = 1000;
        std::vector<int> owners(size_t(own), 0);
        double removal = std::numeric_limits<double>::max();
        // Registering stays outside the timed function. The last argument has the helper run it a
        // single time, since a second run would find nothing left to remove; the repetition comes
        // from this loop, which keeps the fastest round.
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < own; ++i)
                center.addObserver(&owners[size_t(i)], i % 2 ? QStringLiteral("Own") : QString(),
                                   objects[size_t(i)].get(), [](const Ref<Notification> &) {});
            removal = std::min(removal, bestNanosecondsPerUnit(
                                            own,
                                            [&] {
                                                for (int i = 0; i < own; ++i)
                                                    center.removeObserverNameObject(
                                                        &owners[size_t(i)],
                                                        i % 2 ? QStringLiteral("Own") : QString(),
                                                        objects[size_t(i)].get());
                                            },
                                            1));
            // The thousand are gone again, which leaves the others and the observer of N, so each
            // round starts from the same state.
            EXPECT_EQ(center.observerCount(), others + 1);
        }
        return std::pair{post, removal};
    };
    const auto [smallPost, smallRemoval] = timings(1000);
    const auto [largePost, largeRemoval] = timings(64000);
    // A cost that followed the number of registrations would grow about 64 times. Bounds of 4 and
    // 8 stay well below that and leave room for slower memory access and noise.
    EXPECT_LT(largePost, 4 * smallPost) << smallPost << " ns against " << largePost << " ns";
    EXPECT_LT(largeRemoval, 8 * smallRemoval)
        << smallRemoval << " ns against " << largeRemoval << " ns";
}

// Whether a post would reach anyone follows the same filters as delivery, also for the
// registrations for every name, and ends with the registration.
TEST(NotificationCenter, TellsWhetherAPostWouldReachAnObserver)
{
    NotificationCenter center;
    auto sender = str(QStringLiteral("sender"));
    auto other = str(QStringLiteral("other"));
    int token = 0;
    auto reaches = [&](const char *name, const Object *object) {
        return center.hasObserversForNameObject(QString::fromLatin1(name), object);
    };
    center.addObserver(&token, QStringLiteral("A"), sender.get(), [](const Ref<Notification> &) {});
    EXPECT_TRUE(reaches("A", sender.get()));
    EXPECT_FALSE(reaches("A", other.get()));
    // Null is a wildcard in a registration but not in a post: a post without an object doesn't
    // reach an observer that asks for one.
    EXPECT_FALSE(reaches("A", nullptr));
    EXPECT_FALSE(reaches("B", sender.get()));
    int anyToken = 0;
    // Registered for any name, so it answers for B although nobody named B.
    center.addObserver(&anyToken, QString(), other.get(), [](const Ref<Notification> &) {});
    EXPECT_TRUE(reaches("B", other.get()));
    EXPECT_FALSE(reaches("B", sender.get()));
    center.removeObserver(&token);
    center.removeObserver(&anyToken);
    EXPECT_FALSE(reaches("A", sender.get()));
    EXPECT_FALSE(reaches("B", other.get()));
}
