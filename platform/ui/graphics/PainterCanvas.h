#pragma once

#include <platform/ui/UIExport.h>

#include "Canvas.h"

#include <QColor>

#include <functional>

#include <vector>

class QPainter;

namespace ui {

// A canvas that draws with a QPainter: a view's painter while it draws, or one over a
// QImage. The painter's transformation must already map the canvas's space: for a
// flipped canvas that is the painter's own (origin top left, y downward); an unflipped
// canvas needs it turned first (makeUnflipped). The painter is not owned and must
// outlive the canvas; its render hints (antialiasing) are left as they are.
class UI_EXPORT PainterCanvas : public Canvas
{
public:
    explicit PainterCanvas(QPainter &painter, bool flipped = true);
    ~PainterCanvas() override;

    // Turns the painter of a device of the height so that the origin is at the bottom
    // left and y grows upward.
    static void makeUnflipped(QPainter &painter, double height);

    [[nodiscard]] QPainter &painter() const { return *_painter; }

    void save() override;
    void restore() override;
    void translate(double dx, double dy) override;
    void scale(double sx, double sy) override;
    void setFillColor(const Color &color) override;
    void setStrokeColor(const Color &color) override;
    void fillRect(const core::Rect &rect) override;
    void frameRect(const core::Rect &rect, double width) override;
    void strokePath(const BezierPath &path) override;
    void fillPath(const BezierPath &path) override;
    void showGlyph(const core::Ref<Font> &font, Glyph glyph, core::Point origin) override;
    void drawGlyphRun(const QGlyphRun &run, core::Point origin) override;
    void drawString(const core::Ref<core::AttributedString> &string, core::Point point) override;
    void drawStringInRect(const core::Ref<core::AttributedString> &string,
                          const core::Rect &rect) override;
    void drawImage(const QImage &image, const core::Rect &destination, const core::Rect &source,
                   CompositingOperation operation, double fraction) override;

private:
    // Runs the drawing with the origin at the point, y downward, in the fill colour.
    void upright(core::Point origin, const std::function<void()> &draw);

    struct State
    {
        QColor fill = Qt::black;
        QColor stroke = Qt::black;
    };

    QPainter *_painter; // not owned
    State _state;
    std::vector<State> _saved;
};

} // namespace ui
