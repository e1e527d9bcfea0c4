#include "NotificationCenter.h"

#include "platform/core/runtime/Class.h"
#include "platform/core/values/Dictionary.h"
#include "platform/core/runtime/Exception.h"
#include "Notification.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace core {

CORE_DEFINE_CLASS(NotificationCenter, Object, "NotificationCenter") {}

namespace {

// The hash of a registration's name. Names are short texts of the program's own, hashed on
// every post: a plain byte hash serves better than Qt's seeded one.
size_t hashOfName(const QString &name, bool anyName)
{
    if (anyName)
        return 0x9e3779b9u;
    return std::hash<std::u16string_view>()(
        std::u16string_view(reinterpret_cast<const char16_t *>(name.utf16()), size_t(name.size())));
}

// What a registration listens to: a name (or every name) and an object (nil: every object).
// The name's hash is made once: a post looks its name up twice.
struct Key
{
    QString name;
    bool anyName = false;
    const Object *object = nullptr; // not owned: compared by identity only
    size_t nameHash = 0;

    bool operator==(const Key &other) const
    {
        return object == other.object && anyName == other.anyName && nameHash == other.nameHash &&
               (anyName || name == other.name);
    }
};

struct KeyHash
{
    size_t operator()(const Key &key) const
    {
        return key.nameHash ^ (std::hash<const void *>()(key.object) * 31);
    }
};

} // namespace

// The registrations of one key or one observer, in registration order. Lists are values of
// hash maps, which stay where they are; an emptied list stays (idle) until a sweep, so that
// removing a registration touches only the two lists it lies in.
struct NotificationCenter::List
{
    Entry *first = nullptr;
    Entry *last = nullptr;
    qsizetype count = 0;
    bool idle = false;
};

// A registration, in the list of its key and in that of its observer. A post holds the
// entries it delivers to, so an entry removed during a post goes when the last post lets
// go of it.
struct NotificationCenter::Entry
{
    const void *observer = nullptr; // not owned: the observer removes itself
    Object *target = nullptr;       // not owned: the observer, for the selector form
    Selector selector;
    Callback callback;
    QString name;
    bool anyName = false;
    const Object *object = nullptr; // not owned: compared by identity only
    quint64 seq = 0;
    bool removed = false;
    int holds = 0;

    struct Links
    {
        Entry *previous = nullptr;
        Entry *next = nullptr;
        List *list = nullptr; // not owned: a value of the index's maps
    };
    Links inKey, inObserver;
};

struct NotificationCenter::Index
{
    std::unordered_map<Key, List, KeyHash> byKey;
    std::unordered_map<const void *, List> byObserver;
    qsizetype idleKeys = 0;
    qsizetype idleObservers = 0;
    quint64 nextSeq = 1;
    qsizetype count = 0;
    // Registrations for every name; while there are none, a post looks up its name only.
    qsizetype anyNameCount = 0;

    void link(Entry *e)
    {
        append(byKey[Key{e->name, e->anyName, e->object, hashOfName(e->name, e->anyName)}],
               idleKeys, e, &Entry::inKey);
        append(byObserver[e->observer], idleObservers, e, &Entry::inObserver);
        ++count;
        if (e->anyName)
            ++anyNameCount;
    }

    // Takes the entry out of its lists; the caller lets go of it once the lists are
    // consistent (a callback's captures may release objects whose destructors remove
    // observers in turn).
    void unlink(Entry *e)
    {
        e->removed = true;
        remove(idleKeys, e, &Entry::inKey);
        remove(idleObservers, e, &Entry::inObserver);
        --count;
        if (e->anyName)
            --anyNameCount;
    }

