/*
 * Lays an attributed string out into lines and draws them. The layout first gives each UTF-16 unit
 * a font, glyph, advance and colour, then walks the paragraphs: one with a character that needs
 * shaping goes to Qt's text layout, the others are broken by the glyph layer's own advances. Both
 * ways append to the same result and add to its height, so paragraphs must be taken from top to
 * bottom. The placed glyphs hold plain font pointers, which the result's list of fonts keeps alive
 * until drawing.
 */
#include "TextLayout_p.h"

#include "Color.h"
#include "FontFace_p.h"
#include "GlyphGenerator.h"
#include "Shaping_p.h"
#include "TextAttributes.h"

#include <platform/core/text/AttributedString.h>

#include <QPainter>
#include <QTextLayout>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace ui {

namespace {

bool isParagraphSeparator(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) ||
           c == QChar(0x2029);
}

// What one UTF-16 unit contributes, stored at the same index as the unit has in the text.
struct Unit
{
    core::Ref<Font> font;
    Glyph glyph;
    double advance;
    QColor colour;
};

// The allowed line breaks of text[from, to), as positions in the whole text.
std::vector<qsizetype> breakPositions(const QString &text, qsizetype from, qsizetype to)
{
    std::vector<qsizetype> breaks;
    const QString paragraph = text.mid(from, to - from);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph);
    for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary())
        breaks.push_back(from + p);
    // The end of the paragraph is made the last break in any case, so the wrapping loop can always
    // reach it.
    if (breaks.empty() || breaks.back() != to)
        breaks.push_back(to);
    return breaks;
}

} // namespace

