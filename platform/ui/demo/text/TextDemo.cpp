// ui_demo_text: the text view on the offscreen platform. The text of the layout demo (a
// title, body text, an emphasis, raw LaTeX, a centred figure, two list paragraphs, an
// attached file shown by its icon and a cell reaching below the baseline) stands in a text
// view 400 points wide inside a clip view, which is pictured at 100% and zoomed to the
// "160%" step (factor 1.5).
//   ui_demo_text [--png FILE] [--png160 FILE]
#include <platform/ui/app/Application.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>
#include <platform/ui/text/LayoutManager.h>
#include <platform/ui/text/ParagraphStyle.h>
#include <platform/ui/text/TextAttachment.h>
#include <platform/ui/text/TextAttachmentCell.h>
#include <platform/ui/text/TextContainer.h>
#include <platform/ui/text/TextStorage.h>
#include <platform/ui/text/TextView.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>

namespace {

// The size of a new formula cell, reaching 8 points below the baseline.
class FormulaSizedCell : public ui::TextAttachmentCell
{
    CORE_OBJECT(FormulaSizedCell)
public:
    core::Size cellSize() const override { return {70, 30}; }
    core::Point cellBaselineOffset() const override { return {0, -8}; }
    void drawWithFrame(const core::Rect &frame, ui::View *) override
    {
        ui::Color::colorWithCalibratedRedGreenBlueAlpha(0.9, 0.93, 1.0, 1.0)->set();
        ui::RectFill(frame);
        ui::Color::blueColor()->set();
        ui::FrameRect(frame);
    }
};

core::Ref<core::Dictionary> attributes(const char *font, double size,
                                       const core::Ref<ui::Color> &color = nullptr,
                                       const core::Ref<ui::ParagraphStyle> &style = nullptr)
{
    auto a = core::make<core::MutableDictionary>();
    a->setObjectForKey(ui::Font::fontWithNameSize(QString::fromLatin1(font), size),
                       ui::FontAttributeName);
    if (color)
        a->setObjectForKey(color, ui::ForegroundColorAttributeName);
    if (style)
        a->setObjectForKey(style, ui::ParagraphStyleAttributeName);
    return a;
}

core::Ref<core::Data> figurePNG()
{
    QImage image(160, 90, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 160, 90);
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(1, QColor(230, 180, 60));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 3));
    painter.drawEllipse(QRectF(50, 15, 60, 60));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return core::Data::with(bytes);
}

core::Ref<core::AttributedString> demoText()
{
    auto text = core::make<core::MutableAttributedString>();
    auto add = [&](const QString &s, const core::Ref<core::Dictionary> &a) {
        text->appendAttributedString(core::AttributedString::with(s, a));
    };
    auto attach = [&](const core::Ref<ui::TextAttachment> &attachment,
                      const core::Ref<core::Dictionary> &a) {
        auto piece = core::make<core::MutableAttributedString>();
        piece->appendAttributedString(ui::attributedStringWithAttachment(attachment));
        piece->addAttributes(a, {0, 1});
        text->appendAttributedString(piece);
    };
    const auto body = attributes("Helvetica", 12);
    add(QStringLiteral("Text in a view\n"), attributes("Helvetica-Bold", 15));
    add(QStringLiteral("Body text in Helvetica 12 breaks at the width of its container, here "
                       "400 points, and carries "),
        body);
    add(QStringLiteral("an emphasis"), attributes("Times-BoldItalic", 13));
    add(QStringLiteral(" beside raw LaTeX: "), body);
    add(QStringLiteral("\\frac{a}{b}"),
        attributes("Courier", 12,
                   ui::Color::colorWithDeviceRedGreenBlueAlpha(0.0, 0.290196, 0.0235294, 1.0)));
    add(QStringLiteral(".\n"), body);

    auto centred = ui::MutableParagraphStyle::with();
    centred->setAlignment(ui::TextAlignment::Center);
    auto figure = ui::FileWrapper::initRegularFileWithContents(figurePNG());
    figure->setPreferredFilename(QStringLiteral("figure.png"));
    attach(ui::TextAttachment::initWithFileWrapper(figure),
           attributes("Helvetica", 12, nullptr, centred));
    add(QStringLiteral("\n"), attributes("Helvetica", 12, nullptr, centred));

    for (const char *item : {"First item of a list", "Second item of the same list, long "
                                                     "enough to wrap onto a second line"}) {
        auto list = ui::MutableParagraphStyle::with();
        list->setFirstLineHeadIndent(20);
        list->setHeadIndent(40);
        list->setTabStops({ui::TextTab{ui::TextTabType::LeftTab, 40}});
        add(QStringLiteral("\u2022\t") + QString::fromUtf8(item) + u'\n',
            attributes("Helvetica", 12, nullptr, list));
    }

    auto notes = ui::FileWrapper::initRegularFileWithContents(
        core::Data::with(QByteArrayLiteral("notes\n")));
    notes->setPreferredFilename(QStringLiteral("notes.txt"));
    add(QStringLiteral("An attached file: "), body);
    attach(ui::TextAttachment::initWithFileWrapper(notes), body);
    add(QStringLiteral(" and a formula-sized cell "), body);
    auto cell = core::make<ui::TextAttachment>();
    cell->setAttachmentCell(core::make<FormulaSizedCell>());
    attach(cell, body);
    add(QStringLiteral(" reaching below the baseline."), body);
    return text;
}

