#pragma once

#include <formula/TessalineExport.h>

#include <formula/parts/FloatGeometry.h>

#include <platform/ui/text/TextAttachmentCell.h>

namespace ui {
class Font;
}

namespace tessaline {

// The cell of a formula carrier: sized by the formula, standing below the baseline by the
// formula's depth, and widened inside equation arrays so that the comparison signs of the
// array line up (the formula is then moved right by the margin inside the wider cell). The
// fields are floats, as the formula computes them.
class TESSALINE_EXPORT FormulaCell : public ui::TextAttachmentCell
{
    CORE_OBJECT(FormulaCell)
public:
    FormulaCell();
    ~FormulaCell() override;

    void setCellSize(FloatSize size) { _cellSize = size; }
    // With a widened cell in force: the widened width at the natural height.
    [[nodiscard]] core::Size cellSize() const override;
    // The depth below the baseline.
    void setBaselineOffset(float offset) { _baselineOffset = offset; }
    [[nodiscard]] float baselineOffset() const { return _baselineOffset; }
    [[nodiscard]] float offset() const { return -_baselineOffset; }
    // (0, offset): the bottom edge lies the depth below the baseline.
    [[nodiscard]] core::Point cellBaselineOffset() const override;
    // A width beyond the natural one widens the cell; any other takes the widening out of
    // force (width and margin stay as they were).
    void setBorderWidthMargin(float width, float margin);
    [[nodiscard]] bool isBorderValid() const { return _borderValid; }
    // Kept for the text system; it changes neither size nor drawing.
    void setFont(const core::Ref<ui::Font> &font);

    // Half a point into the pixel grid, restored afterwards, and the formula in the frame
    // (moved by the margin in a widened cell).
    void drawWithFrame(const core::Rect &frame, ui::View *view) override;
    void drawInteriorWithFrame(const core::Rect &frame, ui::View *view) override;

private:
    [[nodiscard]] core::Rect formulaFrame(const core::Rect &frame) const;

    FloatSize _cellSize{70.0f, 30.0f};
    bool _borderValid = false;
    float _borderWidth = 0.0f;
    float _margin = 0.0f;
    float _baselineOffset = 0.0f;
    core::Ref<ui::Font> _font;
};

} // namespace tessaline
