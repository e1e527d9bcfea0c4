/*
 * Opens and closes a pane at a window's left or right side by moving its content view's widget in
 * and out of that window. The state field decides where the widget belongs: open, close and
 * setContentView set it first, then call attachContent, which acts on it. Opening and closing need
 * a parent window and do nothing without one. Both read the window's frame before the change and
 * set the same frame again afterwards, so the window is laid out anew around an unchanged frame.
 */
#include "Drawer.h"

#include "Drawer_p.h"
#include "View.h"
#include "View_p.h"
#include "Window.h"
#include "Window_p.h"

#include <platform/core/runtime/Class.h>

namespace ui {

CORE_DEFINE_CLASS(Drawer, Responder, "Drawer")
{
    c.alias(QStringLiteral("NSDrawer"));
    c.method("open", [](Drawer &dr) { dr.open(); });
    c.method("open:", [](Drawer &dr, const core::Id &) { dr.open(); });
    c.method("close", [](Drawer &dr) { dr.close(); });
    c.method("close:", [](Drawer &dr, const core::Id &) { dr.close(); });
    c.method("toggle:", &Drawer::toggle);
    c.method("state", &Drawer::state);
}

void Drawer::Impl::attachContent()
{
    View *view = contentView.get();
    if (!view || !view->widget())
        return;
    // The view's window and drawer pointers are kept in step with the widget's parent here, since
    // a content view has no superview to take them from.
    View::Impl &v = view->impl();
    QWidget *host = parentWindow ? parentWindow->widget() : nullptr;
    if (state == DrawerOpenState && host) {
        v.window = parentWindow;
        v.drawer = self;
        view->widget()->setParent(host);
        // Qt hides a widget when its parent changes, so it has to be shown again, unless the view
        // itself is hidden.
        if (!view->isHidden())
            view->widget()->show();
    } else {
        // Runs while the view still points to the window, before that pointer is cleared below.
        if (parentWindow)
            v.leavingWindow(parentWindow);
        v.window = nullptr;
        v.drawer = self;
        view->widget()->hide();
        view->widget()->setParent(nullptr);
    }
}

Drawer::Drawer() : d(std::make_unique<Impl>())
{
    d->self = this;
}

Drawer::Drawer(core::Size contentSize, int preferredEdge) : Drawer()
{
    d->contentSize = contentSize;
    d->preferredEdge = d->edge = preferredEdge;
}

Drawer::~Drawer()
{
    // Others may still hold the content view, so its plain pointers back must not outlive the
    // drawer.
    if (d->contentView) {
        d->contentView->impl().drawer = nullptr;
        d->contentView->impl().window = nullptr;
    }
}

core::Ref<Drawer> Drawer::initWithContentSizePreferredEdge(core::Size contentSize,
                                                           int preferredEdge)
{
    return core::make<Drawer>(contentSize, preferredEdge);
}

View *Drawer::contentView() const
{
    return d->contentView.get();
}

void Drawer::setContentView(const core::Ref<View> &view)
{
    const int wasState = d->state;
    if (d->contentView) {
        // Posing as closed makes attachContent take the old view out; the real state comes back
        // below, so an open drawer shows the new view at once.
        d->state = DrawerClosedState;
        d->attachContent();
        d->contentView->impl().drawer = nullptr;
    }
    d->contentView = view;
    if (view) {
        view->removeFromSuperviewWithoutNeedingDisplay();
        view->impl().drawer = this;
        // A view with an empty side, such as 0 by 200, leaves the drawer's size as it was.
        if (view->frame().size.width > 0 && view->frame().size.height > 0)
            d->contentSize = view->frame().size;
    }
    d->state = wasState;
    d->attachContent();
    if (d->parentWindow && d->parentWindow->widget())
        d->parentWindow->impl().widget->layoutContents();
}

Window *Drawer::parentWindow() const
{
    return d->parentWindow;
}

void Drawer::setParentWindow(Window *window)
{
    if (window == d->parentWindow)
        return;
    // The window's reference may be the last one, so this one keeps the drawer alive between
    // removeDrawer and addDrawer.
    core::Ref<Drawer> keep(this);
    if (d->parentWindow) {
        // Must come before parentWindow changes, because close needs the old window to restore its
        // frame.
        close();
        d->parentWindow->removeDrawer(this);
    }
    d->parentWindow = window;
    if (window)
        window->addDrawer(keep);
}

core::Size Drawer::contentSize() const
{
    return d->contentSize;
}

void Drawer::setContentSize(core::Size size)
{
    if (d->state == DrawerOpenState) {
        close();
        d->contentSize = size;
        open();
    } else {
        d->contentSize = size;
    }
}

int Drawer::preferredEdge() const
{
    return d->preferredEdge;
}

void Drawer::setPreferredEdge(int edge)
{
    d->preferredEdge = edge;
    if (d->state == DrawerClosedState)
        d->edge = edge;
}

int Drawer::edge() const
{
    return d->edge;
}

void Drawer::open()
{
    openOnEdge(d->preferredEdge);
}

void Drawer::openOnEdge(int edge)
{
    if (d->state == DrawerOpenState || !d->parentWindow)
        return;
    Window *window = d->parentWindow;
    // The window's own frame stays where it is: the drawer adds its width outside.
    const core::Rect frame = window->frame();
    // Only the X edges are stored: MinYEdge (1) or MaxYEdge (3) becomes MaxXEdge (2).
    d->edge = edge == MinXEdge ? MinXEdge : MaxXEdge;
    d->state = DrawerOpenState;
    d->attachContent();
    window->setFrameDisplay(frame, true);
}

void Drawer::close()
{
    if (d->state == DrawerClosedState || !d->parentWindow)
        return;
    Window *window = d->parentWindow;
    const core::Rect frame = window->frame();
    d->state = DrawerClosedState;
    d->attachContent();
    d->edge = d->preferredEdge;
    window->setFrameDisplay(frame, true);
}

void Drawer::toggle(const core::Id &)
{
    if (d->state == DrawerClosedState)
        open();
    else
        close();
}

int Drawer::state() const
{
    return d->state;
}

Responder *Drawer::nextResponder() const
{
    // Without a parent window this is null and the chain ends at the drawer.
    return d->parentWindow;
}

} // namespace ui
