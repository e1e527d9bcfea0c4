/*
 * Compares pairs of colours made in different ways and checks that equal components make them
 * equal with equal hashes, then checks single components, the conversion to and from QColor and
 * the descriptions.
 */
#include <platform/ui/graphics/Color.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using core::Ref;

TEST(Color, ColoursAreEqualByTheirComponents)
{
    struct Case
    {
        Ref<Color> a, b;
        bool equal;
    };
    // The colour space does not count: calibrated black equals device white 0. Alpha does, so 1.0
    // and 0.5 differ. Components are limited to 0 to 1, which makes (2, -1, 0.5) equal to (1, 0,
    // 0.5).
    const Case cases[] = {
        {Color::colorWithDeviceRedGreenBlueAlpha(115 / 255.0, 161 / 255.0, 1.0, 1.0),
         Color::colorWithDeviceRedGreenBlueAlpha(115 / 255.0, 161 / 255.0, 1.0, 1.0), true},
        {Color::colorWithDeviceRedGreenBlueAlpha(0.0, 0.290196, 0.0235294, 1.0),
         Color::colorWithDeviceRedGreenBlueAlpha(0.0, 0.290196, 0.0235294, 1.0), true},
        {Color::colorWithDeviceRedGreenBlueAlpha(0.0, 0.290196, 0.0235294, 1.0),
         Color::colorWithDeviceRedGreenBlueAlpha(0.0, 0.290196, 0.0235294, 0.5), false},
        {Color::blackColor(), Color::colorWithDeviceWhiteAlpha(0, 1), true},
        {Color::lightGrayColor(), Color::colorWithCalibratedWhiteAlpha(2.0 / 3.0, 1), true},
        {Color::lightGrayColor(), Color::grayColor(), false},
        {Color::redColor(), Color::colorWithDeviceRedGreenBlueAlpha(1, 0, 0, 1), true},
        {Color::redColor(), Color::greenColor(), false},
        {Color::whiteColor(), Color::colorWithDeviceRedGreenBlueAlpha(1, 1, 1, 1), true},
        {Color::colorWithDeviceRedGreenBlueAlpha(2, -1, 0.5, 1),
         Color::colorWithDeviceRedGreenBlueAlpha(1, 0, 0.5, 1), true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.a->isEqual(c.b.get()), c.equal)
            << core::describe(c.a).toStdString() << " and " << core::describe(c.b).toStdString();
        // Unequal colours may share a hash, so nothing is asked of theirs.
        if (c.equal) {
            EXPECT_EQ(c.a->hash(), c.b->hash());
        }
    }
    const Ref<Color> container =
        Color::colorWithDeviceRedGreenBlueAlpha(115 / 255.0, 161 / 255.0, 1, 1);
    // 115 / 255.0 must come back as 115, not one lower through truncation.
    EXPECT_EQ(container->qColor(), QColor(115, 161, 255));
    EXPECT_DOUBLE_EQ(Color::darkGrayColor()->whiteComponent(), 1.0 / 3.0);
    // Unlike equality, the description does tell the colour space, and a colour made from a QColor
    // is a device one.
    EXPECT_EQ(Color::grayColor()->description(), "NSCalibratedWhiteColorSpace 0.5 1");
    EXPECT_EQ(Color::colorWithQColor(QColor(255, 0, 0))->description(),
              "NSDeviceRGBColorSpace 1 0 0 1");
}
