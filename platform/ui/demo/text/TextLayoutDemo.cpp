// ui_demo_textlayout: the text model laid out in a container 400 points wide and drawn
// through the layout manager into a PNG file; it opens no window.
//   ui_demo_textlayout [--png FILE] [--scale N]
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/ImageContext.h>
#include <platform/ui/graphics/StringDrawing.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/text/LayoutManager.h>
#include <platform/ui/text/ParagraphStyle.h>
#include <platform/ui/text/TextAttachment.h>
#include <platform/ui/text/TextAttachmentCell.h>
#include <platform/ui/text/TextContainer.h>
#include <platform/ui/text/TextStorage.h>

#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTextDocument>

#include <cstdio>

using core::Ref;

namespace {

Ref<core::Dictionary> attributes(const char *font, double size, const Ref<ui::Color> &colour = {},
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
Ref<ui::FileWrapper> figure()
{
    QImage image(180, 90, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 180, 90);
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(1, QColor(220, 140, 40));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.drawEllipse(QRectF(60, 15, 60, 60));
    painter.end();
    QByteArray bytes;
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
    core::Point cellBaselineOffset() const override { return {0, -10}; }
    void drawWithFrame(const core::Rect &frame, ui::View *) override
    {
        ui::Color::colorWithDeviceRedGreenBlueAlpha(0.9, 0.93, 1.0, 1)->setFill();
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

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QString path = QStringLiteral("ui_demo_textlayout.png");
    double scale = 2;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QStringLiteral("--png"))
            path = args[++i];
        else if (args[i] == QStringLiteral("--scale"))
            scale = args[++i].toDouble();
    }

    auto storage = ui::TextStorage::with();
    auto manager = core::make<ui::LayoutManager>();
    auto container = ui::TextContainer::initWithContainerSize({400, 1.0e7});
    manager->addTextContainer(container);
    storage->addLayoutManager(manager);

    auto centred = ui::MutableParagraphStyle::with();
    centred->setAlignment(ui::TextAlignment::Center);
    auto list = ui::MutableParagraphStyle::with();
    const int level = 0;
    list->setFirstLineHeadIndent((2 * level + 1) * 20.0);
    list->setHeadIndent((2 * level + 2) * 20.0);
    list->setTabStops({{ui::TextTabType::LeftTab, (2 * level + 2) * 20.0}});
    const Ref<ui::Color> rawLatex =
        ui::Color::colorWithDeviceRedGreenBlueAlpha(0, 74 / 255.0, 6 / 255.0, 1);

    auto add = [&](const QString &text, const Ref<core::Dictionary> &a) {
        storage->appendAttributedString(core::AttributedString::with(text, a));
    };
    auto attach = [&](const Ref<ui::TextAttachment> &attachment, const Ref<core::Dictionary> &a) {
        auto piece = core::MutableAttributedString::with();
        piece->appendAttributedString(ui::attributedStringWithAttachment(attachment));
        piece->addAttributes(a, {0, 1});
        storage->appendAttributedString(piece);
    };

    storage->beginEditing();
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
    add(QStringLiteral("\n"), attributes("Helvetica", 12, {}, centred));
    add(QStringLiteral("A centred figure above.\n"), attributes("Helvetica", 12, {}, centred));
    add(QStringLiteral("\u2022\tThe first item of a list, long enough to wrap onto a second line "
                       "that starts at the head indent.\n"
                       "\u2022\tThe second item.\n"),
        attributes("Helvetica", 12, {}, list));
    auto notes = ui::FileWrapper::initRegularFileWithContents(core::Data::with("notes"));
    notes->setPreferredFilename(QStringLiteral("notes.txt"));
    add(QStringLiteral("An attached file: "), attributes("Helvetica", 12));
    attach(ui::TextAttachment::initWithFileWrapper(notes), attributes("Helvetica", 12));
    add(QStringLiteral(" and a formula cell "), attributes("Helvetica", 12));
    auto formula = core::make<ui::TextAttachment>();
    formula->setAttachmentCell(core::make<BoxCell>());
    attach(formula, attributes("Helvetica", 12));
    add(QStringLiteral(" reaching below the baseline."), attributes("Helvetica", 12));
    storage->endEditing();

    const core::Rect used = manager->usedRectForTextContainer(container.get());
    ui::ImageContext context(core::Size(400, used.size.height + 20), true, scale, Qt::white);
    const core::Range all(0, manager->numberOfGlyphs());
    manager->drawBackgroundForGlyphRangeAtPoint(all, {0, 10});
    manager->drawGlyphsForGlyphRangeAtPoint(all, {0, 10});
    const QImage image = context.takeImage();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s: %d lines of text, %.1f x %.1f points\n", qPrintable(path),
                int(manager->mirror().lineCount()), used.size.width, used.size.height);
    return 0;
}
