/*
 * Builds one styled text, with its figure, attached file and drawn cell, wholly in memory.
 * appendDemoText adds it run by run to a string the caller owns, taking the look of each run from
 * a dictionary made by attributes. The figure and the text file travel as file wrappers inside
 * attachments, while the formula has only a BoxCell, which reports its size and baseline and draws
 * itself. Nothing is kept between calls, so each call adds a full new copy at the end. Callers
 * with a text storage put the call between beginEditing and endEditing, so that the many appends
 * count as one edit.
 */
#pragma once

// The text both text demonstrations show: a title, body text with an emphasis and raw
// LaTeX, a centred figure, a list, an attached file shown by its icon and a cell the size
// of a new formula that reaches below the baseline.
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/StringDrawing.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/text/ParagraphStyle.h>
#include <platform/ui/text/TextAttachment.h>
#include <platform/ui/text/TextAttachmentCell.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace demotext {

using core::Ref;

// The font is always set. A null colour or style leaves its key out altogether, so the text
// system's default applies to that run.
inline Ref<core::Dictionary> attributes(const char *font, double size,
                                        const Ref<ui::Color> &colour = {},
                                        const Ref<ui::ParagraphStyle> &style = {})
{
    auto d = core::MutableDictionary::with();
    d->setObjectForKey(ui::Font::fontWithNameSize(QString::fromLatin1(font), size),
                       ui::FontAttributeName);
    if (colour)
        d->setObjectForKey(colour, ui::ForegroundColorAttributeName);
    if (style)
        d->setObjectForKey(style, ui::ParagraphStyleAttributeName);
    return d;
}

// A figure: a PNG file made here.
inline Ref<ui::FileWrapper> figure()
{
    QImage image(180, 90, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 180, 90);
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(1, QColor(220, 140, 40));
    // A new QImage has uninitialised pixels, so this fill has to cover the whole image before
    // anything else is drawn.
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    // A circle 60 across, centred at (90, 45), the middle of the 180 by 90 image.
    painter.drawEllipse(QRectF(60, 15, 60, 60));
    // Painting has to be finished before the image is encoded below.
    painter.end();
    QByteArray bytes;
    // The buffer writes straight into bytes, which holds the complete PNG file once save returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    auto wrapper = ui::FileWrapper::initRegularFileWithContents(core::Data::with(bytes));
    wrapper->setPreferredFilename(QStringLiteral("figure.png"));
    return wrapper;
}

// A cell the size of a new formula, whose bottom reaches 10 points below the baseline.
class BoxCell : public ui::TextAttachmentCell
{
public:
    core::Size cellSize() const override { return {70, 30}; }
    // Of the height of 30, 10 lie below the baseline and 20 above it. drawWithFrame draws its
    // baseline mark at 20 from the top, so the size, this offset and that mark have to change
    // together.
    core::Point cellBaselineOffset() const override { return {0, -10}; }
    void drawWithFrame(const core::Rect &frame, ui::View *) override
    {
        ui::Color::colorWithDeviceRedGreenBlueAlpha(0.9, 0.93, 1.0, 1)->setFill();
        // The background goes first, as it would cover the border, the baseline mark and the text.
        ui::RectFill(frame);
        ui::Color::colorWithDeviceRedGreenBlueAlpha(0.2, 0.3, 0.7, 1)->setFill();
        ui::FrameRect(frame);
        // The text baseline, 10 points above the bottom edge.
        ui::Color::redColor()->setFill();
        ui::RectFill(core::Rect(frame.origin.x, frame.origin.y + 20, frame.size.width, 0.5));
        ui::drawAtPointWithAttributes(QStringLiteral("70 × 30"),
                                      core::Point(frame.origin.x + 14, frame.origin.y + 4),
                                      attributes("Helvetica", 10));
    }
};

// Appends the demonstration's text.
inline void appendDemoText(core::MutableAttributedString &demo)
{
    auto centred = ui::MutableParagraphStyle::with();
    centred->setAlignment(ui::TextAlignment::Center);
    auto list = ui::MutableParagraphStyle::with();
    const int level = 0;
    // Each level moves the list in by 40. At level 0 the bullet stands at 20, and the tab after it
    // leads to the stop at 40, which equals the head indent, so wrapped lines start right under
    // the item's text; level 1 would give 60 and 80.
    list->setFirstLineHeadIndent((2 * level + 1) * 20.0);
    list->setHeadIndent((2 * level + 2) * 20.0);
    list->setTabStops({{ui::TextTabType::LeftTab, (2 * level + 2) * 20.0}});
    const Ref<ui::Color> rawLatex =
        ui::Color::colorWithDeviceRedGreenBlueAlpha(0, 74 / 255.0, 6 / 255.0, 1);

    auto add = [&](const QString &text, const Ref<core::Dictionary> &a) {
        demo.appendAttributedString(core::AttributedString::with(text, a));
    };
    // An attachment's string comes without the run's font and paragraph style, so they are added
    // on a temporary piece first. The attachment is a single character, hence the range {0, 1},
    // and adding rather than replacing attributes keeps the one that holds the attachment.
    auto attach = [&](const Ref<ui::TextAttachment> &attachment, const Ref<core::Dictionary> &a) {
        auto piece = core::MutableAttributedString::with();
        piece->appendAttributedString(ui::attributedStringWithAttachment(attachment));
        piece->addAttributes(a, {0, 1});
        demo.appendAttributedString(piece);
    };

    add(QStringLiteral("Laying out body text\n"), attributes("Helvetica-Bold", 15));
    add(QStringLiteral("Paragraphs of body text are set in Helvetica at 12 points, one point "
                       "one unit, and wrap at the width of their container. An "),
        attributes("Helvetica", 12));
    add(QStringLiteral("emphasis"), attributes("Times-BoldItalic", 13));
    add(QStringLiteral(" stands out, and raw LaTeX such as "), attributes("Helvetica", 12));
    add(QStringLiteral("\\newpage"), attributes("Courier", 12, rawLatex));
    add(QStringLiteral(" keeps its own colour.\n"), attributes("Helvetica", 12));
    attach(ui::TextAttachment::initWithFileWrapper(figure()),
           attributes("Helvetica", 12, {}, centred));
    // The newline ends the figure's paragraph and carries the same centred style, so the whole
    // paragraph agrees on its alignment.
    add(QStringLiteral("\n"), attributes("Helvetica", 12, {}, centred));
    add(QStringLiteral("A centred figure above.\n"), attributes("Helvetica", 12, {}, centred));
    add(QStringLiteral("\u2022\tThe first item of a list, long enough to wrap onto a second line "
                       "that starts at the head indent.\n"
                       "\u2022\tThe second item.\n"),
        attributes("Helvetica", 12, {}, list));
    auto notes = ui::FileWrapper::initRegularFileWithContents(core::Data::with("notes"));
    // The wrapper has no file name yet, so its icon is chosen by the suffix of this preferred
    // name, "txt".
    notes->setPreferredFilename(QStringLiteral("notes.txt"));
    add(QStringLiteral("An attached file: "), attributes("Helvetica", 12));
    attach(ui::TextAttachment::initWithFileWrapper(notes), attributes("Helvetica", 12));
    add(QStringLiteral(" and a formula cell "), attributes("Helvetica", 12));
    auto formula = core::make<ui::TextAttachment>();
    formula->setAttachmentCell(core::make<BoxCell>());
    attach(formula, attributes("Helvetica", 12));
    // No newline follows, so the text does not end in an empty line.
    add(QStringLiteral(" reaching below the baseline."), attributes("Helvetica", 12));
}

} // namespace demotext
