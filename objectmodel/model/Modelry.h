#pragma once

#include <objectmodel/ModelryExport.h>

#include <platform/core/runtime/Object.h>

namespace modelry {

// The library class. The application calls initialize_Modelry once at launch, after
// Keelstone's initialiser: it registers Modelry's resources bundle (the base-type table
// and the string table) under "Modelry".
class MODELRY_EXPORT Modelry : public core::Object
{
    CORE_OBJECT(Modelry)
public:
    static void initialize_Modelry();
};

} // namespace modelry
