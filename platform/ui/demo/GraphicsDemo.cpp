// ui_demo_graphics: the graphics layer at work, into PNG files; it opens no window.
//   ui_demo_graphics sampler [--png FILE]
//   ui_demo_graphics glyphs NAME SIZE TEXT [--test-font] [--png FILE --scale N]
//   ui_demo_graphics pieces [--png FILE] [--size N]
#include <platform/ui/graphics/BezierPath.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GlyphGenerator.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/ImageContext.h>
#include <platform/ui/graphics/StringDrawing.h>
#include <platform/ui/graphics/TestFontScope.h>

#include <platform/core/system/Bundle.h>
#include <platform/core/values/Dictionary.h>

#include <QGuiApplication>
#include <QImage>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>

using core::Point;
using core::Rect;
using core::Ref;
using core::Size;

namespace {

// Adds the line feed itself, so callers pass a line without one. Results go to stdout, while
// errors and the usage text go to stderr.
void print(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
}

int usage()
{
    std::fputs("usage: ui_demo_graphics sampler [--png FILE]\n"
               "       ui_demo_graphics glyphs NAME SIZE TEXT [--test-font] [--png FILE "
               "--scale N]\n"
               "       ui_demo_graphics pieces [--png FILE] [--size N]\n",
               stderr);
    // Wrong arguments give exit status 2; a missing font or a file that cannot be written gives 1,
    // so a script can tell them apart.
    return 2;
}

Ref<core::Dictionary> attributes(const Ref<ui::Font> &font,
                                 const Ref<ui::Color> &colour = ui::Color::blackColor())
{
    return core::Dictionary::with(
        {{ui::FontAttributeName, font}, {ui::ForegroundColorAttributeName, colour}});
}

// Draws in black system font on the current context, so the point is read in that context's
// orientation.
void label(const QString &text, Point at, double size = 10)
{
    ui::drawAtPointWithAttributes(text, at, attributes(ui::Font::systemFontOfSize(size)));
}

// The result decides the exit status of the commands, which turn false into 1.
bool save(const QImage &image, const QString &path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    print(QStringLiteral("wrote %1 (%2 x %3 pixels)")
              .arg(path)
              .arg(image.width())
              .arg(image.height()));
    return true;
}

// Part of the sampler: the TIFF resource and the PDF figure composited at one point of a
// flipped or an unflipped canvas; the point is marked by a red cross. Both images stand
// upright and reach upward from the point in either orientation.
QImage compositePanel(bool flipped, const Ref<ui::Image> &tiff, const Ref<ui::Image> &pdf)
{
    ui::ImageContext panel({300, 90}, flipped, 1.0, Qt::white);
    ui::Color::colorWithDeviceWhiteAlpha(0.93, 1)->set();
    ui::RectFill({0, 0, 300, 90});
    // The point lies 20 above the panel's bottom edge in both: y = 70 downward, y = 20 upward.
    const double y = flipped ? 70 : 20;
    const Point points[2] = {{20, y}, {80, y}};
    // An image that could not be loaded is left out, but its cross is still drawn, so the gap
    // shows in the picture.
    if (tiff)
        tiff->compositeToPointOperation(points[0]);
    if (pdf)
        pdf->compositeToPointOperation(points[1]);
    // The crosses are drawn after the images so that they stay visible on top of them.
    ui::Color::redColor()->set();
    for (Point p : points) {
        ui::BezierPath::strokeLineFromPointToPoint({p.x - 4, p.y}, {p.x + 4, p.y});
        ui::BezierPath::strokeLineFromPointToPoint({p.x, p.y - 4}, {p.x, p.y + 4});
    }
    // Both captions stand near the upper edge: y = 4 downward is 4 below it, and y = 74 upward in
    // a panel 90 high is 16 below it.
    label(flipped ? QStringLiteral("flipped: points at y = 70, y downward")
                  : QStringLiteral("unflipped: points at y = 20, y upward"),
          flipped ? Point{140, 4} : Point{140, 74}, 9);
    return panel.takeImage();
}

// Draws one page from top to bottom. The variable y is the running position: each section draws at
// y and then moves it on by its own height, so a new section needs its own step and perhaps a
// taller page.
int sampler(const QString &png)
{
    const Size page{660, 560};
    // The page is flipped, so y grows downward and adding to it moves down the page.
    ui::ImageContext context(page, true, 1.0, Qt::white);
    label(QStringLiteral("ui_demo_graphics sampler: one point is one pixel"), {16, 10}, 14);

    // Colours of the system, as swatches.
    struct Swatch
    {
        QString name;
        Ref<ui::Color> colour;
    };
    const std::vector<Swatch> swatches = {
        {QStringLiteral("container"),
         ui::Color::colorWithDeviceRedGreenBlueAlpha(115 / 255.0, 161 / 255.0, 1.0, 1.0)},
        {QStringLiteral("raw LaTeX"),
         ui::Color::colorWithDeviceRedGreenBlueAlpha(0.0, 0.290196, 0.0235294, 1.0)},
        {QStringLiteral("black"), ui::Color::blackColor()},
        {QStringLiteral("white"), ui::Color::whiteColor()},
        {QStringLiteral("light grey"), ui::Color::lightGrayColor()},
        {QStringLiteral("grey"), ui::Color::grayColor()},
        {QStringLiteral("dark grey"), ui::Color::darkGrayColor()},
        {QStringLiteral("red"), ui::Color::redColor()},
        {QStringLiteral("green"), ui::Color::greenColor()},
        {QStringLiteral("blue"), ui::Color::blueColor()},
    };
    // Each swatch is 56 wide with a step of 64, which leaves gaps of 8. The ten of them end at 16
    // + 9 * 64 + 56 = 648, inside the page width of 660; an eleventh would not fit.
    double x = 16;
    for (const Swatch &s : swatches) {
        s.colour->set();
        ui::RectFill({x, 36, 56, 28});
        // The black outline keeps the white swatch visible on the white page.
        ui::Color::blackColor()->set();
        ui::FrameRect({x, 36, 56, 28});
        label(s.name, {x, 68}, 9);
        x += 64;
    }

    // A line in each name of the font table at the size its callers use.
    struct Line
    {
        QString name;
        double size;
    };
    const std::vector<Line> lines = {
        {QStringLiteral("Helvetica"), 12},         {QStringLiteral("Helvetica-Bold"), 15},
        {QStringLiteral("Times-Bold"), 13},        {QStringLiteral("Times-Italic"), 13},
        {QStringLiteral("Times-BoldItalic"), 13},  {QStringLiteral("Courier"), 12},
        {QStringLiteral("Georgia-Italic"), 12},    {QStringLiteral("Georgia-BoldItalic"), 12},
        {QStringLiteral("DejaVuSans"), 12},        {QStringLiteral("DejaVuSerif"), 12},
        {QStringLiteral("DejaVuMathTeXGyre"), 12},
    };
    double y = 92;
    for (const Line &l : lines) {
        Ref<ui::Font> font = ui::Font::fontWithNameSize(l.name, l.size);
        // A missing font costs its sample line but not the page. There are no metrics to step by,
        // so a fixed 18 is used.
        if (!font) {
            label(QStringLiteral("%1 %2: not installed").arg(l.name).arg(l.size), {16, y});
            y += 18;
            continue;
        }
        // Shows the name asked for next to the face actually found, which may differ.
        const QString text = QStringLiteral("%1 %2 (%3): Hamburgefonts 0123 x + y = z, αβγ")
                                 .arg(l.name)
                                 .arg(l.size)
                                 .arg(font->faceName());
        ui::drawAtPointWithAttributes(text, {16, y}, attributes(font));
        y += font->defaultLineHeightForFont() + 3;
    }
    // "Symbol": the pieces, by glyph identifier, on one baseline.
    if (Ref<ui::Font> symbol = ui::Font::fontWithNameSize(QStringLiteral("Symbol"), 12)) {
        label(QStringLiteral("Symbol 12 (%1), pieces by identifier:").arg(symbol->faceName()),
              {16, y});
        double gx = 300;
        ui::Color::blackColor()->set();
        // The order follows the stacks in pieces(): 71, 147, 72 are the integral's upper,
        // extension and lower pieces, then come the fences, and 171 is the bar.
        for (ui::Glyph g : {71u, 147u, 72u, 163u, 178u, 164u, 165u, 180u, 166u, 149u, 179u, 150u,
                            151u, 181u, 152u, 171u}) {
            // showGlyph takes a point on the baseline, here 14 below the top of the row.
            ui::GraphicsContext::currentContext()->canvas().showGlyph(symbol, g, {gx, y + 14});
            gx += symbol->advancementForGlyph(g).width + 4;
        }
        y += 30;
    }

    // The TIFF resource and the PDF figure composited into both orientations.
    Ref<ui::Image> tiff = ui::Image::imageNamed(QStringLiteral("Quadrants"));
    // Stays null when there is no main bundle; compositePanel accepts that.
    Ref<ui::Image> pdf;
    if (Ref<core::Bundle> main = core::Bundle::mainBundle())
        pdf = ui::Image::initWithContentsOfFile(
            main->pathForResourceOfType(QStringLiteral("figure"), QStringLiteral("pdf")));
    label(QStringLiteral("Quadrants.tiff and figure.pdf composited at the red crosses:"), {16, y});
    y += 16;
    // Each panel draws into an ImageContext of its own, which ends with the call. The labels
    // further down rely on the page being the current context again.
    const QImage flipped = compositePanel(true, tiff, pdf);
    const QImage unflipped = compositePanel(false, tiff, pdf);
    // The panels are 300 wide, so the first ends at 316 and the second, from 336 to 636, leaves a
    // gap of 20 and fits the page.
    context.painter().drawImage(QPointF(16, y), flipped);
    context.painter().drawImage(QPointF(336, y), unflipped);
    y += 100;

    // The formula editor's dashed frame of an empty slot (8 x 12 at 12 points), and the
    // same dashes on a larger frame, beside the light grey of a selected part.
    label(QStringLiteral("dashed frames (width 1, dash 4 on 2 off) and a selected part's grey:"),
          {16, y});
    y += 18;
    const double dash[2] = {4.0, 2.0};
    // The half-pixel offsets put a line of width 1 exactly on a pixel column or row: centred on
    // 16.5 it covers 16 to 17, where 16 would blur it over two.
    for (const Rect &r : {Rect{16.5, y + 0.5, 8, 12}, Rect{40.5, y + 0.5, 60, 24}}) {
        auto frame = ui::BezierPath::bezierPathWithRect(r);
        // The pattern has two entries, 4 on and 2 off, and starts at its beginning (phase 0).
        frame->setLineDashCountPhase(dash, 2, 0);
        ui::Color::blackColor()->set();
        frame->stroke();
    }
    ui::Color::lightGrayColor()->set();
    ui::RectFill({120, y, 60, 24});
    // The letter is drawn after the grey, as text within a selection would be.
    ui::drawAtPointWithAttributes(
        QStringLiteral("x"), {144, y + 5},
        attributes(ui::Font::fontWithNameSize(QStringLiteral("Georgia-Italic"), 12)));
    return save(context.takeImage(), png) ? 0 : 1;
}

// Formats a box as x, y, width and height with up to six significant digits each.
QString boxText(const Rect &r)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(r.origin.x, 0, 'g', 6)
        .arg(r.origin.y, 0, 'g', 6)
        .arg(r.size.width, 0, 'g', 6)
        .arg(r.size.height, 0, 'g', 6);
}

