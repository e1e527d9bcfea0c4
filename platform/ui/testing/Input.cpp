/*
 * Turns test gestures into the events a window system would send. The mouse functions map a point
 * of the view to a pixel of the top-level widget, take a time from a synthetic clock and enter Qt
 * through its mouse entry point; keys use the key entry point without that clock, and wheel events
 * are sent straight to the window handle. The clock and the set of held buttons are shared by the
 * whole process, so a drag has to run from mouseDown through mouseDragged to mouseUp. The last
 * functions grab widgets as images and write them as PNG files.
 */
#include "Input.h"

#include "Harness.h"

#include <platform/ui/app/Event.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QStyleHints>
#include <QWidget>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

// The window system's entry points that Qt's own test library uses.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow *window, const QPointF &local, const QPointF &global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow *w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString &text, bool autorep, ushort count);
QT_END_NAMESPACE

namespace ui::testing {

namespace {

// Synthetic time: steps within a gesture are 1 ms apart; separate gestures lie further
// apart than a double click, so they never merge into one.
int &clock()
{
    static int now = 1000;
    return now;
}

// With a double-click interval of 400 ms and the clock at 1000, the next gesture starts at 1500,
// too late to pair with the one before.
int nextGesture()
{
    clock() += QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100;
    return clock();
}

int nextStep()
{
    return ++clock();
}

// Command takes Qt's Control modifier, so the platform's Control has to go to Meta. Masks combine,
// and other bits are ignored.
Qt::KeyboardModifiers qtModifiers(unsigned flags)
{
    Qt::KeyboardModifiers m;
    if (flags & ui::ShiftKeyMask)
        m |= Qt::ShiftModifier;
    if (flags & ui::CommandKeyMask)
        m |= Qt::ControlModifier;
    if (flags & ui::ControlKeyMask)
        m |= Qt::MetaModifier;
    if (flags & ui::AlternateKeyMask)
        m |= Qt::AltModifier;
    return m;
}

// A null widget gives null without a report, and callers then send nothing. An invisible window is
// reported, but its handle is still returned.
QWindow *handleOf(QWidget *topLevel)
{
    if (!topLevel)
        return nullptr;
    if (!topLevel->isVisible())
        reportFailure(QStringLiteral("Input to a window that is not visible"));
    topLevel->winId(); // makes the window handle
    return topLevel->windowHandle();
}

// The point of the view in its window widget's pixels.
QPointF windowPixel(ui::View *view, core::Point point, QWidget **top)
{
    ui::Window *window = view->window();
    *top = window ? window->widget() : nullptr;
    // The view's root: the window's content view, or the content of one of its drawers.
    ui::View *root = view;
    while (root->superview())
        root = root->superview();
    QWidget *content = window ? root->widget() : nullptr;
    if (!*top || !content) {
        reportFailure(QStringLiteral("Input to a view outside a window"));
        return {};
    }
    // Base coordinates count y upward from the bottom, Qt's pixels downward from the top: in a
    // content 200 high, a y of 30 becomes 170. mapTo then adds the content's offset inside the
    // top-level widget.
    const core::Point base = view->convertPointToView(point, nullptr);
    return content->mapTo(*top, QPointF(base.x, content->height() - base.y));
}

// The state holds the buttons that are down after the event: a press includes its own button, a
// release no longer does.
void mouse(QWidget *top, QPointF at, Qt::MouseButtons state, Qt::MouseButton button,
           QEvent::Type type, unsigned flags, int time)
{
    QWindow *handle = handleOf(top);
    if (!handle)
        return;
    qt_handleMouseEvent(handle, at, handle->mapToGlobal(at), state, button, type,
                        qtModifiers(flags), time);
}

// Changed by mouseDown and mouseUp alone, and read by drags and wheel events, so that a scroll
// during a drag reports the held button.
Qt::MouseButtons &pressed()
{
    static Qt::MouseButtons buttons;
    return buttons;
}

} // namespace

void mouseDown(ui::View *view, core::Point point, unsigned modifierFlags)
{
    QWidget *top = nullptr;
    const QPointF at = windowPixel(view, point, &top);
    pressed() |= Qt::LeftButton;
    mouse(top, at, pressed(), Qt::LeftButton, QEvent::MouseButtonPress, modifierFlags,
          nextGesture());
}

void mouseDragged(ui::View *view, core::Point point, unsigned modifierFlags)
{
    QWidget *top = nullptr;
    const QPointF at = windowPixel(view, point, &top);
    // A move changes no button, hence NoButton; without an earlier mouseDown the state is empty
    // and this is a plain move.
    mouse(top, at, pressed(), Qt::NoButton, QEvent::MouseMove, modifierFlags, nextStep());
}

void mouseUp(ui::View *view, core::Point point, unsigned modifierFlags)
{
    QWidget *top = nullptr;
    const QPointF at = windowPixel(view, point, &top);
    pressed() &= ~Qt::LeftButton;
    mouse(top, at, pressed(), Qt::LeftButton, QEvent::MouseButtonRelease, modifierFlags,
          nextStep());
}

// Only the first press starts a new gesture. For a double click starting at 1500 the presses come
// at 1500 and 1502 and the releases at 1501 and 1503, close enough for Qt to join them.
void click(ui::View *view, core::Point point, unsigned modifierFlags, int clickCount)
{
    QWidget *top = nullptr;
    const QPointF at = windowPixel(view, point, &top);
    int time = nextGesture();
    for (int i = 0; i < clickCount; ++i) {
        mouse(top, at, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, modifierFlags,
              time);
        mouse(top, at, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, modifierFlags,
              ++time);
        ++time;
    }
    // Written back so that the next gesture is counted from the end of this one.
    clock() = time;
}

void rightClick(ui::View *view, core::Point point, unsigned modifierFlags)
{
    QWidget *top = nullptr;
    const QPointF at = windowPixel(view, point, &top);
    const int time = nextGesture();
    mouse(top, at, Qt::RightButton, Qt::RightButton, QEvent::MouseButtonPress, modifierFlags, time);
    mouse(top, at, Qt::NoButton, Qt::RightButton, QEvent::MouseButtonRelease, modifierFlags,
          time + 1);
    clock() = time + 1;
}

namespace {

// Qt's window handles the wheel as the window system's would: the widget under the point
// receives it.
void wheel(ui::View *view, core::Point point, QPoint pixels, QPoint angle, unsigned flags)
{
    QWidget *top = nullptr;
    const QPointF at = windowPixel(view, point, &top);
    QWindow *handle = handleOf(top);
    if (!handle)
        return;
    // A null pixel delta marks a notched wheel, which has no scroll phase; a touchpad's scroll is
    // sent as an update.
    QWheelEvent event(at, handle->mapToGlobal(at), pixels, angle, pressed(), qtModifiers(flags),
                      pixels.isNull() ? Qt::NoScrollPhase : Qt::ScrollUpdate, false);
    event.setTimestamp(ulong(nextGesture()));
    QCoreApplication::sendEvent(handle, &event);
}

} // namespace

void scrollWheel(ui::View *view, core::Point point, double notchesY, double notchesX,
                 unsigned modifierFlags)
{
    // Qt counts 120 units of angle for one notch, so 1.5 notches give 180 and -1 gives -120. The
    // point takes x first, the reverse of the parameters.
    wheel(view, point, {},
          QPoint(int(std::lround(notchesX * 120)), int(std::lround(notchesY * 120))),
          modifierFlags);
}

void scrollTouchpad(ui::View *view, core::Point point, double pixelsY, double pixelsX)
{
    const QPoint pixels(int(std::lround(pixelsX)), int(std::lround(pixelsY)));
    // The same distance serves as pixel and angle delta, so a widget that reads either one
    // scrolls.
    wheel(view, point, pixels, pixels, 0);
}

void clickWidget(QWidget *widget)
{
    if (!widget) {
        reportFailure(QStringLiteral("A click on no widget"));
        return;
    }
    QWidget *top = widget->window();
    // Dividing by 2.0 keeps the half pixel: a width of 75 gives 37.5.
    const QPointF at = widget->mapTo(top, QPointF(widget->width() / 2.0, widget->height() / 2.0));
    const int time = nextGesture();
    mouse(top, at, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, 0, time);
    mouse(top, at, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, 0, time + 1);
    clock() = time + 1;
}

// Modifiers travel only as state on the two events; no separate press of Shift or Ctrl is sent. A
// null window types nothing.
void typeKey(ui::Window *window, int qtKey, unsigned modifierFlags, const QString &text)
{
    QWindow *handle = handleOf(window ? window->widget() : nullptr);
    if (!handle)
        return;
    const Qt::KeyboardModifiers m = qtModifiers(modifierFlags);
    qt_handleKeyEvent(handle, QEvent::KeyPress, qtKey, m, text, false, 1);
    qt_handleKeyEvent(handle, QEvent::KeyRelease, qtKey, m, text, false, 1);
}

void typeText(ui::Window *window, const QString &text)
{
    for (QChar c : text) {
        // Qt's codes for Latin letters are those of the capitals: both "a" and "A" send 65, the
        // second with Shift, while "5" sends its own code 53. The typed text keeps the case.
        const int key = c.isLetter() && c.unicode() < 0x80 ? c.toUpper().unicode() : c.unicode();
        const unsigned flags = c.isUpper() ? ui::ShiftKeyMask : 0;
        typeKey(window, key, flags, QString(c));
    }
}

QString snapshotFolder()
{
#ifdef QUILLARY_BINARY_DIR
    return QStringLiteral(QUILLARY_BINARY_DIR "/snapshots");
#else
    return QDir::currentPath() + QStringLiteral("/snapshots");
#endif
}

namespace {

QImage grab(QWidget *widget, const QString &what)
{
    if (!widget) {
        reportFailure(QStringLiteral("A picture of nothing: %1").arg(what));
        return {};
    }
    return widget->grab().toImage();
}

QImage write(const QImage &picture, const QString &name)
{
    // A null picture was already reported by grab, so it passes through without a second failure
    // or a file.
    if (picture.isNull())
        return picture;
    QDir().mkpath(snapshotFolder());
    const QString path = snapshotFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
    // An existing file of the same name is replaced. A failed write is reported, yet the caller
    // still gets the picture.
    if (!picture.save(path, "PNG"))
        reportFailure(QStringLiteral("Cannot write the snapshot %1").arg(path));
    return picture;
}

} // namespace

QImage picture(ui::Window *window)
{
    return grab(window ? window->widget() : nullptr, QStringLiteral("a window"));
}

QImage picture(ui::View *view)
{
    return grab(view ? view->widget() : nullptr, QStringLiteral("a view"));
}

QImage snapshot(ui::Window *window, const QString &name)
{
    return write(picture(window), name);
}

QImage snapshot(ui::View *view, const QString &name)
{
    return write(picture(view), name);
}

} // namespace ui::testing
