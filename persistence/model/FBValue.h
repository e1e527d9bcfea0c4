#pragma once

#include <persistence/KeelstoneExport.h>

#include <persistence/model/FBEntityOperation.h>

namespace keelstone {

// A named derived value of an entity's stored objects: an operation whose result is
// answered as an object. An FBNull given is passed on unchanged; an operation the object
// does not have answers nil.
class KEELSTONE_EXPORT FBValue : public FBEntityOperation
{
    CORE_OBJECT(FBValue)
public:
    // The operation's result: the object it answers, or its scalar result boxed with the
    // result's type code.
    [[nodiscard]] core::Id determineValueOnObject(const core::Id &object,
                                                  const core::Ref<core::Array> &arguments) const;
};

} // namespace keelstone
