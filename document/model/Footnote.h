#pragma once

#include <formula/TessalineExport.h>

#include "Link.h"

namespace tessaline {

// A link that carries its own text in its "body" (entity "Footnote").
class TESSALINE_EXPORT Footnote : public Link
{
    CORE_OBJECT(Footnote)
public:
    Footnote();
    ~Footnote() override;
};

} // namespace tessaline
