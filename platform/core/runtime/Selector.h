#pragma once

#include "platform/core/CoreExport.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <string_view>

namespace core {

// An interned operation name ("objectForKey:", "addObject:toBothSidesOfRelationshipWithKey:").
// Two selectors with the same name are the same selector; comparison is by pointer.
class CORE_EXPORT Selector
{
public:
    Selector() noexcept = default;
    explicit Selector(std::string_view name);
    explicit Selector(const char *name) : Selector(std::string_view(name)) {}
    explicit Selector(const QString &name);

    [[nodiscard]] bool isNull() const noexcept { return _d == nullptr; }
    [[nodiscard]] const char *name() const noexcept;
    [[nodiscard]] QString string() const;
    // Number of arguments the name takes: one per colon.
    [[nodiscard]] int argumentCount() const noexcept;

    bool operator==(const Selector &o) const noexcept { return _d == o._d; }
    bool operator!=(const Selector &o) const noexcept { return _d != o._d; }
    [[nodiscard]] size_t hash() const noexcept { return std::hash<const void *>()(_d); }

    struct Data;

private:
    const Data *_d = nullptr;
};

} // namespace core

template <> struct std::hash<core::Selector>
{
    size_t operator()(const core::Selector &s) const noexcept { return s.hash(); }
};
