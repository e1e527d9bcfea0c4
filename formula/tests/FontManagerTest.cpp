/*
 * Checks that the baseline-to-top offset is a font's ascender, times 1.35 for the two slanted
 * Georgia names, first on test faces with fixed metrics and then on installed ones.
 */
#include <formula/tables/FontManager.h>

#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/TestFontScope.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace tessaline;

// The test faces have an ascender of 9 points at 12.
TEST(FontManager, BaselineToTopIsTheAscenderTimesTheFactorOfTheName)
{
    ui::TestFontScope testFaces;
    const struct
    {
        const char *name;
        // The factor turns 9 into 12.15. Times-Italic stays at 9, so being italic is not enough.
        double offset;
    } cases[] = {
        {"Georgia-Italic", 9 * 1.35},
        {"Georgia-BoldItalic", 9 * 1.35},
        {"Georgia", 9},
        {"Helvetica", 9},
        {"Times-Italic", 9},
    };
    for (const auto &c : cases) {
        const auto font = ui::Font::fontWithNameSize(c.name, 12);
        ASSERT_TRUE(font) << c.name;
        EXPECT_DOUBLE_EQ(FontManager::baselineToTopOffsetForFont(*font), c.offset) << c.name;
    }
}

TEST(FontManager, WorksOnTheInstalledFaces)
{
    const auto italic = ui::Font::fontWithNameSize("Georgia-Italic", 12);
    const auto helvetica = ui::Font::fontWithNameSize("Helvetica", 12);
    ASSERT_TRUE(italic && helvetica);
    EXPECT_GT(helvetica->ascender(), 0);
    // Without the test faces the metrics can differ between machines, so the expected value comes
    // from the font's own ascender.
    EXPECT_DOUBLE_EQ(FontManager::baselineToTopOffsetForFont(*italic), italic->ascender() * 1.35);
    EXPECT_DOUBLE_EQ(FontManager::baselineToTopOffsetForFont(*helvetica), helvetica->ascender());
}
