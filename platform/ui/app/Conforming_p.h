#pragma once

#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <QString>

namespace ui::detail {

// The object as the call-back interface that a connection made by name (an interface file)
// hands to a view; nil stays nil. An object that does not implement the interface raises the
// invalid-argument exception.
template <class Interface> Interface *conforming(const core::Id &object, const char *what)
{
    if (!object)
        return nullptr;
    if (auto *found = dynamic_cast<Interface *>(object.get()))
        return found;
    core::Exception::raise(
        core::InvalidArgumentException,
        QStringLiteral("%1 is no %2").arg(object->className(), QLatin1String(what)));
}

} // namespace ui::detail
