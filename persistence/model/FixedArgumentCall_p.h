#pragma once

#include <platform/core/runtime/Argument.h>
#include <platform/core/runtime/Fwd.h>

namespace core {
class Coder;
}

#include <QString>

#include <optional>

namespace keelstone {
class FBEntity;
}

namespace keelstone::detail {

// Sends a model-named operation to an object with the fixed arguments in their places and
// the given ones in the gaps, in order. Answers nothing (after logging once) when the
// object has no registered operation of that name. With nullAsNil an FBNull argument is
// passed as nil.
std::optional<core::Argument> performWithFixedArguments(const core::Id &object,
                                                        const QString &selector,
                                                        const core::Dictionary &fixed,
                                                        const core::Ref<core::Array> &given,
                                                        bool nullAsNil, const QString &owner);

// The coded form shared by actions and values: name, selector, entity (a back
// reference), the fixed arguments by position.
void encodeCallFields(core::Coder &coder, const QString &name, const QString &selector,
                      const FBEntity *entity, const core::Ref<core::MutableDictionary> &arguments);
void decodeCallFields(core::Coder &coder, QString &name, QString &selector, FBEntity *&entity,
                      core::Ref<core::MutableDictionary> &arguments);

} // namespace keelstone::detail
