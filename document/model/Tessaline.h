#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Object.h>

namespace tessaline {

// The library class. The application calls initialize_Tessaline once at launch, after the
// initialisers of Keelstone, Modelry and Panelore: it registers the library's resources
// bundle (the object model, the string table, the images) under "Tessaline".
class TESSALINE_EXPORT Tessaline : public core::Object
{
    CORE_OBJECT(Tessaline)
public:
    static void initialize_Tessaline();
};

} // namespace tessaline
