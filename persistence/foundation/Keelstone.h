#pragma once

#include <platform/core/Object.h>

namespace keelstone {

// The library class: its one class operation registers Keelstone's resources bundle.
class Keelstone : public core::Object
{
    CORE_OBJECT(Keelstone)
public:
    static void initialize_Keelstone();
};

} // namespace keelstone
