#pragma once

#include <formula/TessalineExport.h>

#include "BlockPart.h"
#include "Fencer.h"

namespace tessaline {

// A matrix: a block in round fences. Writes "<matrix>" and per row "<matrixrow>" with its
// cells' MathML; an empty cell writes "<ci></ci>", which reads back as an empty cell, so a
// matrix keeps its shape however many cells are filled.
class TESSALINE_EXPORT MatrixPart : public BlockPart
{
    CORE_OBJECT(MatrixPart)
public:
    MatrixPart() = default;
    MatrixPart(int rows, int columns) : BlockPart(rows, columns) {}
    ~MatrixPart() override;

    [[nodiscard]] static core::Ref<MatrixPart>
    matrixWithMatrixRows(const core::Ref<core::Array> &rows)
    {
        return withMatrixRows<MatrixPart>(rows);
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
