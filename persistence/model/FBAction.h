#pragma once

#include <persistence/KeelstoneExport.h>

#include <persistence/model/FBEntityOperation.h>

namespace keelstone {

// An entity's named operation on its stored objects, sent for its effect; an FBNull given
// reaches the operation as nil.
class KEELSTONE_EXPORT FBAction : public FBEntityOperation
{
    CORE_OBJECT(FBAction)
public:
    void performActionOnObject(const core::Id &object,
                               const core::Ref<core::Array> &arguments) const;
};

} // namespace keelstone
