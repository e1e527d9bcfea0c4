#pragma once

#include "Cell.h"

namespace ui {

// The cell of a browser row: a text, and whether the row is a leaf (a branch opens the
// next column and shows an arrow).
class UI_EXPORT BrowserCell : public Cell
{
    CORE_OBJECT(BrowserCell)
public:
    BrowserCell();
    BrowserCell(const BrowserCell &other) = default;
    ~BrowserCell() override;

    [[nodiscard]] bool isLeaf() const { return _leaf; }
    void setLeaf(bool flag);
    // Whether the browser's delegate filled the cell.
    [[nodiscard]] bool isLoaded() const { return _loaded; }
    void setLoaded(bool flag) { _loaded = flag; }

    [[nodiscard]] core::Size cellSize() const override;
    void drawInteriorWithFrameInView(const core::Rect &frame, View *view) override;
    core::Id copy() const override;

private:
    bool _leaf = false;
    bool _loaded = false;
};

} // namespace ui
