#pragma once

#include <formula/TessalineExport.h>

#include <persistence/objects/FBObject.h>

namespace tessaline {

// A link of a body text (entity "Link", the root of "Reference" and "Footnote"): "string", the note
// the user had marked, and "sortIndex"; the body whose text holds it is "backTo_Body_links".
class TESSALINE_EXPORT Link : public keelstone::FBObject
{
    CORE_OBJECT(Link)
public:
    Link();
    ~Link() override;
};

} // namespace tessaline
