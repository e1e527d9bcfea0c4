/*
 * Maps UTF-16 text to glyphs unit by unit and turns to repair fonts where a font lacks a
 * character. Both glyph entry points end in one append loop; the attributed one feeds it run by
 * run and relies on the runs arriving in text order, so that an index into the result is also an
 * index into the text. The attribute fixer makes the same kind of search but writes the fonts back
 * into the string. Loop and fixer share the control-character test and the repair search, so a
 * change to either reaches both.
 */
#include "GlyphGenerator.h"

#include "FontFace_p.h"
#include "TextAttributes.h"

#include <platform/core/runtime/Exception.h>
#include <platform/core/text/AttributedString.h>

namespace ui {

namespace {

// Covers 0x00 to 0x1F and 0x7F to 0x9F. A newline (0x0A) therefore keeps whatever glyph its own
// font returns, 0 included, and starts no repair search.
bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Appends the glyphs of string[from, to) in the font.
void appendGlyphs(std::vector<GeneratedGlyph> &out, QStringView string, qsizetype from,
                  qsizetype to, const core::Ref<Font> &font)
{
    // The repair font last used: runs of one script ask for the same one.
    core::Ref<Font> lastRepair;
    for (qsizetype i = from; i < to; ++i) {
        char32_t c = string[i].unicode();
        // The bound check keeps a high surrogate at the end of the range from reading past it;
        // such a lone unit is looked up by its own value.
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < to && string[i + 1].isLowSurrogate();
        if (pair)
            c = QChar::surrogateToUcs4(string[i], string[i + 1]);
        GeneratedGlyph g{font, font->glyphForCharacter(c)};
        if (g.glyph == 0 && !isControl(c)) {
            if (lastRepair && lastRepair->hasCharacter(c))
                g = {lastRepair, lastRepair->glyphForCharacter(c)};
            else if (core::Ref<Font> repair = GlyphGenerator::repairFontForCharacter(c, *font)) {
                lastRepair = repair;
                g = {repair, repair->glyphForCharacter(c)};
            }
        }
        out.push_back(g);
        // U+1D465 takes two units, so it yields its glyph and then a NullGlyph in the same font.
        // This ++i and the loop's own step together pass the low surrogate.
        if (pair) {
            out.push_back({g.font, NullGlyph});
            ++i;
        }
    }
}

core::Ref<Font> fontOf(const core::Id &value)
{
    if (core::Ref<Font> f = core::cast<Font>(value))
        return f;
    return Font::userFontOfSize(Font::UserFontSize);
}

} // namespace

std::vector<GeneratedGlyph> GlyphGenerator::glyphsForString(QStringView string,
                                                            const core::Ref<Font> &font)
{
    std::vector<GeneratedGlyph> out;
    out.reserve(size_t(string.size()));
    appendGlyphs(out, string, 0, string.size(), font);
    return out;
}

std::vector<GeneratedGlyph>
GlyphGenerator::glyphsForAttributedString(const core::AttributedString &string)
{
    std::vector<GeneratedGlyph> out;
    out.reserve(size_t(string.length()));
    if (string.length() == 0)
        return out;
    string.enumerateAttributeInRange(FontAttributeName, core::Range(0, string.length()),
                                     [&](const core::Id &value, core::Range run, bool *) {
                                         appendGlyphs(out, string.string(), run.location, run.max(),
                                                      fontOf(value));
                                     });
    return out;
}

core::Ref<Font> GlyphGenerator::repairFontForCharacter(char32_t character, const Font &font)
{
    for (const QString &name : FontFace::repairFontNames()) {
        // A name that gives no font is passed over, so the search goes on to the next face.
        core::Ref<Font> repair = Font::fontWithNameSize(name, font.pointSize());
        if (repair && repair->hasCharacter(character))
            return repair;
    }
    return {};
}

void fixFontAttributeInRange(core::MutableAttributedString &string, core::Range range)
{
    if (!range.isWithin(string.length()))
        core::Exception::raise(core::RangeException,
                               QStringLiteral("fixFontAttributeInRange: range %1 beyond the text")
                                   .arg(range.toString()));
    // Collect first, then change: setting attributes while enumerating would split the runs
    // being read.
    struct Change
    {
        core::Range range;
        core::Ref<Font> font;
    };
    std::vector<Change> changes;
    const QString &text = string.string();
    string.enumerateAttributeInRange(
        FontAttributeName, range, [&](const core::Id &value, core::Range run, bool *) {
            const core::Ref<Font> font = fontOf(value);
            for (qsizetype i = run.location; i < run.max(); ++i) {
                char32_t c = text[i].unicode();
                qsizetype length = 1;
                // Bounded by the run, not the text: a pair split between two runs is tested as two
                // lone units, each against the font of its own run.
                if (QChar::isHighSurrogate(c) && i + 1 < run.max() &&
                    text[i + 1].isLowSurrogate()) {
                    c = QChar::surrogateToUcs4(text[i], text[i + 1]);
                    length = 2;
                }
                if (!isControl(c) && !font->hasCharacter(c)) {
                    if (core::Ref<Font> repair = GlyphGenerator::repairFontForCharacter(c, *font)) {
                        // Extends the last change when this character follows it directly with an
                        // equal font: missing characters at 4, 5 and 6 give one range at 4 of
                        // length 3, not three attribute calls.
                        if (!changes.empty() && changes.back().range.max() == i &&
                            changes.back().font == repair)
                            changes.back().range.length += length;
                        else
                            changes.push_back({core::Range(i, length), repair});
                    }
                }
                i += length - 1;
            }
        });
    // The collected ranges still fit here, since adding an attribute leaves the text and its
    // indices as they were.
    for (const Change &c : changes)
        string.addAttribute(FontAttributeName, c.font, c.range);
}

} // namespace ui