// Works in two passes. The first prints the metrics of each glyph and gathers the pen positions
// and the united ink box; the second, run only when a file is named, uses these to size the page
// and draw.
int glyphs(const QString &name, double size, const QString &text, const QString &png, double scale)
{
    Ref<ui::Font> font = ui::Font::fontWithNameSize(name, size);
    if (!font) {
        std::fprintf(stderr, "no font named %s\n", qPrintable(name));
        return 1;
    }
    print(QStringLiteral("%1: face %2, ascender %3, descender %4, cap height %5, line %6")
              .arg(font->description(), font->faceName())
              .arg(font->ascender(), 0, 'g', 6)
              .arg(font->descender(), 0, 'g', 6)
              .arg(font->capHeight(), 0, 'g', 6)
              .arg(font->defaultLineHeightForFont(), 0, 'g', 6));
    // Entry i is matched with text[i] below, so the list must not be longer than the text in
    // UTF-16 units. An entry with NullGlyph is printed as part of a pair.
    const std::vector<ui::GeneratedGlyph> generated =
        ui::GlyphGenerator::glyphsForString(text, font);
    double pen = 0;
    Rect united;
    std::vector<double> pens;
    for (size_t i = 0; i < generated.size(); ++i) {
        const ui::GeneratedGlyph &g = generated[i];
        // Metrics come from the entry's own font, which can be another face than the one asked
        // for; the drawing below uses the same font.
        const Rect ink = g.font->boundingRectForGlyph(g.glyph);
        const double advance = g.font->advancementForGlyph(g.glyph).width;
        print(QStringLiteral("%1 U+%2 %3 face %4 glyph %5 ink %6 advance %7")
                  .arg(i)
                  .arg(text[qsizetype(i)].unicode(), 4, 16, QLatin1Char('0'))
                  .arg(g.glyph == ui::NullGlyph ? QStringLiteral("(pair)")
                                                : QString(text[qsizetype(i)]))
                  .arg(g.font->faceName())
                  .arg(g.glyph == ui::NullGlyph ? QStringLiteral("null") : QString::number(g.glyph))
                  .arg(boxText(ink))
                  .arg(advance, 0, 'g', 6));
        // The position before the advance is stored, since the drawing pass places each glyph
        // where its predecessors ended.
        pens.push_back(pen);
        // Ink boxes are relative to their own glyph's origin. After an advance of 7, ink that
        // starts at 1 lies at 8 in the line.
        united = united.unionRect(ink.offsetBy(pen, 0));
        pen += advance;
    }
    print(QStringLiteral("width %1, ink box %2").arg(pen, 0, 'g', 6).arg(boxText(united)));
    if (png.isEmpty())
        return 0;
    // Unflipped, as the glyph metrics are: baseline at y = descent + margin.
    const double margin = 4;
    // Takes the larger of the font's descent and the real ink, so deep glyphs are not cut off.
    // With a descender of -3 and ink down to -5, below is 5 and the baseline lies at 4 + 5 = 9.
    const double below = std::max(-font->descender(), -united.minY());
    const double above = std::max(font->ascender(), united.maxY());
    // The width is the sum of the advances plus both margins; ink reaching past the advances has
    // just the margin to extend into.
    const Size page{pen + 2 * margin, above + below + 2 * margin};
    ui::ImageContext context(page, false, scale, Qt::white);
    const double baseline = margin + below;
    ui::Color::colorWithDeviceRedGreenBlueAlpha(0.85, 0.9, 1, 1)->set();
    for (size_t i = 0; i < generated.size(); ++i) {
        const Rect ink = generated[i].font->boundingRectForGlyph(generated[i].glyph);
        // Glyphs without ink, such as a space, get no box.
        if (!ink.isEmpty())
            ui::RectFill(ink.offsetBy(margin + pens[i], baseline));
    }
    ui::Color::colorWithDeviceRedGreenBlueAlpha(1, 0.5, 0.5, 1)->set();
    ui::BezierPath::strokeLineFromPointToPoint({0, baseline}, {page.width, baseline});
    ui::Color::blackColor()->set();
    // The glyphs come last, over their ink boxes and the baseline, so that neither hides them.
    for (size_t i = 0; i < generated.size(); ++i)
        ui::GraphicsContext::currentContext()->canvas().showGlyph(
            generated[i].font, generated[i].glyph, {margin + pens[i], baseline});
    return save(context.takeImage(), png) ? 0 : 1;
}

