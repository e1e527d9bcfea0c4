#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Object.h"

#include <QString>

#include <functional>
#include <memory>

namespace core {

class Notification;

// Synchronous notification delivery. An observer registers for a name (a null name
// matches every name) and an object (nil matches every object); a post calls every
// matching observer before it returns, in the order of registration. Registrations are
// indexed by name and object, and by observer: a post costs what its matching observers
// cost, and a removal what the observer has registered, however many others are registered.
//
// Observers and object filters are kept by identity only: the center holds no reference
// on them, so whoever registers an observer removes it, at the latest in the observer's
// destructor. Removing observers (itself or others) while a post is being delivered is
// safe: a removed observer is not called any more, also not by the post in progress; one
// added during a post hears from the next post on.
class CORE_EXPORT NotificationCenter : public Object
{
    CORE_OBJECT(NotificationCenter)
public:
    using Callback = std::function<void(const Ref<Notification> &)>;

    NotificationCenter();
    ~NotificationCenter() override;

    // The center of the process.
    static NotificationCenter *defaultCenter();

    // The observer receives `selector` (a registered operation taking the notification).
    void addObserverSelectorNameObject(Object *observer, Selector selector, const QString &name,
                                       const Object *object);
    // A C++ callable; `observer` only identifies the registration for removal.
    void addObserver(const void *observer, const QString &name, const Object *object,
                     Callback callback);

    // Every registration of the observer.
    void removeObserver(const void *observer);
    // Registrations of the observer for that name and object; a null name or nil object
    // matches every registration.
    void removeObserverNameObject(const void *observer, const QString &name, const Object *object);

    void postNotification(const Ref<Notification> &notification);
    void postNotificationNameObject(const QString &name, const Id &object);
    void postNotificationNameObjectUserInfo(const QString &name, const Id &object,
                                            const Ref<Dictionary> &userInfo);

    // Whether a post of the name and object would reach an observer: a poster may then
    // spare making what only observers read.
    [[nodiscard]] bool hasObserversForNameObject(const QString &name, const Object *object) const;

    // Number of registrations; for tests of removal.
    [[nodiscard]] qsizetype observerCount() const;

private:
    struct Entry;
    struct List;
    struct Index;
    struct Matching;
    void add(std::unique_ptr<Entry> entry);
    static void deliver(const Matching &matching, const Ref<Notification> &notification);
    std::unique_ptr<Index> d;
};

} // namespace core
