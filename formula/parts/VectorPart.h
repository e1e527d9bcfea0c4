#pragma once

#include <formula/TessalineExport.h>

#include "Fencer.h"
#include "StackPart.h"

namespace tessaline {

// A column vector: a stack in round fences. Writes "<vector>" with each row's MathML and
// "</vector>"; an empty row writes nothing (and so reads back as one row fewer).
class TESSALINE_EXPORT VectorPart : public StackPart
{
    CORE_OBJECT(VectorPart)
public:
    VectorPart() : VectorPart(0) {}
    explicit VectorPart(int rows) : StackPart(rows) {}
    VectorPart(const core::Ref<core::Array> &plain, const core::Ref<core::Dictionary> &qualified)
        : StackPart(plain, qualified)
    {
    }
    ~VectorPart() override;

    [[nodiscard]] static const SchemeClass &classDescription()
    {
        return StackPart::classDescription();
    }
    // Made at first use, style 1.
    [[nodiscard]] Fencer &fencer();
    QString mathml() override;

protected:
    void layout() override;

private:
    core::Ref<Fencer> _fencer;
};

} // namespace tessaline