// Prints the metrics of the pieces and, when a file is named, draws each stack assembled to show
// whether the pieces join.
int pieces(const QString &png, double size)
{
    Ref<ui::Font> symbol = ui::Font::fontWithNameSize(QStringLiteral("Symbol"), size);
    if (!symbol) {
        std::fprintf(stderr, "the Symbol piece font is not available\n");
        return 1;
    }
    struct Stack
    {
        QString name;
        ui::Glyph upper, extension, lower;
    };
    // The bar has a single piece, used in all three roles, so the loops need no special case.
    const std::vector<Stack> stacks = {
        {QStringLiteral("integral"), 71, 147, 72},  {QStringLiteral("( left"), 163, 178, 164},
        {QStringLiteral(") right"), 165, 180, 166}, {QStringLiteral("[ left"), 149, 179, 150},
        {QStringLiteral("] right"), 151, 181, 152}, {QStringLiteral("| bar"), 171, 171, 171},
    };
    print(QStringLiteral("%1: ascender %2, descender %3")
              .arg(symbol->description())
              .arg(symbol->ascender(), 0, 'g', 6)
              .arg(symbol->descender(), 0, 'g', 6));
    for (const Stack &s : stacks)
        for (ui::Glyph g : {s.upper, s.extension, s.lower})
            print(QStringLiteral("%1 glyph %2 ink %3 advance %4")
                      .arg(s.name)
                      .arg(g)
                      .arg(boxText(symbol->boundingRectForGlyph(g)))
                      .arg(symbol->advancementForGlyph(g).width, 0, 'g', 6));
    if (png.isEmpty())
        return 0;
    // Page measures follow the size. At 48 a column is 67.2 wide, so six stacks need 403.2 + 20 =
    // 423.2, and the height is 24 + 240 + 20 = 284.
    const double column = size * 1.4;
    const double top = 24;
    ui::ImageContext context({column * double(stacks.size()) + 20, top + size * 5 + 20}, true, 1.0,
                             Qt::white);
    label(QStringLiteral("upper, two extensions, lower; the bars left of each piece span its ink"),
          {10, 4});
    double x = 20;
    for (const Stack &s : stacks) {
        // As the integral and the fences stack them: the upper piece's ink top at the top,
        // each next piece's ink top on the ink bottom before it (y downward here).
        double edge = top;
        const ui::Glyph order[4] = {s.upper, s.extension, s.extension, s.lower};
        for (int k = 0; k < 4; ++k) {
            const Rect ink = symbol->boundingRectForGlyph(order[k]);
            // Ink boxes count upward from the baseline while the page counts downward, so the ink
            // top lies maxY above the baseline. With edge 24 and ink from -10 to 40, the baseline
            // is 64 and the ink bottom, the next edge, is 64 + 10 = 74.
            const double baseline = edge + ink.maxY();
            const Rect drawn{x + ink.minX(), edge, ink.size.width, ink.size.height};
            ui::Color::blackColor()->set();
            ui::GraphicsContext::currentContext()->canvas().showGlyph(symbol, order[k],
                                                                      {x, baseline});
            (k % 2 ? ui::Color::blueColor() : ui::Color::redColor())->set();
            // The bar stands 3 left of the ink and is 2 wide. Its colour alternates from piece to
            // piece, so a gap or an overlap at a joint can be seen.
            ui::FrameRect({drawn.minX() - 3, drawn.minY(), 2, drawn.height()});
            edge = baseline - ink.minY();
        }
        // After the loop, edge is the ink bottom of the lowest piece, so the name goes just under
        // the stack.
        label(s.name, {x - 6, edge + 4}, 9);
        x += column;
    }
    return save(context.takeImage(), png) ? 0 : 1;
}

} // namespace

