/*
 * Keeps one process-wide pointer to the current drawing context and forwards state saving and
 * rectangle drawing to that context's canvas. The free drawing functions do nothing while the
 * pointer is null.
 */
#include "GraphicsContext.h"

#include "Canvas.h"

namespace ui {

namespace {
GraphicsContext *&current()
{
    static GraphicsContext *context = nullptr;
    return context;
}
} // namespace

GraphicsContext *GraphicsContext::currentContext()
{
    return current();
}

void GraphicsContext::setCurrentContext(GraphicsContext *context)
{
    current() = context;
}

void GraphicsContext::saveGraphicsState()
{
    if (GraphicsContext *context = current())
        context->_canvas->save();
}

void GraphicsContext::restoreGraphicsState()
{
    if (GraphicsContext *context = current())
        context->_canvas->restore();
}

bool GraphicsContext::isFlipped() const
{
    return _canvas->isFlipped();
}

// The old pointer is read in the initializer, before the body replaces it. Nested scopes must end
// in reverse order of creation, or a stale context becomes current again.
GraphicsContext::Scope::Scope(GraphicsContext &context) : _previous(current())
{
    current() = &context;
}

GraphicsContext::Scope::~Scope()
{
    current() = _previous;
}

void RectFill(const core::Rect &rect)
{
    if (GraphicsContext *context = GraphicsContext::currentContext())
        context->canvas().fillRect(rect);
}

void FrameRect(const core::Rect &rect)
{
    FrameRectWithWidth(rect, 1.0);
}

void FrameRectWithWidth(const core::Rect &rect, double width)
{
    if (GraphicsContext *context = GraphicsContext::currentContext())
        context->canvas().frameRect(rect, width);
}

} // namespace ui
