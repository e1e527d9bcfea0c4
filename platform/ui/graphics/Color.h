#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <QColor>
#include <QString>

namespace ui {

// A colour: red, green, blue and alpha from 0 to 1, in device or calibrated RGB or as a
// white level (greys keep their own space). Immutable. Colours are equal when their
// red, green, blue and alpha components are equal, whatever their space. set, setFill and
// setStroke act on the current graphics context (nothing when there is none).
class UI_EXPORT Color : public core::Object
{
    CORE_OBJECT(Color)
public:
    enum class Space
    {
        DeviceRGB,
        CalibratedRGB,
        DeviceWhite,
        CalibratedWhite
    };

    // Components outside 0 to 1 are clamped.
    static core::Ref<Color> colorWithDeviceRedGreenBlueAlpha(double red, double green, double blue,
                                                             double alpha);
    static core::Ref<Color> colorWithCalibratedRedGreenBlueAlpha(double red, double green,
                                                                 double blue, double alpha);
    static core::Ref<Color> colorWithDeviceWhiteAlpha(double white, double alpha);
    static core::Ref<Color> colorWithCalibratedWhiteAlpha(double white, double alpha);
    // From the Qt side (colours of interface definitions): device RGB.
    static core::Ref<Color> colorWithQColor(const QColor &color);

    // The platform's named colours: white levels 0, 1, 2/3, 1/2 and 1/3; pure red, green
    // and blue.
    static core::Ref<Color> blackColor();
    static core::Ref<Color> whiteColor();
    static core::Ref<Color> lightGrayColor();
    static core::Ref<Color> grayColor();
    static core::Ref<Color> darkGrayColor();
    static core::Ref<Color> redColor();
    static core::Ref<Color> greenColor();
    static core::Ref<Color> blueColor();

    [[nodiscard]] Space colorSpace() const { return _space; }
    // "NSDeviceRGBColorSpace", "NSCalibratedRGBColorSpace", "NSDeviceWhiteColorSpace",
    // "NSCalibratedWhiteColorSpace".
    [[nodiscard]] QString colorSpaceName() const;
    [[nodiscard]] double redComponent() const { return _red; }
    [[nodiscard]] double greenComponent() const { return _green; }
    [[nodiscard]] double blueComponent() const { return _blue; }
    [[nodiscard]] double alphaComponent() const { return _alpha; }
    // The white level of a grey; for an RGB colour the mean of its three components.
    [[nodiscard]] double whiteComponent() const { return (_red + _green + _blue) / 3; }
    [[nodiscard]] QColor qColor() const;

    // Fill and stroke colour, or one of them, of the current graphics context.
    void set() const;
    void setFill() const;
    void setStroke() const;

    bool isEqual(const core::Object *other) const override;
    size_t hash() const override;
    // "NSDeviceRGBColorSpace 0.45098 0.631373 1 1"
    QString description() const override;

    Color(Space space, double red, double green, double blue, double alpha);

private:
    Space _space;
    double _red, _green, _blue, _alpha;
};

} // namespace ui
