/*
 * Widens single registrations with the notification center to whole arrays: both functions walk
 * the array and make one center call per object, with the same observer and name each time, and
 * keep no state of their own.
 */
#include "FBNotificationCenterExtension.h"

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/values/Array.h>

namespace keelstone {

void addObserverSelectorNameObjects(core::NotificationCenter &center, core::Object *observer,
                                    core::Selector selector, const QString &name,
                                    const core::Ref<core::Array> &objects)
{
    if (!observer || !objects)
        return;
    for (const core::Id &object : objects->items())
        center.addObserverSelectorNameObject(observer, selector, name, object.get());
}

void removeObserverNameObjects(core::NotificationCenter &center, const core::Object *observer,
                               const QString &name, const core::Ref<core::Array> &objects)
{
    if (!observer || !objects)
        return;
    // Asks only for this name and these objects; an empty array makes no call.
    for (const core::Id &object : objects->items())
        center.removeObserverNameObject(observer, name, object.get());
}

} // namespace keelstone
