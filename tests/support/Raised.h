#pragma once

// What a call raises, as "name: reason", so that a test names exactly the exception it
// expects; an empty text when the call raises nothing.
#include <platform/core/runtime/Exception.h>

#include <QString>

template <class F> QString raised(F &&f)
{
    try {
        f();
    } catch (const core::Exception &e) {
        return e.name() + QStringLiteral(": ") + e.reason();
    }
    return {};
}