bool write(const core::Ref<ui::View> &view, const QString &path)
{
    const QImage picture = ui::testing::snapshot(view.get(), QFileInfo(path).completeBaseName());
    if (!picture.save(path, "PNG")) {
        std::fprintf(stderr, "ui_demo_text: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s (%d x %d pixels)\n", qPrintable(path), picture.width(), picture.height());
    return true;
}

} // namespace

CORE_DEFINE_CLASS(FormulaSizedCell, ui::TextAttachmentCell, "TextDemoFormulaSizedCell") {}

namespace {

bool run(int argc, char **argv)
{
    QString png = QStringLiteral("ui_demo_text.png");
    QString png160 = QStringLiteral("ui_demo_text_160.png");
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--png")
            png = QString::fromLocal8Bit(argv[++i]);
        else if (QByteArray(argv[i]) == "--png160")
            png160 = QString::fromLocal8Bit(argv[++i]);
    }

    auto window = core::make<ui::Window>(core::Rect(100, 100, 400, 420), ui::StandardWindowMask);
    window->setTitle(QStringLiteral("ui_demo_text"));
    // The clip view shows the text view at its own scale: frame size over bounds size.
    auto clip = core::make<ui::View>(core::Rect(0, 0, 400, 420));
    window->contentView()->addSubview(clip);
    auto view = core::make<ui::TextView>(core::Rect(0, 0, 400, 420));
    clip->addSubview(view);
    view->textStorage()->setAttributedString(demoText());
    view->sizeToFit();
    window->makeKeyAndOrderFront(nullptr);
    ui::testing::drainRunLoop();
    const core::Rect used = view->layoutManager()->usedRectForTextContainer(view->textContainer());
    std::printf("text: %lld characters, %.1f by %.1f points\n", (long long)view->string().size(),
                used.size.width, used.size.height);
    bool ok = write(clip, png);

    // "160%": the clip view's bounds shrink by 1.5 and the text view keeps the width of
    // the clip view's bounds.
    const double factor = 1.5;
    window->setContentSize({400 * factor, 420 * factor});
    clip->setFrameSize({400 * factor, 420 * factor});
    clip->setBoundsSize({400, 420});
    view->setFrameSize({400, view->frame().size.height});
    ui::testing::drainRunLoop();
    return write(clip, png160) && ok;
}

} // namespace

int main(int argc, char **argv)
{
    int failures = 0;
    ui::testing::startHarness(argc, argv, [&failures](const QString &failure) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        ++failures;
    });
    const bool ok = run(argc, argv);
    ui::Application::shutDown();
    return ok && failures == 0 ? 0 : 1;
}
