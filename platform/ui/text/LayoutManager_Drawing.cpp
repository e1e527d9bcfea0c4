// Drawing the laid-out text through the current graphics context.
#include "LayoutManager.h"

#include "LayoutManager_p.h"
#include "TextAttachment.h"
#include "TextAttachmentCell.h"
#include "TextContainer.h"
#include "TextStorage.h"

#include <platform/ui/graphics/Canvas.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GlyphGenerator.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/Shaping_p.h>
#include <platform/ui/graphics/TextAttributes.h>

#include <platform/core/values/Dictionary.h>

#include <QGlyphRun>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace ui {

namespace {

// Picks out characters that take a place in the text but must not be painted: controls, line and
// paragraph separators, and the zero-width space. The glyph loop has already handled attachment
// characters when it asks.
bool drawsNoGlyph(QChar c)
{
    return c.unicode() < 0x20 || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x200B) ||
           c == AttachmentCharacter || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
}

// Calls back for each line of the layout meeting the range: its block, its line, the
// block's top and the part of the range on the line.
template <class F> void forEachLine(LayoutManager::Impl &d, core::Range range, F &&call)
{
    QTextDocument &doc = d.doc;
    DocumentLayout &layout = *d.layout;
    // Reads block tops and lines without making the layout, so callers go through drawingCanvas
    // first.
    for (QTextBlock block = doc.findBlock(int(range.location));
         block.isValid() && block.position() < range.max(); block = block.next()) {
        const double top = layout.blockTop(block.blockNumber());
        const QTextLayout *l = block.layout();
        for (int i = 0; i < l->lineCount(); ++i) {
            const QTextLine line = l->lineAt(i);
            // Separators are left out, so a range of 1 to 5 in "ab\ncd" calls back with 1 to 2 and
            // then 3 to 5. A line without characters gets no call.
            const core::Range chars = d.lineRange(block, line, false);
            const core::Range cut = chars.intersection(range);
            if (cut.length > 0)
                call(block, line, top, cut);
        }
    }
}

// The input method's text, underlined, in the font of the character before it.
void drawPreedit(const LayoutManager::Impl &d, TextStorage &storage, const QString &preedit,
                 Canvas &canvas, const QTextBlock &block, const QTextLine &line, double x,
                 double baseline)
{
    // The start and the line's bounds are both layout positions, which count the preedit text, so
    // they compare directly. A preedit of 4 characters at 8 that wraps at 10 has its first two
    // drawn with one line and the last two with the next.
    const int start = d.preeditPosition;
    const int lineStart = line.textStart(), lineEnd = line.textStart() + line.textLength();
    if (preedit.isEmpty() || start + preedit.size() <= lineStart || start >= lineEnd)
        return;
    // This is an index into the storage. It is -1 at the very start of the text, where the user
    // font takes over.
    const qsizetype before = block.position() + start - 1;
    core::Ref<Font> font;
    if (before >= 0 && before < storage.length())
        font = core::cast<Font>(storage.attributeAtIndex(FontAttributeName, before));
    if (!font)
        font = Font::userFontOfSize(0);
    if (!font)
        return;
    // This changes the canvas's fill colour without restoring it, so the caller has to forget the
    // colour it had set.
    canvas.setFillColor(*Color::blackColor());
    const std::vector<GeneratedGlyph> glyphs = GlyphGenerator::glyphsForString(preedit, font);
    for (int k = 0; k < int(preedit.size()); ++k) {
        const int at = start + k;
        if (at < lineStart || at >= lineEnd)
            continue;
        const double x0 = x + line.cursorToX(at), x1 = x + line.cursorToX(at + 1);
        if (glyphs[size_t(k)].font && glyphs[size_t(k)].glyph != NullGlyph)
            canvas.showGlyph(glyphs[size_t(k)].font, glyphs[size_t(k)].glyph,
                             core::Point(x0, baseline));
        // Underlined one character at a time, so the line also runs below characters without a
        // glyph. As y grows downward, adding 1.5 puts it under the baseline.
        canvas.fillRect(core::Rect(std::min(x0, x1), baseline + 1.5, std::abs(x1 - x0), 0.75));
    }
}

// The current context's canvas with the range cut to the glyphs and the layout made, or
// none when there is nothing to draw.
Canvas *drawingCanvas(const LayoutManager &manager, LayoutManager::Impl &d, core::Range &glyphRange)
{
    // Null is returned for want of a context, a storage or any glyph in range, so a caller with a
    // canvas can use the storage without testing it.
    GraphicsContext *context = GraphicsContext::currentContext();
    if (!context || !manager.textStorage())
        return nullptr;
    // The caller's own range is changed here, and the later loops depend on it lying within the
    // text.
    glyphRange = glyphRange.intersection(core::Range(0, manager.numberOfGlyphs()));
    if (glyphRange.isEmpty())
        return nullptr;
    d.layout->ensureLayout();
    return &context->canvas();
}

} // namespace

// Fills behind the text, one run of background colour at a time and one rectangle per line of the
// run. Runs without a colour paint nothing. Each rectangle has the line's full height but ends
// with its text, since separators are not part of the callback's range.
void LayoutManager::drawBackgroundForGlyphRangeAtPoint(core::Range glyphRange, core::Point origin)
{
    Canvas *target = drawingCanvas(*this, *d, glyphRange);
    if (!target)
        return;
    Canvas &canvas = *target;
    _textStorage->enumerateAttributeInRange(
        BackgroundColorAttributeName, glyphRange,
        [&](const core::Id &value, core::Range run, bool *) {
            const core::Ref<Color> colour = core::cast<Color>(value);
            if (!colour)
                return;
            canvas.save();
            canvas.setFillColor(*colour);
            forEachLine(
                *d, run,
                [&](const QTextBlock &block, const QTextLine &line, double top, core::Range cut) {
                    const double x0 =
                        line.cursorToX(d->toLayout(block, int(cut.location) - block.position()));
                    const double x1 =
                        line.cursorToX(d->toLayout(block, int(cut.max()) - block.position()));
                    canvas.fillRect(core::Rect(origin.x + std::min(x0, x1),
                                               origin.y + top + line.y(), std::abs(x1 - x0),
                                               line.height()));
                });
            canvas.restore();
        });
}

