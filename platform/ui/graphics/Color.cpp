/*
 * Builds immutable colours through factories that all end in one constructor, which clamps the
 * components, and applies them to the canvas of the current graphics context. Every colour, grey
 * or not, is stored as red, green, blue and alpha; the space is a tag that picks the name and the
 * printed form. Comparison and hashing both leave the tag out.
 */
#include "Color.h"

#include "Canvas.h"
#include "GraphicsContext.h"

#include <platform/core/runtime/Class.h>

#include <QHash>

#include <algorithm>
#include <vector>

namespace ui {

CORE_DEFINE_CLASS(Color, core::Object, "Color")
{
    c.alias(QStringLiteral("NSColor"));
}

namespace {
double clamped(double v)
{
    return std::clamp(v, 0.0, 1.0);
}
} // namespace

Color::Color(Space space, double red, double green, double blue, double alpha)
    : _space(space), _red(clamped(red)), _green(clamped(green)), _blue(clamped(blue)),
      _alpha(clamped(alpha))
{
}

core::Ref<Color> Color::colorWithDeviceRedGreenBlueAlpha(double red, double green, double blue,
                                                         double alpha)
{
    return core::make<Color>(Space::DeviceRGB, red, green, blue, alpha);
}

core::Ref<Color> Color::colorWithCalibratedRedGreenBlueAlpha(double red, double green, double blue,
                                                             double alpha)
{
    return core::make<Color>(Space::CalibratedRGB, red, green, blue, alpha);
}

core::Ref<Color> Color::colorWithDeviceWhiteAlpha(double white, double alpha)
{
    // A grey puts its level in all three channels, so code that reads red, green and blue needs no
    // separate case for greys.
    return core::make<Color>(Space::DeviceWhite, white, white, white, alpha);
}

core::Ref<Color> Color::colorWithCalibratedWhiteAlpha(double white, double alpha)
{
    return core::make<Color>(Space::CalibratedWhite, white, white, white, alpha);
}

core::Ref<Color> Color::colorWithQColor(const QColor &color)
{
    // Converted first, so that a colour held as HSV or CMYK is read as RGB too.
    const QColor rgb = color.toRgb();
    return colorWithDeviceRedGreenBlueAlpha(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

core::Ref<Color> Color::blackColor()
{
    return colorWithCalibratedWhiteAlpha(0, 1);
}

core::Ref<Color> Color::whiteColor()
{
    return colorWithCalibratedWhiteAlpha(1, 1);
}

core::Ref<Color> Color::lightGrayColor()
{
    return colorWithCalibratedWhiteAlpha(2.0 / 3.0, 1);
}

core::Ref<Color> Color::grayColor()
{
    return colorWithCalibratedWhiteAlpha(0.5, 1);
}

core::Ref<Color> Color::darkGrayColor()
{
    return colorWithCalibratedWhiteAlpha(1.0 / 3.0, 1);
}

core::Ref<Color> Color::redColor()
{
    return colorWithCalibratedRedGreenBlueAlpha(1, 0, 0, 1);
}

core::Ref<Color> Color::greenColor()
{
    return colorWithCalibratedRedGreenBlueAlpha(0, 1, 0, 1);
}

core::Ref<Color> Color::blueColor()
{
    return colorWithCalibratedRedGreenBlueAlpha(0, 0, 1, 1);
}

QString Color::colorSpaceName() const
{
    // There is no default label, so a compiler can warn when a new space has no name here. The
    // empty string after the switch is left for a value outside the enumeration.
    switch (_space) {
    case Space::DeviceRGB:
        return QStringLiteral("NSDeviceRGBColorSpace");
    case Space::CalibratedRGB:
        return QStringLiteral("NSCalibratedRGBColorSpace");
    case Space::DeviceWhite:
        return QStringLiteral("NSDeviceWhiteColorSpace");
    case Space::CalibratedWhite:
        return QStringLiteral("NSCalibratedWhiteColorSpace");
    }
    return {};
}

QColor Color::qColor() const
{
    return QColor::fromRgbF(float(_red), float(_green), float(_blue), float(_alpha));
}

void Color::set() const
{
    if (GraphicsContext *context = GraphicsContext::currentContext()) {
        context->canvas().setFillColor(*this);
        context->canvas().setStrokeColor(*this);
    }
}

void Color::setFill() const
{
    if (GraphicsContext *context = GraphicsContext::currentContext())
        context->canvas().setFillColor(*this);
}

void Color::setStroke() const
{
    if (GraphicsContext *context = GraphicsContext::currentContext())
        context->canvas().setStrokeColor(*this);
}

bool Color::isEqual(const core::Object *other) const
{
    if (other == this)
        return true;
    // The cast gives null for a null argument or an object of another class, and both count as
    // unequal. Components are compared exactly: 1.0 / 3.0 does not equal 0.333.
    auto *c = dynamic_cast<const Color *>(other);
    return c && c->_red == _red && c->_green == _green && c->_blue == _blue && c->_alpha == _alpha;
}

size_t Color::hash() const
{
    // Must read the same fields as isEqual: mixing in the space would give equal colours different
    // hashes. The shifts make the order of the channels count.
    return qHash(_red) ^ (qHash(_green) << 1) ^ (qHash(_blue) << 2) ^ (qHash(_alpha) << 3);
}

QString Color::description() const
{
    QString text = colorSpaceName();
    const bool grey = _space == Space::DeviceWhite || _space == Space::CalibratedWhite;
    // A grey prints its level once, taken from the red channel, so grayColor gives
    // "NSCalibratedWhiteColorSpace 0.5 1".
    const std::vector<double> components =
        grey ? std::vector<double>{_red, _alpha} : std::vector<double>{_red, _green, _blue, _alpha};
    for (double v : components)
        text += QLatin1Char(' ') + QString::number(v, 'g', 6);
    return text;
}

} // namespace ui
