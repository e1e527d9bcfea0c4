#pragma once

#include <platform/core/values/Geometry.h>

#include <QImage>
#include <QString>

class QWidget;

namespace ui {
class View;
class Window;
} // namespace ui

// Real Qt input for tests: events enter through the window system interface, as the
// window system would send them, and take Qt's whole way to the widgets (mouse grabs,
// double clicks, focus, modal blocking). Points are in the view's own coordinates, in the
// platform's orientation; modifier flags are the platform's masks (Command is the Ctrl
// key). The window must be visible.
namespace ui::testing {

void mouseDown(ui::View *view, core::Point point, unsigned modifierFlags = 0);
void mouseDragged(ui::View *view, core::Point point, unsigned modifierFlags = 0);
void mouseUp(ui::View *view, core::Point point, unsigned modifierFlags = 0);
// Presses and releases clickCount times in quick succession (2: a double click).
void click(ui::View *view, core::Point point, unsigned modifierFlags = 0, int clickCount = 1);
void rightClick(ui::View *view, core::Point point, unsigned modifierFlags = 0);
// The wheel turned by notches over the point (positive: upward and to the left, as the
// finger pushes), and a touchpad's scroll by pixels there.
void scrollWheel(ui::View *view, core::Point point, double notchesY, double notchesX = 0,
                 unsigned modifierFlags = 0);
void scrollTouchpad(ui::View *view, core::Point point, double pixelsY, double pixelsX = 0);
// A click in the middle of a Qt widget (a button of an alert or a file panel).
void clickWidget(QWidget *widget);

// Presses and releases a key (a Qt::Key) in the window; the text is what the key types.
void typeKey(ui::Window *window, int qtKey, unsigned modifierFlags = 0, const QString &text = {});
void typeText(ui::Window *window, const QString &text);

// The window's picture (the menu bar and drawers included), or a view's.
QImage picture(ui::Window *window);
QImage picture(ui::View *view);
// The picture, written as <build>/snapshots/<name>.png for a reviewer to open; answers it.
QImage snapshot(ui::Window *window, const QString &name);
QImage snapshot(ui::View *view, const QString &name);
// Where snapshots go.
[[nodiscard]] QString snapshotFolder();

} // namespace ui::testing