// Paints the range line by line, taking horizontal places from the Qt layout so that the glyphs
// stand where the geometry queries report them. Characters that need shaping use Qt's glyph runs,
// attachments draw through their cells, and other characters use the generated glyphs. Preedit
// text comes after the characters of its line.
void LayoutManager::drawGlyphsForGlyphRangeAtPoint(core::Range glyphRange, core::Point origin)
{
    Canvas *target = drawingCanvas(*this, *d, glyphRange);
    if (!target)
        return;
    Canvas &canvas = *target;
    const QString &text = _textStorage->string();
    // May be null when there is no container or the container has no view; the cells then receive
    // null.
    View *view = _containers.empty() ? nullptr : _containers.front()->textView();
    canvas.save();
    // The colour last set by this loop. It starts null because the canvas's colour is not known,
    // which forces the first character to set one.
    core::Ref<Color> current;
    forEachLine(
        *d, glyphRange,
        [&](const QTextBlock &block, const QTextLine &line, double top, core::Range cut) {
            // With an origin of 10, a block top of 40, a line at 15 and an ascent of 12, the
            // baseline is at 77.
            const double baseline = origin.y + top + line.y() + line.ascent();
            // Generated for the cut alone, so the glyph of character i is at i - cut.location.
            const std::vector<GeneratedGlyph> glyphs = GlyphGenerator::glyphsForAttributedString(
                *_textStorage->attributedSubstringFromRange(cut));
            auto colourAt = [&](qsizetype i) {
                core::Ref<Color> colour = core::cast<Color>(
                    _textStorage->attributeAtIndex(ForegroundColorAttributeName, i));
                return colour ? colour : Color::blackColor();
            };
            auto setColour = [&](const core::Ref<Color> &colour) {
                // Neighbouring characters mostly share a colour, so it is set only on a change.
                if (!current || !current->isEqual(colour.get())) {
                    canvas.setFillColor(*colour);
                    current = colour;
                }
            };
            for (qsizetype i = cut.location; i < cut.max(); ++i) {
                const QChar c = text[i];
                if (detail::needsShaping(c)) {
                    // Right-to-left and joining text: Qt's glyphs where its layout placed
                    // them, a run of one colour at a time.
                    const core::Ref<Color> colour = colourAt(i);
                    // The run ends at the first character of another colour or one that needs no
                    // shaping, so each run is painted with a single fill colour. Joined letters
                    // are still shaped by the layout as a whole.
                    qsizetype j = i + 1;
                    while (j < cut.max() && detail::needsShaping(text[j]) &&
                           colourAt(j)->isEqual(colour.get()))
                        ++j;
                    setColour(colour);
                    const int from = d->toLayout(block, int(i) - block.position());
                    const int to = d->toLayout(block, int(j) - block.position());
                    // Qt's glyph positions already include the line's place and its baseline
                    // within the block, so only the origin and the block's top are added. Adding
                    // baseline here would shift the text down twice.
                    for (const QGlyphRun &run : line.glyphRuns(from, to - from))
                        canvas.drawGlyphRun(run, core::Point(origin.x, origin.y + top));
                    // The loop's own step adds one: after a run from 4 up to 9, i becomes 8 and
                    // the next character is 9.
                    i = j - 1;
                    continue;
                }
                const double x =
                    origin.x + line.cursorToX(d->toLayout(block, int(i) - block.position()));
                if (c == AttachmentCharacter) {
                    TextAttachment *attachment = d->attachmentAt(i);
                    // Nothing is painted without a cell; later characters keep their places, which
                    // come from the layout.
                    if (!attachment || !attachment->attachmentCell())
                        continue;
                    // With a height of 20, a depth of 4 and a baseline at 100, the frame runs from
                    // 84 to 104.
                    double depth = 0;
                    const core::Size size = d->attachmentSize(
                        attachment, d->layout->width() - 2 * d->layout->padding(), &depth);
                    // The cell's frame in flipped coordinates: its bottom edge depth below
                    // the baseline.
                    const core::Rect frame(x, baseline - (size.height - depth), size.width,
                                           size.height);
                    // The cell may change the canvas's state. Restoring it keeps current true to
                    // the fill colour in use.
                    canvas.save();
                    attachment->attachmentCell()->drawWithFrame(frame, view);
                    canvas.restore();
                    continue;
                }
                if (drawsNoGlyph(c))
                    continue;
                setColour(colourAt(i));
                const GeneratedGlyph &g = glyphs[size_t(i - cut.location)];
                if (g.font && g.glyph != NullGlyph)
                    canvas.showGlyph(g.font, g.glyph, core::Point(x, baseline));
            }
            // Called for each line drawn of the block; drawPreedit leaves out the part that
            // belongs to other lines.
            if (block.blockNumber() == d->preeditBlock) {
                drawPreedit(*d, *_textStorage, _preedit, canvas, block, line, origin.x, baseline);
                // The preedit text has set black. Without this reset, red text on the next line
                // would be taken as already set and come out black.
                current = nullptr;
            }
        });
    canvas.restore();
}

} // namespace ui
