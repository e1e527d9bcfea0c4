#pragma once

#include <formula/TessalineExport.h>

#include "SchemePart.h"

#include <optional>
#include <vector>

namespace tessaline {

// Cells in a grid, row after row (cell (r, c) is child r x columns + c): columns 0.8 fs
// apart, each cell centred in its column's widest width; rows 0.5 fs apart on the lines of
// the subline list, as a stack's. Centred on its middle (no ascender). A block without rows
// is 0 high.
class TESSALINE_EXPORT BlockPart : public SchemePart
{
    CORE_OBJECT(BlockPart)
public:
    BlockPart() : BlockPart(0, 0) {}
    // initWithNumberOfRows:numberOfColumns: empty cells, within PartFactory's largest matrix
    // (a larger one is a programmer error).
    BlockPart(int rows, int columns);

    // initWithMatrixRows: rows of cells, each cell an array of parts; nil when there is no
    // row, the first row has no cell, or a row has another number of cells than the first.
    template <class T> static core::Ref<T> withMatrixRows(const core::Ref<core::Array> &rows)
    {
        auto block = core::make<T>();
        return block->fillWithMatrixRows(rows) ? block : core::Ref<T>();
    }

    [[nodiscard]] int numberOfRows() const { return _numberOfRows; }
    [[nodiscard]] int numberOfColumns() const { return _numberOfColumns; }
    [[nodiscard]] Part &cell(int row, int column) const
    {
        return slot(qsizetype(row) * _numberOfColumns + column);
    }
    [[nodiscard]] const std::optional<std::vector<float>> &sublines() const { return _sublines; }

    FloatSize size() override;
    float middleline() override { return 0.5f * size().height; }
    bool hasAscender() override { return false; }
    VectorSublines suggestedVectorSublines() override;
    void useVectorSublines(const VectorSublines &sublines) override;

protected:
    bool fillWithMatrixRows(const core::Ref<core::Array> &rows);
    virtual void layout();

private:
    int32_t _numberOfRows = 0;
    int32_t _numberOfColumns = 0;
    std::optional<std::vector<float>> _sublines;
};

} // namespace tessaline
