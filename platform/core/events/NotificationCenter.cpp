#include "NotificationCenter.h"

#include "platform/core/runtime/Class.h"
#include "platform/core/values/Dictionary.h"
#include "platform/core/runtime/Exception.h"
#include "Notification.h"

namespace core {

CORE_DEFINE_CLASS(NotificationCenter, Object, "NotificationCenter") {}

struct NotificationCenter::Entry
{
    const void *observer = nullptr; // not owned: the observer removes itself
    Object *target = nullptr;       // not owned: the observer, for the selector form
    Selector selector;
    Callback callback;
    QString name;
    const Object *object = nullptr; // not owned: compared by identity only
    bool removed = false;

    bool matches(const Notification &n) const
    {
        return (name.isNull() || name == n.name()) && (!object || object == n.object().get());
    }
};

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter()
{
    for (auto &e : _entries)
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

void NotificationCenter::addObserverSelectorNameObject(Object *observer, Selector selector,
                                                       const QString &name, const Object *object)
{
    CORE_ASSERT(observer != nullptr);
    CORE_ASSERT(!selector.isNull());
    auto e = std::make_shared<Entry>();
    e->observer = observer;
    e->target = observer;
    e->selector = selector;
    e->name = name;
    e->object = object;
    _entries.push_back(std::move(e));
}

void NotificationCenter::addObserver(const void *observer, const QString &name,
                                     const Object *object, Callback callback)
{
    CORE_ASSERT(observer != nullptr);
    CORE_ASSERT(callback != nullptr);
    auto e = std::make_shared<Entry>();
    e->observer = observer;
    e->callback = std::move(callback);
    e->name = name;
    e->object = object;
    _entries.push_back(std::move(e));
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
    // The entries go after the list is updated: destroying a callback may release
    // objects whose destructors remove observers in turn.
    std::vector<std::shared_ptr<Entry>> gone;
    std::erase_if(_entries, [&](const std::shared_ptr<Entry> &e) {
        bool match = e->observer == observer && (name.isNull() || e->name == name) &&
                     (!object || e->object == object);
        if (match) {
            e->removed = true;
            gone.push_back(e);
        }
        return match;
    });
}

void NotificationCenter::postNotification(const Ref<Notification> &notification)
{
    CORE_ASSERT(notification);
    CORE_ASSERT(!notification->name().isEmpty());
    Ref<Notification> keep = notification;
    std::vector<std::shared_ptr<Entry>> matching;
    for (const auto &e : _entries)
        if (e->matches(*notification))
            matching.push_back(e);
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
