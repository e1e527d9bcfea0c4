#pragma once

#include <formula/TessalineExport.h>

#include "SchemePart.h"

namespace tessaline {

// A base raised to an exponent: slot 0 the base row, slot 1 the exponent row, one level
// down. The exponent's reference line (baseline, or middle line without one) stands 0.7 cap
// heights of the base above the base's; over a single subscripted identifier it moves back
// left by 0.2 fs. A base taller than that moves both down, so that the part starts at its
// top edge. A power of one text part sits on its baseline; any other is centred on its
// base's middle. Writes "<apply><power/>base exponent</apply>".
class TESSALINE_EXPORT PowerPart : public SchemePart
{
    CORE_OBJECT(PowerPart)
public:
    PowerPart() : PowerPart(nullptr, nullptr) {}
    PowerPart(const core::Ref<core::Array> &plain, const core::Ref<core::Dictionary> &qualified);

    [[nodiscard]] static const SchemeClass &classDescription();
    const SchemeClass &schemeClass() const override { return classDescription(); }

    [[nodiscard]] Part &base() const { return slot(0); }
    [[nodiscard]] Part &superscript() const { return slot(1); }

    void setLevel(int16_t level) override;
    FloatSize size() override;
    float middleline() override;
    float ascender() override;
    bool hasAscender() override;
    QString latexRepresentation() override;
};

} // namespace tessaline
