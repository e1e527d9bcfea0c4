// Right-to-left and joining scripts, drawn by the text system and by the string drawing of
// cells, against Qt's own layout of the same text in the same fonts.
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/ImageContext.h>
#include <platform/ui/graphics/StringDrawing.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/testing/Input.h>
#include <platform/ui/text/LayoutManager.h>
#include <platform/ui/text/TextContainer.h>
#include <platform/ui/text/TextStorage.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>

#include <QDir>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using core::Ref;

namespace {

constexpr double Size = 24;
const core::Size Canvas{560, 40};

Ref<core::Dictionary> body()
{
    return core::Dictionary::with({{FontAttributeName, Font::fontWithNameSize("Helvetica", Size)}});
}

struct Laid
{
    Ref<TextStorage> storage = TextStorage::with();
    Ref<LayoutManager> manager = core::make<LayoutManager>();

    explicit Laid(const QString &line)
    {
        storage->addLayoutManager(manager);
        auto container = TextContainer::initWithContainerSize({Canvas.width + 10, 1e7});
        container->setLineFragmentPadding(0); // the lines start where a cell's text does
        manager->addTextContainer(container);
        storage->setAttributedString(core::AttributedString::with(line, body()));
        manager->ensureLayoutForTextContainer(manager->textContainers().front().get());
    }
};

// Qt's own drawing of the text system's layout of the line: the mirror document's lines
// drawn by Qt, in the fonts it chose, at the places it gave.
QImage drawnByQt(const QString &line)
{
    Laid laid(line);
    QImage image(int(Canvas.width), int(Canvas.height), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    const QTextBlock block = laid.manager->mirror().firstBlock();
    block.layout()->draw(&painter, QPointF(0, 0));
    return image;
}

QImage drawnByTheTextSystem(const QString &line)
{
    Laid laid(line);
    ImageContext drawing(Canvas, true, 1.0, Qt::white);
    laid.manager->drawGlyphsForGlyphRangeAtPoint({0, laid.storage->length()}, {0, 0});
    return drawing.takeImage();
}

QImage drawnInACell(const QString &line)
{
    ImageContext drawing(Canvas, true, 1.0, Qt::white);
    drawAtPointWithAttributes(line, {0, 0}, body());
    return drawing.takeImage();
}

// The share of columns holding ink that only one of the pictures inks: where the glyphs
// stand and what they cover along the line, whatever the small differences of their
// antialiased edges and of the line's height.
double mismatch(const QImage &a, const QImage &b)
{
    auto inked = [](const QImage &image, int x) {
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
        return false;
    };
    int either = 0, one = 0;
    for (int x = 0; x < a.width(); ++x) {
        const bool inA = inked(a, x), inB = inked(b, x);
        either += inA || inB;
        one += inA != inB;
    }
    return either ? double(one) / either : 1.0;
}

} // namespace

// A Hebrew, an Arabic and a mixed line come out as Qt lays them out (letters ordered from
// the right, Arabic joined) in the text system and in cells alike; a Latin line keeps the
// glyph layer's own drawing.
TEST(Shaping, RightToLeftAndJoiningLinesDrawAsQtLaysThemOut)
{
    const std::pair<const char *, QString> lines[] = {
        {"hebrew", QString::fromUtf8("שלום עולם ותודה")},
        {"arabic", QString::fromUtf8("مرحبا بالعالم ٣٤")},
        {"mixed", QString::fromUtf8("The word שלום and سلام mean peace")},
        {"latin", QStringLiteral("Plain Latin text, as before")},
    };
    using Drawer = QImage (*)(const QString &);
    const std::pair<const char *, Drawer> drawers[] = {{"text", drawnByTheTextSystem},
                                                       {"cell", drawnInACell}};
    for (const auto &[name, line] : lines) {
        const QImage qt = drawnByQt(line);
        QDir().mkpath(ui::testing::snapshotFolder());
        auto save = [&](const QImage &picture, const char *kind) {
            picture.save(ui::testing::snapshotFolder() +
                         QStringLiteral("/ui.text.Shaping.%1_%2.png")
                             .arg(QLatin1String(name), QLatin1String(kind)));
        };
        save(qt, "qt");
        for (const auto &[where, draw] : drawers) {
            SCOPED_TRACE(std::string(name) + " drawn as " + where);
            const QImage ours = draw(line);
            save(ours, where);
            EXPECT_LT(mismatch(ours, qt), 0.06);
        }
    }
}