    // Idle lists are swept once they are as many as those in use.
    void sweep()
    {
        if (idleKeys > 64 && idleKeys * 2 > qsizetype(byKey.size())) {
            std::erase_if(byKey, [](const auto &item) { return item.second.idle; });
            idleKeys = 0;
        }
        if (idleObservers > 64 && idleObservers * 2 > qsizetype(byObserver.size())) {
            std::erase_if(byObserver, [](const auto &item) { return item.second.idle; });
            idleObservers = 0;
        }
    }

private:
    static void append(List &list, qsizetype &idle, Entry *e, Entry::Links Entry::*links)
    {
        if (list.idle) {
            list.idle = false;
            --idle;
        }
        Entry::Links &l = e->*links;
        l.previous = list.last;
        l.next = nullptr;
        l.list = &list;
        if (list.last)
            (list.last->*links).next = e;
        else
            list.first = e;
        list.last = e;
        ++list.count;
    }

    static void remove(qsizetype &idle, Entry *e, Entry::Links Entry::*links)
    {
        Entry::Links &l = e->*links;
        List &list = *l.list;
        if (l.previous)
            (l.previous->*links).next = l.next;
        else
            list.first = l.next;
        if (l.next)
            (l.next->*links).previous = l.previous;
        else
            list.last = l.previous;
        l = {};
        if (--list.count == 0) {
            list.idle = true;
            ++idle;
        }
    }
};

NotificationCenter::NotificationCenter() : d(std::make_unique<Index>()) {}

NotificationCenter::~NotificationCenter()
{
    std::vector<Entry *> entries;
    for (auto &[observer, own] : d->byObserver)
        for (Entry *e = own.first; e; e = e->inObserver.next)
            entries.push_back(e);
    d.reset();
    // An entry a post is delivering to goes when the post lets go of it.
    for (Entry *e : entries) {
        e->removed = true;
        if (e->holds == 0)
            delete e;
    }
}

NotificationCenter *NotificationCenter::defaultCenter()
{
    // Never destroyed: observers may still remove themselves while the process exits.
    static NotificationCenter *center = [] {
        auto *c = new NotificationCenter();
        c->retain();
        return c;
    }();
    return center;
}

qsizetype NotificationCenter::observerCount() const
{
    return d->count;
}

void NotificationCenter::add(std::unique_ptr<Entry> entry)
{
    entry->seq = d->nextSeq++;
    d->link(entry.release());
}

void NotificationCenter::addObserverSelectorNameObject(Object *observer, Selector selector,
                                                       const QString &name, const Object *object)
{
    CORE_ASSERT(observer != nullptr);
    CORE_ASSERT(!selector.isNull());
    auto e = std::make_unique<Entry>();
    e->observer = observer;
    e->target = observer;
    e->selector = selector;
    e->name = name;
    e->anyName = name.isNull();
    e->object = object;
    add(std::move(e));
}

void NotificationCenter::addObserver(const void *observer, const QString &name,
                                     const Object *object, Callback callback)
{
    CORE_ASSERT(observer != nullptr);
    CORE_ASSERT(callback != nullptr);
    auto e = std::make_unique<Entry>();
    e->observer = observer;
    e->callback = std::move(callback);
    e->name = name;
    e->anyName = name.isNull();
    e->object = object;
    add(std::move(e));
}

void NotificationCenter::removeObserver(const void *observer)
{
    removeObserverNameObject(observer, QString(), nullptr);
}

void NotificationCenter::removeObserverNameObject(const void *observer, const QString &name,
                                                  const Object *object)
{
    // A callback let go of while the center goes may still remove its observer.
    if (!observer || !d)
        return;
    auto own = d->byObserver.find(observer);
    if (own == d->byObserver.end() || own->second.count == 0)
        return;
    // A null name matches every registration, an empty one also those for every name.
    auto matches = [&](const Entry &e) {
        return (name.isNull() || (e.anyName ? name.isEmpty() : e.name == name)) &&
               (!object || e.object == object);
    };
    QVarLengthArray<Entry *, 4> matching;
    List *exact = nullptr;
    if (!name.isEmpty() && object) {
        // One key: the shorter of its list and the observer's.
        auto key = d->byKey.find(Key{name, false, object, hashOfName(name, false)});
        if (key == d->byKey.end() || key->second.count == 0)
            return;
        exact = &key->second;
    }
    if (exact && exact->count < own->second.count) {
        for (Entry *e = exact->first; e; e = e->inKey.next)
            if (e->observer == observer)
                matching.push_back(e);
    } else {
        for (Entry *e = own->second.first; e; e = e->inObserver.next)
            if (matches(*e))
                matching.push_back(e);
    }
    for (Entry *e : matching)
        d->unlink(e);
    d->sweep();
    for (Entry *e : matching)
        if (e->holds == 0)
            delete e;
}

