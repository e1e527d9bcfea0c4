#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Object.h>

namespace keelstone {

// The library class. The application calls initialize_Keelstone first at launch: it registers
// Keelstone's resources bundle (its string table) under "Keelstone". Job tools do not call it.
class KEELSTONE_EXPORT Keelstone : public core::Object
{
    CORE_OBJECT(Keelstone)
public:
    static void initialize_Keelstone();
};

} // namespace keelstone
