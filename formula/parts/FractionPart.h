#pragma once

#include <formula/TessalineExport.h>

#include "SchemePart.h"

namespace tessaline {

// Numerator over denominator, both at the part's level, each centred in the wider one, with
// a gap of 0.4 fs that holds the rule (drawn at a whole unit). No ascender: rows centre it
// on the rule. Writes "<apply><divide/>numerator denominator</apply>".
class TESSALINE_EXPORT FractionPart : public SchemePart
{
    CORE_OBJECT(FractionPart)
public:
    FractionPart() : FractionPart(nullptr, nullptr) {}
    FractionPart(const core::Ref<core::Array> &plain, const core::Ref<core::Dictionary> &qualified);

    [[nodiscard]] static const SchemeClass &classDescription();
    const SchemeClass &schemeClass() const override { return classDescription(); }

    [[nodiscard]] Part &enumerator() const { return slot(0); }
    [[nodiscard]] Part &denominator() const { return slot(1); }

    void setLevel(int16_t level) override;
    FloatSize size() override;
    float middleline() override;
    QString latexRepresentation() override;
};

} // namespace tessaline
