#pragma once

#include <formula/TessalineExport.h>

#include <persistence/objects/FBObject.h>

namespace tessaline {

// A bibliography entry (entity "Bibliography"): its "inputType", citation "identifier", "keywords",
// "annote", one text per BibTeX field, and the references that cite it.
class TESSALINE_EXPORT Bibliography : public keelstone::FBObject
{
    CORE_OBJECT(Bibliography)
public:
    Bibliography();
    ~Bibliography() override;
};

} // namespace tessaline
