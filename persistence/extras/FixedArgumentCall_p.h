#pragma once

#include <platform/core/Argument.h>
#include <platform/core/Fwd.h>

#include <QString>

#include <optional>

namespace keelstone::detail {

// Sends a model-named operation to an object with the fixed arguments in their places and
// the given ones in the gaps, in order. Answers nothing (after logging once) when the
// object has no registered operation of that name. With nullAsNil an FBNull argument is
// passed as nil.
std::optional<core::Argument> performWithFixedArguments(const core::Id &object, const QString &selector,
                                                        const core::Dictionary &fixed,
                                                        const core::Ref<core::Array> &given, bool nullAsNil,
                                                        const QString &owner);

} // namespace keelstone::detail
