#pragma once

#include "SchemePart.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <type_traits>

namespace tessaline {

// Registers the class operations of the scheme class T, whose parts are made by the
// constructor T(plain arrays, qualifier dictionary).
template <class T> void registerSchemeClass(core::ClassBuilder<T> &c)
{
    c.classMethod("numberOfChildren", [] { return T::classDescription().numberOfChildren; });
    c.classMethod("acceptedQualifiers", [] {
        const QStringList &names = T::classDescription().acceptedQualifiers;
        if (names.isEmpty())
            return core::Ref<core::Array>();
        std::vector<core::Id> items;
        for (const QString &name : names)
            items.push_back(core::str(name));
        return core::Array::with(std::move(items));
    });
    c.classMethod("tag", [] { return T::classDescription().tag; });
    if constexpr (std::is_constructible_v<T, core::Ref<core::Array>, core::Ref<core::Dictionary>>)
        c.classMethod("initWithArray:dictionary:", [](const core::Ref<core::Array> &plain,
                                                      const core::Ref<core::Dictionary> &dict) {
            return core::Ref<Part>(core::make<T>(plain, dict));
        });
}

// Fills the part factory with the scheme classes; done once, when Tessaline loads.
void fillPartFactory();

} // namespace tessaline
