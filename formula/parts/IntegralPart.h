#pragma once

#include <formula/TessalineExport.h>

#include "SchemePart.h"

namespace tessaline {

class TextPart;

// An integral sign with the integrand (slot 0), the differential "d" and the bound variable
// (slot 1), and with limits the lower (slot 2) and upper limit (slot 3), one level down. It
// has two or four slots: upgrade adds the limits, downgrade takes them and their content
// away. Reading keeps each qualifier in its own slot and fills the slots below the highest
// with empty rows, so a limit read alone stays the limit it was.
//
// The sign is built from the "Symbol" pieces (upper, lower, extensions between them) at
// 0.5 fs; its height is at least 3 fs and twice the largest extent of the integrand, the "d"
// and the bound variable about the reference line, and it spans that height only: the
// limits stand 0.5 fs above and below it, centred on x = fs (a limit wider than 2 fs moves
// the part right, so that nothing lies left of its box). Without the "Symbol" face the
// pieces are empty and the sign is not drawn.
class TESSALINE_EXPORT IntegralPart : public SchemePart
{
    CORE_OBJECT(IntegralPart)
public:
    IntegralPart() : IntegralPart(nullptr, nullptr) {}
    IntegralPart(const core::Ref<core::Array> &plain, const core::Ref<core::Dictionary> &qualified);
    ~IntegralPart() override;

    [[nodiscard]] static const SchemeClass &classDescription();
    const SchemeClass &schemeClass() const override { return classDescription(); }
    QStringList qualifiers() const override;

    [[nodiscard]] Part &integrand() const { return slot(0); }
    [[nodiscard]] Part &bvar() const { return slot(1); }
    // Nil without limits.
    [[nodiscard]] Part *lowlimit() const;
    [[nodiscard]] Part *uplimit() const;
    [[nodiscard]] bool hasLimits() const { return numberOfParts() > 2; }
    [[nodiscard]] TextPart &diffPart() const { return *_diffPart; }
    [[nodiscard]] float diffOrigin() const { return _diffOrigin; }

    void upgrade() override;
    void downgrade() override;

    void setLevel(int16_t level) override;
    void setFontSize(float fontSize) override;
    void setTextFormula(bool flag) override;
    FloatSize size() override;
    float middleline() override { return _middleline; }
    float ascender() override { return _ascender; }
    bool hasAscender() override { return _hasAscender; }
    void drawWithFrameInView(const FloatRect &frame) override;
    QString latexRepresentation() override;

private:
    // The sign's pieces between the sign's top and bottom (from the part's top edge) at x.
    void placeSign(float height, float signTop, float signBottom, float x);

    core::Ref<TextPart> _diffPart;
    float _diffOrigin = 0;
    float _middleline = 0;
    float _ascender = 0;
    bool _hasAscender = false;
};

} // namespace tessaline
