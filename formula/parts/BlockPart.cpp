/*
 * Keeps a grid of rows and columns whose cells are child rows, stored row by row from the top
 * left. size() lays the grid out when its size is no longer valid. Columns are as wide as their
 * widest cell; the rows are placed by sublines, the distances from one row's middle line to the
 * next. These come from useVectorSublines, or from the block's own suggestion when none fit.
 */
#include "BlockPart.h"

#include "PartFactory.h"
#include "SchemeClass_p.h"

#include <platform/core/runtime/Exception.h>

#include <algorithm>

namespace tessaline {

CORE_DEFINE_CLASS(BlockPart, SchemePart, "BlockPart")
{
    registerSchemeClass(c);
}

BlockPart::BlockPart(int rows, int columns)
    : _numberOfRows(std::max(0, rows)), _numberOfColumns(std::max(0, columns))
{
    // Callers keep to the largest matrix; the cells are counted without overflow.
    CORE_ASSERT(PartFactory::allowsRowsColumns(_numberOfRows, _numberOfColumns));
    const qint64 cells = qint64(_numberOfRows) * _numberOfColumns;
    for (qint64 i = 0; i < cells; ++i)
        insertPartAtIndex(newRow(), qsizetype(i));
    setLevel(level());
}

// Checks the shape first: a null, empty or uneven matrix answers false with the present cells
// untouched. The old parts are removed only after that.
bool BlockPart::fillWithMatrixRows(const core::Ref<core::Array> &rows)
{
    if (!rows || rows->isEmpty())
        return false;
    const auto first = core::cast<core::Array>(rows->objectAtIndex(0));
    if (!first || first->isEmpty())
        return false;
    for (const core::Id &row : *rows) {
        const auto cells = core::cast<core::Array>(row);
        if (!cells || cells->count() != first->count())
            return false;
    }
    removeAllParts();
    _numberOfRows = int32_t(rows->count());
    _numberOfColumns = int32_t(first->count());
    qsizetype index = 0;
    for (const core::Id &row : *rows) {
        for (const core::Id &parts : *core::cast<core::Array>(row)) {
            core::Ref<ParentPart> cellRow = newRow();
            cellRow->setParts(core::cast<core::Array>(parts));
            insertPartAtIndex(cellRow, index++);
        }
    }
    setLevel(level());
    return true;
}

// Entry r is the step down to the middle line of row r, the last entry the step to the bottom
// edge. At font size 10 the gap is 5; two rows 10 high with middle lines at 4 give 4, then 6 + 5 +
// 4 = 15, then 6.
VectorSublines BlockPart::suggestedVectorSublines()
{
    if (_numberOfRows == 0 || _numberOfColumns == 0)
        return {{_numberOfRows, std::vector<float>(size_t(_numberOfRows) + 1, 0.0f)}};
    const float g = 0.5f * defaultFontSize();
    std::vector<float> lines;
    lines.reserve(size_t(_numberOfRows) + 1);
    float previous = 0, y = 0;
    for (int r = 0; r < _numberOfRows; ++r) {
        float above = 0, below = 0;
        for (int c = 0; c < _numberOfColumns; ++c) {
            Part &part = cell(r, c);
            const float h = part.size().height;
            const float m = part.middleline();
            above = std::max(above, m);
            below = std::max(below, h - m);
        }
        y += above;
        lines.push_back(y - previous);
        previous = y;
        y += below + g;
    }
    y -= g;
    lines.push_back(y - previous);
    return {{_numberOfRows, std::move(lines)}};
}

// Lines missing for this row count or of the wrong length are dropped, and the next layout
// suggests its own.
void BlockPart::useVectorSublines(const VectorSublines &sublines)
{
    const auto found = sublines.find(_numberOfRows);
    if (found != sublines.end() && found->second.size() == size_t(_numberOfRows) + 1)
        _sublines = found->second;
    else
        _sublines.reset();
    invalidateSize();
}

FloatSize BlockPart::size()
{
    if (!isSizeValid()) {
        // layout() may invalidate the size through useVectorSublines, so the size is validated
        // after it.
        layout();
        validateSize();
    }
    return Part::size();
}

void BlockPart::layout()
{
    clearDrawing();
    const float gc = 0.8f * defaultFontSize();
    std::vector<float> widths(size_t(_numberOfColumns), 0.0f);
    std::vector<float> lefts(size_t(_numberOfColumns), 0.0f);
    float x = 0;
    for (int c = 0; c < _numberOfColumns; ++c) {
        for (int r = 0; r < _numberOfRows; ++r)
            widths[size_t(c)] = std::max(widths[size_t(c)], cell(r, c).size().width);
        lefts[size_t(c)] = x;
        x += widths[size_t(c)] + gc;
    }
    if (!_sublines)
        useVectorSublines(suggestedVectorSublines());
    const std::vector<float> lines = _sublines.value_or(std::vector<float>());
    std::vector<FloatRect> rects;
    rects.reserve(size_t(_numberOfRows) * size_t(_numberOfColumns));
    float y = 0;
    for (int r = 0; r < _numberOfRows && size_t(r) < lines.size(); ++r) {
        y += lines[size_t(r)];
        for (int c = 0; c < _numberOfColumns; ++c) {
            Part &part = cell(r, c);
            const FloatSize s = part.size();
            rects.push_back({lefts[size_t(c)] + (widths[size_t(c)] - s.width) * 0.5f,
                             y - part.middleline(), s.width, s.height});
        }
    }
    setRects(rects);
    // Taken from the last column, as x already includes a gap behind it.
    const float width = _numberOfColumns > 0 ? lefts.back() + widths.back() : 0.0f;
    const float bottom = size_t(_numberOfRows) < lines.size() ? lines[size_t(_numberOfRows)] : 0.0f;
    setSize({width, std::max(0.0f, y + bottom)});
}

} // namespace tessaline
