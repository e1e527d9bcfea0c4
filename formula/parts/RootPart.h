#pragma once

#include <formula/TessalineExport.h>

#include "SchemePart.h"

namespace tessaline {

// A radical sign over the argument (slot 0), with a degree (slot 1, one level down) when it
// has two slots: upgrade adds the degree, downgrade takes it and its content away. The sign
// is one stroked path; the part lines up as its argument does.
class TESSALINE_EXPORT RootPart : public SchemePart
{
    CORE_OBJECT(RootPart)
public:
    RootPart() : RootPart(nullptr, nullptr) {}
    RootPart(const core::Ref<core::Array> &plain, const core::Ref<core::Dictionary> &qualified);

    [[nodiscard]] static const SchemeClass &classDescription();
    const SchemeClass &schemeClass() const override { return classDescription(); }
    QStringList qualifiers() const override;

    [[nodiscard]] Part &argument() const { return slot(0); }
    // Nil without a degree.
    [[nodiscard]] Part *degree() const;
    [[nodiscard]] bool hasDegree() const { return numberOfParts() > 1; }

    void upgrade() override;
    void downgrade() override;

    void setLevel(int16_t level) override;
    FloatSize size() override;
    float middleline() override { return _middleline; }
    float ascender() override { return _ascender; }
    bool hasAscender() override { return _hasAscender; }
    QString latexRepresentation() override;

private:
    float _middleline = 0;
    float _ascender = 0;
    bool _hasAscender = false;
};

} // namespace tessaline
