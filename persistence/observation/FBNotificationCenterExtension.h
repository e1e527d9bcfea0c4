#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>
#include <platform/core/runtime/Selector.h>

#include <QString>

namespace core {
class NotificationCenter;
}

namespace keelstone {

// Batch forms of the notification center's registration: one registration (or removal)
// for each object of the array, in array order. Nothing for a nil observer or array.
KEELSTONE_EXPORT void addObserverSelectorNameObjects(core::NotificationCenter &center,
                                                     core::Object *observer,
                                                     core::Selector selector, const QString &name,
                                                     const core::Ref<core::Array> &objects);
KEELSTONE_EXPORT void removeObserverNameObjects(core::NotificationCenter &center,
                                                const core::Object *observer, const QString &name,
                                                const core::Ref<core::Array> &objects);

} // namespace keelstone
