#pragma once

#include <formula/TessalineExport.h>

#include "Link.h"

namespace tessaline {

// A link that points at a target (entity "Reference"), which holds it in its "references": a
// section, a bibliography entry, a property or a folder file.
class TESSALINE_EXPORT Reference : public Link
{
    CORE_OBJECT(Reference)
public:
    Reference();
    ~Reference() override;
};

} // namespace tessaline
