#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/values/Geometry.h>

namespace ui {

class Canvas;

// The drawing context: a canvas and whether its coordinates are flipped (origin top left,
// y downward) or not (origin bottom left, y upward). One context is current at a time;
// colours, paths, glyphs, images and strings draw into it. The window layer makes a view's
// context current while the view draws, so that cells drawn inside draw there too; tests
// and programs without windows make their own current with Scope. The context neither owns
// its canvas nor outlives it.
class UI_EXPORT GraphicsContext
{
public:
    explicit GraphicsContext(Canvas &canvas) : _canvas(&canvas) {}
    GraphicsContext(const GraphicsContext &) = delete;
    GraphicsContext &operator=(const GraphicsContext &) = delete;

    // nullptr when no context is current.
    [[nodiscard]] static GraphicsContext *currentContext();
    static void setCurrentContext(GraphicsContext *context);
    // Save and restore the graphics state of the current context (nothing without one).
    static void saveGraphicsState();
    static void restoreGraphicsState();

    [[nodiscard]] Canvas &canvas() const { return *_canvas; }
    [[nodiscard]] bool isFlipped() const;

    // Makes a context current while it lives; the one before comes back afterwards.
    class UI_EXPORT Scope
    {
    public:
        explicit Scope(GraphicsContext &context);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        GraphicsContext *_previous; // not owned
    };

private:
    Canvas *_canvas; // not owned: whoever made the context keeps the canvas
};

// Fill the rectangle, or a frame inside its edges (1.0 wide unless given), with the fill
// colour of the current context.
UI_EXPORT void RectFill(const core::Rect &rect);
UI_EXPORT void FrameRect(const core::Rect &rect);
UI_EXPORT void FrameRectWithWidth(const core::Rect &rect, double width);

} // namespace ui
