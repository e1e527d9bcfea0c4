#pragma once

#include <platform/ui/UIExport.h>

#include <QStringList>

namespace ui {

// Switches the fixed-metric test faces on while it lives, for exact layout tests and the
// demonstrations' --test-font. Every family of the font-name table keeps its name and
// draws with the test metrics; names outside the table are not found; the families given
// are left out as if not installed (so that a fall-back can be tested). Switches nest: the
// innermost one holds. Fonts made under a switch keep their test face after it ends.
//
// With u = size / 12: the text face has every character of Basic Latin and Latin-1, glyph
// identifier = the character's code, advance 5u, ink 0 to 5u wide and 0 to 7u high, with
// "g", "j", "p", "q", "y" reaching down to -3u and blanks without ink; ascender 9u,
// descender -3u, no line gap, cap height 7u. Greek comes from a second face of the repair
// list (advance 7u, ink 7u wide and 7u high). "Symbol" has the piece identifiers: upper
// and lower pieces ink -3u to 9u, extension pieces 0 to 6u, all 2u wide, advance 4u. A
// test glyph draws as its ink box, filled.
class UI_EXPORT TestFontScope
{
public:
    explicit TestFontScope(QStringList leftOutFamilies = {});
    ~TestFontScope();
    TestFontScope(const TestFontScope &) = delete;
    TestFontScope &operator=(const TestFontScope &) = delete;

    [[nodiscard]] static bool isOn() { return innermost() != nullptr; }
    // The switch in force; nullptr when the test faces are off.
    [[nodiscard]] static const TestFontScope *innermost();
    [[nodiscard]] const QStringList &leftOutFamilies() const { return _leftOut; }
    // Changes whenever a switch starts or ends.
    [[nodiscard]] static int generation();

private:
    const TestFontScope *_outer;
    QStringList _leftOut;
};

} // namespace ui
