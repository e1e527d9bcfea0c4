#pragma once

#include <formula/TessalineExport.h>

#include <QString>

namespace tessaline {

// What writes itself as stored MathML: the parts of a formula and the carriers that a row
// builds while it writes its MathML. The answer is one element of the stored dialect, or
// the empty text for something that writes nothing.
class TESSALINE_EXPORT MathMLWriting
{
public:
    virtual ~MathMLWriting();
    [[nodiscard]] virtual QString mathml() = 0;
};

} // namespace tessaline