// Takes the options out of the argument list first, wherever they stand, so that the command and
// its positional arguments can then be checked by count.
int main(int argc, char **argv)
{
    // This has to happen before QGuiApplication is constructed, which picks its platform then. The
    // offscreen platform needs no display; a value already set by the user is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Returns the value after the name and removes both from args. A name in last place has no
    // value and stays in the list, so "sampler --png" still has an argument left over and ends in
    // the usage text.
    auto option = [&](const QString &name) -> std::optional<QString> {
        const qsizetype i = args.indexOf(name);
        if (i < 0 || i + 1 >= args.size())
            return std::nullopt;
        const QString value = args.at(i + 1);
        args.remove(i, 2);
        return value;
    };
    // Removed before the options with values are read, so that it cannot be taken for the value of
    // one.
    const bool testFont = args.removeAll(QStringLiteral("--test-font")) > 0;
    // Declared outside the if so that the scope lasts until main returns, covering the font
    // lookups of each command. Being declared after app, it is also destroyed before it.
    std::unique_ptr<ui::TestFontScope> testFaces;
    if (testFont)
        testFaces = std::make_unique<ui::TestFontScope>();
    const std::optional<QString> png = option(QStringLiteral("--png"));
    const std::optional<QString> scale = option(QStringLiteral("--scale"));
    const std::optional<QString> size = option(QStringLiteral("--size"));
    if (args.isEmpty())
        return usage();
    // With the command taken off, the remaining count must match exactly: none for sampler and
    // pieces, three for glyphs.
    const QString command = args.takeFirst();
    // The sampler has no text output apart from the save message, so it falls back to a default
    // file name; the other two commands take an empty name to mean no picture.
    if (command == QLatin1String("sampler") && args.isEmpty())
        return sampler(png.value_or(QStringLiteral("ui_demo_graphics.png")));
    if (command == QLatin1String("glyphs") && args.size() == 3) {
        bool ok = false;
        const double pointSize = args.at(1).toDouble(&ok);
        const double factor = scale ? scale->toDouble() : 1.0;
        // Text that is not a number converts to 0 and is refused here. The negated comparison also
        // refuses NaN, which factor <= 0 would let through.
        if (!ok || !(factor > 0))
            return usage();
        return glyphs(args.at(0), pointSize, args.at(2), png.value_or(QString()), factor);
    }
    // The size is 48 points unless given.
    if (command == QLatin1String("pieces") && args.isEmpty())
        return pieces(png.value_or(QString()), size ? size->toDouble() : 48.0);
    return usage();
}