TextLayout TextLayout::layout(const core::AttributedString &string, double wrapWidth)
{
    TextLayout result;
    const QString &text = string.string();
    const std::vector<GeneratedGlyph> generated = GlyphGenerator::glyphsForAttributedString(string);
    // Units without a colour attribute stay black.
    std::vector<QColor> colours(size_t(text.size()), QColor(Qt::black));
    if (!text.isEmpty())
        string.enumerateAttributeInRange(ForegroundColorAttributeName, core::Range(0, text.size()),
                                         [&](const core::Id &value, core::Range run, bool *) {
                                             if (core::Ref<Color> c = core::cast<Color>(value))
                                                 std::fill(colours.begin() + run.location,
                                                           colours.begin() + run.max(),
                                                           c->qColor());
                                         });
    std::vector<Unit> units;
    units.reserve(generated.size());
    for (size_t i = 0; i < generated.size(); ++i) {
        const GeneratedGlyph &g = generated[i];
        // A separator or a unit without a glyph still gets its entry, with no width, so that
        // indexes of units and text stay equal. This relies on the generator giving one glyph per
        // unit.
        const bool drawn = g.glyph != NullGlyph && !isParagraphSeparator(text[qsizetype(i)]);
        units.push_back({g.font, drawn ? g.glyph : NullGlyph,
                         drawn ? g.font->advancementForGlyph(g.glyph).width : 0.0, colours[i]});
        // Comparing with the last font first saves the search within a long run of one font.
        if (result.fonts.empty() || result.fonts.back() != g.font)
            if (std::find(result.fonts.begin(), result.fonts.end(), g.font) == result.fonts.end())
                result.fonts.push_back(g.font);
    }
    const core::Ref<Font> userFont = Font::userFontOfSize(Font::UserFontSize);
    if (userFont)
        result.fonts.push_back(userFont);

    auto widthOf = [&](qsizetype from, qsizetype to, bool hangSpaces) {
        // Trailing spaces may hang over the edge and are not counted: "ab " with advances of 5
        // measures 10 instead of 15.
        if (hangSpaces)
            while (to > from && text[to - 1].isSpace())
                --to;
        double w = 0;
        for (qsizetype i = from; i < to; ++i)
            w += units[size_t(i)].advance;
        return w;
    };
    auto addLine = [&](qsizetype from, qsizetype to, bool hangSpaces) {
        Line line;
        double ascent = 0, descent = 0, gap = 0;
        auto measure = [&](const Font *f) {
            ascent = std::max(ascent, f->ascender());
            descent = std::max(descent, -f->descender());
            gap = std::max(gap, f->defaultLineHeightForFont() - f->ascender() + f->descender());
        };
        double x = 0;
        for (qsizetype i = from; i < to; ++i) {
            const Unit &u = units[size_t(i)];
            measure(u.font.get());
            if (u.glyph != NullGlyph)
                line.glyphs.push_back({u.font.get(), u.glyph, x, u.colour});
            x += u.advance;
        }
        if (from == to) {
            // An empty line is as high as the font where it stands.
            const qsizetype at = std::min(from, text.size() - 1);
            // After a final separator the position lies behind the text, so the separator itself
            // gives the font: for "abc\n" the position 4 is cut to 3. For an empty text it is -1,
            // and the user font steps in.
            const Font *f = at >= 0 ? units[size_t(at)].font.get() : userFont.get();
            if (f)
                measure(f);
        }
        line.width = widthOf(from, to, hangSpaces);
        line.top = result.height;
        line.baseline = line.top + ascent;
        line.height = ascent + descent + gap;
        result.height += line.height;
        result.width = std::max(result.width, line.width);
        result.lines.push_back(std::move(line));
    };

    // A paragraph Qt shapes: its lines as Qt breaks them, as high as the glyph layer's
    // lines of the same fonts (or Qt's, where a fallback font is taller).
    auto shapeParagraph = [&](qsizetype from, qsizetype to) {
        QTextLayout qt(text.mid(from, to - from));
        QList<QTextLayout::FormatRange> formats;
        for (qsizetype i = from; i < to;) {
            qsizetype j = i + 1;
            // Each stretch of one font becomes one format, with its range counted from the start
            // of the paragraph, since Qt sees only that part of the text.
            while (j < to && units[size_t(j)].font == units[size_t(i)].font)
                ++j;
            QTextCharFormat format;
            format.setFont(detail::layoutFont(*units[size_t(i)].font));
            formats.append({int(i - from), int(j - i), format});
            i = j;
        }
        qt.setFormats(formats);
        QTextOption option;
        option.setUseDesignMetrics(true);
        option.setWrapMode(wrapWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                         : QTextOption::NoWrap);
        qt.setTextOption(option);
        qt.beginLayout();
        for (QTextLine line = qt.createLine(); line.isValid(); line = qt.createLine()) {
            // A line needs some width even when nothing wraps, so a very large one is given.
            line.setLineWidth(wrapWidth > 0 ? wrapWidth : 1e9);
            const qsizetype a = from + line.textStart(), b = a + line.textLength();
            double ascent = line.ascent(), descent = line.descent(), gap = 0;
            // The upper bound takes in at least one unit, so a line for which Qt reports no
            // characters still gets a font's height.
            for (qsizetype i = a; i < std::max(b, a + 1) && i < to; ++i) {
                const Font &f = *units[size_t(i)].font;
                ascent = std::max(ascent, f.ascender());
                descent = std::max(descent, -f.descender());
                gap = std::max(gap, f.defaultLineHeightForFont() - f.ascender() + f.descender());
            }
            Line out;
            out.top = result.height;
            out.baseline = out.top + ascent;
            out.height = ascent + descent + gap;
            out.width = line.naturalTextWidth();
            // Qt places a line by its top, so its own ascent is taken off: baseline 20 with ascent
            // 8 puts the top at 12. This must come before the glyph runs are fetched, as their
            // positions include it.
            line.setPosition(QPointF(0, out.baseline - line.ascent()));
            for (qsizetype i = a; i < b;) {
                const Unit &u = units[size_t(i)];
                // Characters that need no shaping keep the glyph layer's glyph even here, and take
                // only their x from Qt.
                if (!detail::needsShaping(text[i])) {
                    if (u.glyph != NullGlyph)
                        out.glyphs.push_back(
                            {u.font.get(), u.glyph, line.cursorToX(int(i - from)), u.colour});
                    ++i;
                    continue;
                }
                qsizetype j = i + 1;
                // Only the colour ends a stretch, because each run from Qt carries its own font.
                while (j < b && detail::needsShaping(text[j]) &&
                       units[size_t(j)].colour == u.colour)
                    ++j;
                for (const QGlyphRun &run : line.glyphRuns(int(i - from), int(j - i)))
                    out.shaped.push_back({run, u.colour});
                i = j;
            }
            result.height += out.height;
            result.width = std::max(result.width, out.width);
            result.lines.push_back(std::move(out));
        }
        qt.endLayout();
    };

    qsizetype start = 0;
    while (true) {
        qsizetype end = start;
        while (end < text.size() && !isParagraphSeparator(text[end]))
            ++end;
        // A single such character sends the whole paragraph to Qt, as order and line breaks depend
        // on the text around it.
        if (end > start && detail::needsShaping(QStringView(text).mid(start, end - start))) {
            shapeParagraph(start, end);
        } else if (wrapWidth <= 0) {
            addLine(start, end, false);
        } else {
            qsizetype lineStart = start;
            const std::vector<qsizetype> breaks = breakPositions(text, start, end);
            size_t b = 0;
            while (lineStart < end) {
                qsizetype fit = lineStart;
                // Takes as many breaks as fit and leaves b at the first one that does not. With
                // advances of 5 and a width of 25, "aa bb cc" has breaks at 3, 6 and 8: up to 6 it
                // measures 25 and fits, up to 8 it measures 40, so the first line ends at 6.
                while (b < breaks.size() && widthOf(lineStart, breaks[b], true) <= wrapWidth)
                    fit = breaks[b++];
                if (fit == lineStart) {
                    // A word wider than the line is broken between its characters.
                    fit = lineStart + 1;
                    // One character is taken even if it is too wide, so the loop always moves on.
                    // With advances of 5 and a width of 12, "aaaa" is cut after two.
                    while (fit < end && widthOf(lineStart, fit + 1, true) <= wrapWidth)
                        ++fit;
                    // A surrogate pair is not split: its low half joins the line, even past the
                    // width.
                    if (fit < end && text[fit].isLowSurrogate())
                        ++fit;
                    // Breaks already passed must be skipped, or the next line would measure zero
                    // up to them and move its end back.
                    while (b < breaks.size() && breaks[b] <= fit)
                        ++b;
                }
                addLine(lineStart, fit, true);
                lineStart = fit;
            }
            // The loop above does not run for an empty paragraph, which still needs its line.
            if (start == end)
                addLine(start, end, true);
        }
        if (end >= text.size())
            break;
        // "\r\n" ends one paragraph.
        start = end + 1;
        if (text[end] == QLatin1Char('\r') && start < text.size() &&
            text[start] == QLatin1Char('\n'))
            ++start;
        if (start >= text.size()) {
            // A text ending in a separator has an empty last line.
            addLine(start, start, wrapWidth > 0);
            break;
        }
    }
    return result;
}

