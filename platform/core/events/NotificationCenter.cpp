#include "NotificationCenter.h"

#include "platform/core/runtime/Class.h"
#include "platform/core/values/Dictionary.h"
#include "platform/core/runtime/Exception.h"
#include "Notification.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>
#include <vector>

namespace core {

CORE_DEFINE_CLASS(NotificationCenter, Object, "NotificationCenter") {}

namespace {

// What a registration listens to: a name (or every name) and an object (nil: every object).
struct Key
{
    QString name;
    bool anyName = false;
    const Object *object = nullptr;

    bool operator==(const Key &other) const
    {
        return anyName == other.anyName && object == other.object &&
               (anyName || name == other.name);
    }
};

struct KeyHash
{
    size_t operator()(const Key &key) const
    {
        const size_t name = key.anyName ? 0x9e3779b9u : size_t(qHash(key.name));
        return name ^ (std::hash<const void *>()(key.object) * 31);
    }
};

} // namespace

struct NotificationCenter::Entry
{
    const void *observer = nullptr; // not owned: the observer removes itself
    Object *target = nullptr;       // not owned: the observer, for the selector form
    Selector selector;
    Callback callback;
    Key key;         // key.object is not owned: compared by identity only
    quint64 seq = 0; // registration order
    bool removed = false;
};

struct NotificationCenter::Index
{
    // The registrations of one key, in registration order.
    using Bucket = std::map<quint64, std::shared_ptr<Entry>>;
    std::unordered_map<Key, Bucket, KeyHash> buckets;
    // Each observer's registrations by key.
    using Own = std::unordered_multimap<Key, Entry *, KeyHash>; // not owned: `buckets` holds them
    std::unordered_map<const void *, Own> byObserver;
    quint64 nextSeq = 1;
    qsizetype count = 0;

    // Takes the entry out of both indexes and hands it to `gone`, which the caller lets go
    // of once the indexes are consistent: a callback's captures may release objects whose
    // destructors remove observers in turn.
    void unlink(Entry *e, std::vector<std::shared_ptr<Entry>> &gone)
    {
        e->removed = true;
        auto bucket = buckets.find(e->key);
        auto at = bucket->second.find(e->seq);
        gone.push_back(std::move(at->second));
        bucket->second.erase(at);
        if (bucket->second.empty())
            buckets.erase(bucket);
        auto own = byObserver.find(e->observer);
        auto [first, last] = own->second.equal_range(e->key);
        for (auto it = first; it != last; ++it) {
            if (it->second == e) {
                own->second.erase(it);
                break;
            }
        }
        if (own->second.empty())
            byObserver.erase(own);
        --count;
    }
};

NotificationCenter::NotificationCenter() : d(std::make_unique<Index>()) {}

NotificationCenter::~NotificationCenter()
{
    for (auto &[key, bucket] : d->buckets)
        for (auto &[seq, e] : bucket)
            e->removed = true;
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

void NotificationCenter::add(std::shared_ptr<Entry> e)
{
    e->seq = d->nextSeq++;
    d->byObserver[e->observer].emplace(e->key, e.get());
    Index::Bucket &bucket = d->buckets[e->key];
    bucket.emplace_hint(bucket.end(), e->seq, std::move(e));
    ++d->count;
}

void NotificationCenter::addObserverSelectorNameObject(Object *observer, Selector selector,
                                                       const QString &name, const Object *object)
{
    CORE_ASSERT(observer != nullptr);
    CORE_ASSERT(!selector.isNull());
    auto e = std::make_shared<Entry>();
    e->observer = observer;
    e->target = observer;
    e->selector = selector;
    e->key = {name, name.isNull(), object};
    add(std::move(e));
}

void NotificationCenter::addObserver(const void *observer, const QString &name,
                                     const Object *object, Callback callback)
{
    CORE_ASSERT(observer != nullptr);
    CORE_ASSERT(callback != nullptr);
    auto e = std::make_shared<Entry>();
    e->observer = observer;
    e->callback = std::move(callback);
    e->key = {name, name.isNull(), object};
    add(std::move(e));
}

void NotificationCenter::removeObserver(const void *observer)
{
    removeObserverNameObject(observer, QString(), nullptr);
}

void NotificationCenter::removeObserverNameObject(const void *observer, const QString &name,
                                                  const Object *object)
{
    if (!observer)
        return;
    auto own = d->byObserver.find(observer);
    if (own == d->byObserver.end())
        return;
    std::vector<Entry *> matching;
    if (!name.isEmpty() && object) {
        // One key: found directly.
        auto [first, last] = own->second.equal_range(Key{name, false, object});
        for (auto it = first; it != last; ++it)
            matching.push_back(it->second);
    } else {
        for (const auto &[key, e] : own->second)
            if ((name.isNull() || (!key.anyName && key.name == name) ||
                 (key.anyName && name.isEmpty())) &&
                (!object || key.object == object))
                matching.push_back(e);
    }
    // In registration order, as the registrations went before.
    std::sort(matching.begin(), matching.end(),
              [](const Entry *a, const Entry *b) { return a->seq < b->seq; });
    std::vector<std::shared_ptr<Entry>> gone;
    for (Entry *e : matching)
        d->unlink(e, gone);
}

void NotificationCenter::postNotification(const Ref<Notification> &notification)
{
    CORE_ASSERT(notification);
    CORE_ASSERT(!notification->name().isEmpty());
    Ref<Notification> keep = notification;
    // The registrations that match: by its name or every name, by its object or every object.
    std::array<const Index::Bucket *, 4> found{};
    size_t n = 0;
    auto look = [&](const Key &key) {
        if (auto it = d->buckets.find(key); it != d->buckets.end())
            found[n++] = &it->second;
    };
    const QString &name = notification->name();
    const Object *object = notification->object().get();
    look({name, false, nullptr});
    look({QString(), true, nullptr});
    if (object) {
        look({name, false, object});
        look({QString(), true, object});
    }
    // Merged in registration order; the post holds them while it delivers.
    std::vector<std::shared_ptr<Entry>> matching;
    std::array<Index::Bucket::const_iterator, 4> at{};
    for (size_t i = 0; i < n; ++i)
        at[i] = found[i]->begin();
    for (;;) {
        size_t next = n;
        for (size_t i = 0; i < n; ++i)
            if (at[i] != found[i]->end() && (next == n || at[i]->first < at[next]->first))
                next = i;
        if (next == n)
            break;
        matching.push_back(at[next]->second);
        ++at[next];
    }
    for (const auto &e : matching) {
        if (e->removed)
            continue;
        if (e->callback) {
            Callback cb = e->callback; // the registration may go during the call
            cb(keep);
        } else {
            Argument arg{Id(keep)};
            e->target->perform(e->selector, std::span<const Argument>(&arg, 1));
        }
    }
}

void NotificationCenter::postNotificationNameObject(const QString &name, const Id &object)
{
    postNotification(make<Notification>(name, object));
}

void NotificationCenter::postNotificationNameObjectUserInfo(const QString &name, const Id &object,
                                                            const Ref<Dictionary> &userInfo)
{
    postNotification(make<Notification>(name, object, userInfo));
}

} // namespace core
