#pragma once

#include <platform/ui/UIExport.h>

#include "Font.h"

#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

class QGlyphRun;
class QImage;

namespace core {
class AttributedString;
}

namespace ui {

class BezierPath;
class Color;

// How a drawn image meets what is under it; the platform's numbers.
enum class CompositingOperation
{
    Clear = 0,
    Copy = 1,
    SourceOver = 2
};

// Where drawing goes: a painter (PainterCanvas) or a list of operations (RecordingCanvas).
// Every coordinate is in points of the canvas's own space: flipped (origin top left, y
// downward) or not (origin bottom left, y upward). Glyphs, strings and images come out
// upright in both. The graphics state (transformation, fill and stroke colour) is saved
// and restored in pairs; fill and stroke colours start black.
class UI_EXPORT Canvas
{
public:
    virtual ~Canvas();
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    [[nodiscard]] bool isFlipped() const { return _flipped; }

    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(double dx, double dy) = 0;
    virtual void scale(double sx, double sy) = 0;
    virtual void setFillColor(const Color &color) = 0;
    virtual void setStrokeColor(const Color &color) = 0;
    // Fills the rectangle with the fill colour.
    virtual void fillRect(const core::Rect &rect) = 0;
    // Fills a frame of the width inside the rectangle's edges with the fill colour.
    virtual void frameRect(const core::Rect &rect, double width) = 0;
    // With the path's line width and dashes, in the stroke colour.
    virtual void strokePath(const BezierPath &path) = 0;
    // In the fill colour.
    virtual void fillPath(const BezierPath &path) = 0;
    // The glyph with its origin (its point on the baseline) at the point, upright, at the
    // font's size, in the fill colour. A glyph unknown to the font draws nothing.
    virtual void showGlyph(const core::Ref<Font> &font, Glyph glyph, core::Point origin) = 0;
    // Glyphs that Qt's text layout shaped (a right-to-left or joining script), each at its
    // position (y downward) from the point, upright, in the fill colour.
    virtual void drawGlyphRun(const QGlyphRun &run, core::Point origin) = 0;
    // The text in the fonts and colours of its attributes, one line per paragraph. The
    // point is the text's top-left corner in a flipped canvas and its bottom-left corner
    // in an unflipped one.
    virtual void drawString(const core::Ref<core::AttributedString> &string, core::Point point) = 0;
    // From the rectangle's top-left corner, lines wrapped to its width and cut at its edges.
    virtual void drawStringInRect(const core::Ref<core::AttributedString> &string,
                                  const core::Rect &rect) = 0;
    // The source rectangle of the image (in its pixels, y downward from the top row) into
    // the destination rectangle, upright, with its alpha multiplied by the fraction.
    virtual void drawImage(const QImage &image, const core::Rect &destination,
                           const core::Rect &source, CompositingOperation operation,
                           double fraction) = 0;

protected:
    explicit Canvas(bool flipped) : _flipped(flipped) {}

private:
    bool _flipped;
};

} // namespace ui
