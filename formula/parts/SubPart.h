#pragma once

#include <formula/TessalineExport.h>

#include "SchemePart.h"

namespace tessaline {

class TextPart;

// An identifier with a subscript name: slot 0 the base (a text part of kind PKIDENTIFIER),
// slot 1 the subscript (PKNAME, one level down), both in presentation form. The subscript
// starts at the base's right edge, its top at half the base's height; the part sits on the
// base's baseline and counts as an identifier in a row. It writes
// "<ci><msub>base subscript</msub></ci>".
class TESSALINE_EXPORT SubPart : public SchemePart
{
    CORE_OBJECT(SubPart)
public:
    SubPart();

    [[nodiscard]] TextPart &base() const;
    [[nodiscard]] TextPart &subscript() const;

    void setLevel(int16_t level) override;
    FloatSize size() override;
    float middleline() override;
    float ascender() override;
    bool hasAscender() override { return true; }
    QString mathml() override;
    QString latexRepresentation() override;
};

} // namespace tessaline