// The registrations that match a post: by its name or every name, by its object or every
// object, merged in registration order; each is held until the post lets go of it.
struct NotificationCenter::Matching
{
    QVarLengthArray<Entry *, 8> entries;

    Matching(const Index &index, const QString &name, const Object *object)
    {
        std::array<Entry *, 4> at{};
        size_t n = 0;
        auto look = [&](const Key &key) {
            if (auto it = index.byKey.find(key); it != index.byKey.end() && it->second.count > 0)
                at[n++] = it->second.first;
        };
        const size_t nameHash = hashOfName(name, false);
        look({name, false, nullptr, nameHash});
        if (object)
            look({name, false, object, nameHash});
        if (index.anyNameCount > 0) {
            const size_t anyHash = hashOfName(QString(), true);
            look({QString(), true, nullptr, anyHash});
            if (object)
                look({QString(), true, object, anyHash});
        }
        if (n == 1) {
            for (Entry *e = at[0]; e; e = e->inKey.next)
                hold(e);
            return;
        }
        for (;;) {
            size_t next = n;
            for (size_t i = 0; i < n; ++i)
                if (at[i] && (next == n || at[i]->seq < at[next]->seq))
                    next = i;
            if (next == n)
                break;
            hold(at[next]);
            at[next] = at[next]->inKey.next;
        }
    }
    ~Matching()
    {
        for (Entry *e : entries)
            if (--e->holds == 0 && e->removed)
                delete e;
    }
    Matching(const Matching &) = delete;
    Matching &operator=(const Matching &) = delete;

private:
    void hold(Entry *e)
    {
        entries.push_back(e);
        ++e->holds;
    }
};

void NotificationCenter::deliver(const Matching &matching, const Ref<Notification> &notification)
{
    for (Entry *e : matching.entries) {
        if (e->removed)
            continue;
        // A held entry stays while it is called, also when it is removed meanwhile.
        if (e->callback) {
            e->callback(notification);
        } else {
            Argument arg{Id(notification)};
            e->target->perform(e->selector, std::span<const Argument>(&arg, 1));
        }
    }
}

void NotificationCenter::postNotification(const Ref<Notification> &notification)
{
    CORE_ASSERT(notification);
    CORE_ASSERT(!notification->name().isEmpty());
    Ref<Notification> keep = notification;
    const Matching matching(*d, notification->name(), notification->object().get());
    deliver(matching, keep);
}

// The notification is made only for a post that reaches someone.
void NotificationCenter::postNotificationNameObject(const QString &name, const Id &object)
{
    postNotificationNameObjectUserInfo(name, object, nullptr);
}

void NotificationCenter::postNotificationNameObjectUserInfo(const QString &name, const Id &object,
                                                            const Ref<Dictionary> &userInfo)
{
    if (name.isEmpty())
        return postNotification(make<Notification>(name, object, userInfo)); // refused there
    const Matching matching(*d, name, object.get());
    if (!matching.entries.isEmpty())
        deliver(matching, make<Notification>(name, object, userInfo));
}

bool NotificationCenter::hasObserversForNameObject(const QString &name, const Object *object) const
{
    return !Matching(*d, name, object).entries.isEmpty();
}

} // namespace core
