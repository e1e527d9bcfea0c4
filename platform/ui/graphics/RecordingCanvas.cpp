/*
 * Turns each canvas call into a pair: a line of text and a closure that makes the same call on
 * another canvas. The drawing methods all end in record, which appends the pair to one list, so
 * the dump and the replay go through the same operations in the same order. The closures run
 * later, when the caller's arguments may be gone, so they hold values, references of their own or
 * copies. Recording checks nothing: an unbalanced restore or a nil string is kept like any other
 * call, and the target decides what to do with it.
 */
#include "RecordingCanvas.h"

#include "BezierPath.h"
#include "Color.h"
#include "Numbers_p.h"
#include "TextAttributes.h"

#include <platform/core/text/AttributedString.h>

#include <QGlyphRun>
#include <QRawFont>
#include <QImage>

namespace ui {

namespace {

// "{0, 5} Helvetica 12pt NSCalibratedWhiteColorSpace 0 1; ..." : the runs of fonts and
// colours of a string.
QString runsText(const core::AttributedString &string)
{
    QStringList runs;
    if (string.length() == 0)
        return {};
    string.enumerateAttributesInRange(
        core::Range(0, string.length()),
        [&](const core::Ref<core::Dictionary> &attributes, core::Range run, bool *) {
            QString text = run.toString();
            // An attribute that is absent adds nothing, so a run with neither font nor colour
            // shows only its range.
            if (core::Id font = attributes->objectForKey(FontAttributeName))
                text += QLatin1Char(' ') + font->description();
            if (core::Id colour = attributes->objectForKey(ForegroundColorAttributeName))
                text += QLatin1Char(' ') + colour->description();
            runs << text;
        });
    return runs.join(QStringLiteral("; "));
}

QString quoted(const QString &text)
{
    QString q = text;
    // The backslash has to be replaced first, or the backslashes put in for quotes and line feeds
    // would be doubled too. Escaping the line feed keeps an operation from spilling over two lines
    // of the dump.
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

RecordingCanvas::RecordingCanvas(bool flipped) : Canvas(flipped) {}

RecordingCanvas::~RecordingCanvas() = default;

QStringList RecordingCanvas::operations() const
{
    QStringList lines;
    for (const Operation &op : _operations)
        lines << op.text;
    return lines;
}

QString RecordingCanvas::dump() const
{
    QString text;
    for (const Operation &op : _operations)
        text += op.text + QLatin1Char('\n');
    return text;
}

void RecordingCanvas::replay(Canvas &target) const
{
    // The target must be another canvas: played onto this one, each step would append to the list
    // being walked. Transformations, colours and saves left open by the record stay on the target
    // afterwards. The record itself is unchanged and can be played again.
    for (const Operation &op : _operations)
        op.play(target);
}

void RecordingCanvas::record(QString text, std::function<void(Canvas &)> play)
{
    _operations.push_back({std::move(text), std::move(play)});
}

void RecordingCanvas::save()
{
    record(QStringLiteral("save"), [](Canvas &c) { c.save(); });
}

void RecordingCanvas::restore()
{
    record(QStringLiteral("restore"), [](Canvas &c) { c.restore(); });
}

void RecordingCanvas::translate(double dx, double dy)
{
    record(QStringLiteral("translate %1 %2").arg(number(dx), number(dy)),
           [=](Canvas &c) { c.translate(dx, dy); });
}

void RecordingCanvas::scale(double sx, double sy)
{
    record(QStringLiteral("scale %1 %2").arg(number(sx), number(sy)),
           [=](Canvas &c) { c.scale(sx, sy); });
}

void RecordingCanvas::setFillColor(const Color &color)
{
    // The closure holds the copy through a Ref, because the parameter is only a reference and may
    // not outlive this call.
    auto copy = core::make<Color>(color);
    record(QStringLiteral("setFillColor ") + color.description(),
           [copy](Canvas &c) { c.setFillColor(*copy); });
}

void RecordingCanvas::setStrokeColor(const Color &color)
{
    auto copy = core::make<Color>(color);
    record(QStringLiteral("setStrokeColor ") + color.description(),
           [copy](Canvas &c) { c.setStrokeColor(*copy); });
}

void RecordingCanvas::fillRect(const core::Rect &rect)
{
    record(QStringLiteral("fillRect ") + rectText(rect), [=](Canvas &c) { c.fillRect(rect); });
}

void RecordingCanvas::frameRect(const core::Rect &rect, double width)
{
    record(QStringLiteral("frameRect %1 width %2").arg(rectText(rect), number(width)),
           [=](Canvas &c) { c.frameRect(rect, width); });
}

void RecordingCanvas::strokePath(const BezierPath &path)
{
    // The copy is made together with the description, so text and drawing agree even if the caller
    // goes on changing the path.
    auto copy = core::make<BezierPath>(path);
    record(QStringLiteral("strokePath ") + path.description(),
           [copy](Canvas &c) { c.strokePath(*copy); });
}

void RecordingCanvas::fillPath(const BezierPath &path)
{
    auto copy = core::make<BezierPath>(path);
    record(QStringLiteral("fillPath ") + path.description(),
           [copy](Canvas &c) { c.fillPath(*copy); });
}

void RecordingCanvas::showGlyph(const core::Ref<Font> &font, Glyph glyph, core::Point origin)
{
    // The closure keeps the Ref to the font, not a copy of the font. A null font is written as
    // "nil" and handed on as null in the replay.
    record(QStringLiteral("showGlyph %1 glyph %2 at %3")
               .arg(font ? font->description() : QStringLiteral("nil"))
               .arg(glyph)
               .arg(pointText(origin)),
           [=](Canvas &c) { c.showGlyph(font, glyph, origin); });
}

void RecordingCanvas::drawGlyphRun(const QGlyphRun &run, core::Point origin)
{
    QStringList glyphs;
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    // Each glyph is written as index@x,y, relative to the run's origin. Both lists are read with
    // the same index, so the run needs a position for every glyph.
    for (qsizetype i = 0; i < indexes.size(); ++i)
        glyphs << QStringLiteral("%1@%2,%3")
                      .arg(indexes[i])
                      .arg(number(positions[i].x()), number(positions[i].y()));
    // Only the size: a fallback face of Qt's may have no family name to ask for.
    const QRawFont font = run.rawFont();
    // A run without a valid font is still recorded, with size 0; PainterCanvas then draws nothing
    // for it.
    record(QStringLiteral("drawGlyphRun %1px [%2] at %3")
               .arg(number(font.isValid() ? font.pixelSize() : 0), glyphs.join(u' '),
                    pointText(origin)),
           [=](Canvas &c) { c.drawGlyphRun(run, origin); });
}

void RecordingCanvas::recordString(
    const core::Ref<core::AttributedString> &string, const QString &where,
    std::function<void(Canvas &, const core::Ref<core::AttributedString> &)> draw)
{
    // The quoted text, the runs and the later drawing all come from this copy. A null string stays
    // null and is passed to the draw function as such.
    auto copy = string ? core::cast<core::AttributedString>(string->copy()) : nullptr;
    // The three texts go in through a single call of arg. A string that itself contains "%2" is
    // then left alone, where chained calls would take it for a place to fill.
    record(QStringLiteral("drawString %1 %2 runs %3")
               .arg(copy ? quoted(copy->string()) : QStringLiteral("nil"), where,
                    copy ? runsText(*copy) : QString()),
           [copy, draw = std::move(draw)](Canvas &c) { draw(c, copy); });
}

void RecordingCanvas::drawString(const core::Ref<core::AttributedString> &string, core::Point point)
{
    recordString(string, QStringLiteral("at ") + pointText(point),
                 [point](Canvas &c, const auto &s) { c.drawString(s, point); });
}

void RecordingCanvas::drawStringInRect(const core::Ref<core::AttributedString> &string,
                                       const core::Rect &rect)
{
    // The dump says "drawString" here as well; only "in" with a rectangle, instead of "at" with a
    // point, tells the two operations apart.
    recordString(string, QStringLiteral("in ") + rectText(rect),
                 [rect](Canvas &c, const auto &s) { c.drawStringInRect(s, rect); });
}

void RecordingCanvas::drawImage(const QImage &image, const core::Rect &destination,
                                const core::Rect &source, CompositingOperation operation,
                                double fraction)
{
    // Only the image's size goes into the text, so different images of equal size dump alike. The
    // operation is written as its enumeration number, so reordering CompositingOperation changes
    // the dumps. The closure's QImage shares the pixels until one side is changed, so this costs
    // no copy of them.
    record(QStringLiteral("drawImage %1x%2 in %3 from %4 operation %5 fraction %6")
               .arg(image.width())
               .arg(image.height())
               .arg(rectText(destination), rectText(source))
               .arg(int(operation))
               .arg(number(fraction)),
           [=](Canvas &c) { c.drawImage(image, destination, source, operation, fraction); });
}

} // namespace ui