void TextLayout::draw(QPainter &painter) const
{
    std::vector<Glyph> glyphs;
    std::vector<QPointF> positions;
    for (const Line &line : lines) {
        // Neighbouring glyphs with the same font and colour are drawn in one call: two red ones
        // followed by a blue one take two calls.
        size_t i = 0;
        while (i < line.glyphs.size()) {
            const Placed &first = line.glyphs[i];
            glyphs.clear();
            positions.clear();
            size_t j = i;
            for (; j < line.glyphs.size() && line.glyphs[j].font == first.font &&
                   line.glyphs[j].colour == first.colour;
                 ++j) {
                glyphs.push_back(line.glyphs[j].glyph);
                positions.emplace_back(line.glyphs[j].x, line.baseline);
            }
            // The pen is left changed; PainterCanvas calls this between a save and a restore.
            painter.setPen(first.colour);
            first.font->face().drawGlyphs(painter, first.font->pointSize(), glyphs.data(),
                                          positions.data(), int(glyphs.size()));
            i = j;
        }
        for (const Shaped &s : line.shaped) {
            painter.setPen(s.colour);
            // The runs already hold their final positions within the layout, hence the zero
            // origin.
            painter.drawGlyphRun(QPointF(0, 0), s.run);
        }
    }
}

} // namespace ui
