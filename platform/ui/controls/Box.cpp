/*
 * Draws a titled border around one content view, using a QFrame as the box's widget and a QLabel
 * inside it for the title. The setters for content, title, position, border and margins store
 * their value and then call tile(), the one place that computes geometry. A resize comes to the
 * same place through resizeSubviewsWithOldSize().
 */
#include "Box.h"

#include <platform/ui/graphics/Font.h>

#include "ControlWidgets_p.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

#include <QFrame>
#include <QLabel>
#include <QPointer>

namespace ui {

CORE_DEFINE_CLASS(Box, View, "Box")
{
    c.alias(QStringLiteral("NSBox"));
    c.method("contentView", [](Box &b) { return core::Id(b.contentView()); });
    c.method("setContentView:",
             [](Box &b, const core::Id &v) { b.setContentView(core::cast<View>(v)); });
    c.method("setTitle:", [](Box &b, const core::Id &t) { b.setTitle(core::textOf(t)); });
}

struct Box::Widgets
{
    QPointer<QFrame> frame;
    QPointer<QLabel> title; // child of the frame
};

namespace {

// Height of the title line.
constexpr double TitleHeight = 16;

} // namespace

Box::Box() : Box(core::Rect(0, 0, 100, 100)) {}

Box::Box(const core::Rect &frame) : View(new QFrame())
{
    // Filled before setBorderType(), which reads the frame through _widgets and goes on to tile(),
    // which reads the label through it.
    _widgets = std::make_unique<Widgets>();
    _widgets->frame = static_cast<QFrame *>(widget());
    _widgets->title = new QLabel(_widgets->frame);
    _widgets->title->setFont(detail::qtFont(*Font::systemFontOfSize(11)));
    setBorderType(_borderType);
    setFrame(frame);
    setContentView(core::make<View>());
}

Box::~Box() = default;

void Box::setContentView(const core::Ref<View> &view)
{
    if (view == _contentView)
        return;
    // A view that has since been moved into another superview is left there. The old view goes
    // while _contentView still holds it.
    if (_contentView && _contentView->superview() == this)
        _contentView->removeFromSuperview();
    _contentView = view;
    if (view)
        addSubview(view);
    tile();
}

void Box::setTitle(const QString &title)
{
    _title = title;
    tile();
}

void Box::setTitlePosition(TitlePosition position)
{
    _titlePosition = position;
    tile();
}

void Box::setBorderType(BorderType type)
{
    _borderType = type;
    if (QFrame *frame = _widgets->frame) {
        frame->setFrameStyle(detail::frameStyleOf(type));
        frame->setLineWidth(1);
    }
    tile();
}

void Box::setContentViewMargins(core::Size margins)
{
    _margins = margins;
    tile();
}

void Box::resizeSubviewsWithOldSize(core::Size)
{
    tile();
}

// With the default 100 by 100 frame, groove border (2) and margins of 5, the inset is 7 and the
// content is 86 wide; it is 86 high untitled and 70 once a title takes its 16. A box smaller than
// its insets gets a size of zero, not a negative one.
void Box::tile()
{
    const core::Size size = frame().size;
    const bool titled = _titlePosition != TitlePosition::NoTitle && !_title.isEmpty();
    const double border = borderWidthOf(_borderType);
    const double top = titled ? TitleHeight : 0;
    if (QLabel *label = _widgets->title) {
        label->setText(_title);
        label->setVisible(titled);
        label->setGeometry(int(border + _margins.width), int(border),
                           std::max(0, int(size.width - 2 * (border + _margins.width))),
                           int(TitleHeight));
    }
    if (_contentView) {
        const double inset = border + _margins.width;
        _contentView->setFrame(
            core::Rect(inset, border + _margins.height, std::max(0.0, size.width - 2 * inset),
                       std::max(0.0, size.height - top - 2 * (border + _margins.height))));
    }
}

} // namespace ui
