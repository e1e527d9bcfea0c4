// quillary-formula: the formula engine at work from the command line.
//   quillary-formula strokes MAP [--formula-mode]
//     reads one key-down per line from standard input (C escapes: \r \n \t \\ \xHH
//     \uHHHH; an empty line is an empty key-down), turns each into a keystroke through the
//     stroke map file MAP and prints the keystroke's code and parameters, or nil.
//   quillary-formula scan TEXT
//     cuts the elements of the text one after the other, each from where the one before
//     stopped, and prints the name, attributes, contents and stop index of each.
//   quillary-formula read MATHML [--test-font] [--png FILE]
//     reads the stored formula into parts and prints each part (class, kind, flags,
//     contents, size, ascender, middle line, glyph locations) with the MathML and the LaTeX
//     it writes; draws the parts one after another, each frame outlined, into a PNG file.
//     --test-font lays out with the fixed-metric test faces.
#include "PartSheet.h"

#include <formula/mathml/MathMLExtension.h>
#include <formula/mathml/MathMLParser.h>
#include <formula/parts/Part.h>
#include <formula/parts/TextPart.h>
#include <formula/strokes/IntHexExtension.h>
#include <formula/strokes/QYStroke.h>
#include <formula/strokes/QYStrokeManager.h>

#include <platform/ui/graphics/TestFontScope.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QGuiApplication>
#include <QImage>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

using tessaline::QYStroke;
using tessaline::QYStrokeManager;

namespace {

void print(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
}

int usage()
{
    std::fputs("usage: quillary-formula strokes MAP [--formula-mode]\n"
               "       quillary-formula scan TEXT\n"
               "       quillary-formula read MATHML [--test-font] [--png FILE]\n",
               stderr);
    return 2;
}

// The key-down's characters with the escapes resolved; nothing for a bad escape.
std::optional<QString> unescape(const QString &line)
{
    QString out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != u'\\') {
            out += line[i];
            continue;
        }
        if (++i >= line.size())
            return std::nullopt;
        const QChar e = line[i];
        if (e == u'r' || e == u'n' || e == u't' || e == u'\\') {
            out += e == u'r' ? u'\r' : e == u'n' ? u'\n' : e == u't' ? u'\t' : u'\\';
            continue;
        }
        const int digits = e == u'x' ? 2 : e == u'u' ? 4 : 0;
        const QString hex = line.mid(i + 1, digits);
        const bool isHex = std::all_of(hex.begin(), hex.end(), [](QChar ch) {
            return ch.unicode() < 0x80 && std::isxdigit(ch.unicode());
        });
        if (digits == 0 || hex.size() != digits || !isHex)
            return std::nullopt;
        const auto code = char16_t(tessaline::intFromHexRepresentation(hex));
        out += QChar(code);
        i += digits;
    }
    return out;
}

QString describeStroke(const core::Ref<QYStroke> &stroke)
{
    if (!stroke)
        return QStringLiteral("nil");
    QString text =
        QStringLiteral("U+%1").arg(QString::number(stroke->strokecode(), 16).toUpper(), 4, u'0');
    if (stroke->parameters())
        for (const core::Id &parameter : *stroke->parameters())
            text += QStringLiteral(" \"%1\"").arg(core::textOf(parameter));
    return text;
}

int strokes(const QString &mapPath, bool formulaMode)
{
    if (!QYStrokeManager::initializeStrokesFromPath(mapPath)) {
        std::fprintf(stderr, "quillary-formula: no stroke map read from %s\n", qPrintable(mapPath));
        return 1;
    }
    QYStrokeManager manager;
    std::string bytes;
    for (int lineNumber = 1; std::getline(std::cin, bytes); ++lineNumber) {
        const std::optional<QString> characters = unescape(QString::fromStdString(bytes));
        if (!characters) {
            std::fprintf(stderr, "quillary-formula: line %d: bad escape\n", lineNumber);
            return 1;
        }
        print(describeStroke(manager.strokeForKeyDownFormulaMode(*characters, formulaMode)));
    }
    return 0;
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

int scan(const QString &text)
{
    qsizetype at = 0;
    int found = 0;
    for (;;) {
        QString tag;
        core::Ref<core::MutableDictionary> attributes;
        qsizetype stop = 0;
        const std::optional<QString> contents =
            tessaline::contentsForTagAttributesStartLocationStopLocation(text, &tag, &attributes,
                                                                         at, &stop);
        if (!contents)
            break;
        QStringList pairs;
        const core::Ref<core::Array> keys = attributes->allKeys();
        for (const core::Id &key : *keys)
            pairs << core::textOf(key) + u'=' + quoted(core::textOf(attributes->objectForKey(key)));
        print(QStringLiteral("%1 attributes={%2} contents=%3 stop=%4")
                  .arg(tag, pairs.join(u' '), quoted(*contents))
                  .arg(stop));
        ++found;
        at = stop;
    }
    if (found == 0) {
        std::fputs("quillary-formula: no element\n", stderr);
        return 1;
    }
    return 0;
}

QString kindName(tessaline::PARTKIND kind)
{
    switch (kind) {
    case tessaline::PKUNKNOWN:
        return QStringLiteral("PKUNKNOWN");
    case tessaline::PKIDENTIFIER:
        return QStringLiteral("PKIDENTIFIER");
    case tessaline::PKNUMBER:
        return QStringLiteral("PKNUMBER");
    case tessaline::PKFUNCTION:
        return QStringLiteral("PKFUNCTION");
    case tessaline::PKOPERATOR:
        return QStringLiteral("PKOPERATOR");
    case tessaline::PKNAME:
        return QStringLiteral("PKNAME");
    }
    return QString::number(int(kind));
}

void describePart(tessaline::Part &part)
{
    using tessaline::floatText;
    const tessaline::FloatSize size = part.size();
    QString line = part.className() + QStringLiteral(" kind=") + kindName(part.kind());
    QStringList glyphs;
    if (auto *text = dynamic_cast<tessaline::TextPart *>(&part)) {
        QStringList flags;
        if (text->isVector())
            flags << QStringLiteral("vector");
        if (text->isPresentation())
            flags << QStringLiteral("presentation");
        line += QStringLiteral(" flags=") +
                (flags.isEmpty() ? QStringLiteral("none") : flags.join(u','));
        line += QStringLiteral(" contents=") + quoted(text->contents());
        for (const core::Ref<tessaline::GlyphObject> &glyph : text->glyphObjects())
            glyphs << glyph->location().toString();
    }
    line += QStringLiteral(" size=") + size.toString();
    if (part.hasAscender())
        line += QStringLiteral(" ascender=") + floatText(part.ascender());
    line += QStringLiteral(" middleline=") + floatText(part.middleline());
    if (!glyphs.isEmpty())
        line += QStringLiteral(" glyphs=") + glyphs.join(u' ');
    print(line);
    print(QStringLiteral("  mathml: ") + part.mathml());
    print(QStringLiteral("  latex: ") + part.latexRepresentation());
}

int read(const QString &mathml, const QString &png)
{
    const core::Ref<core::Array> read = tessaline::MathMLParser::partsForSequence(mathml);
    if (!read || read->isEmpty()) {
        std::fputs("quillary-formula: no parts read\n", stderr);
        return 1;
    }
    std::vector<core::Ref<tessaline::Part>> parts;
    for (const core::Id &part : *read)
        parts.push_back(core::cast<tessaline::Part>(part));
    for (const core::Ref<tessaline::Part> &part : parts)
        describePart(*part);
    if (!png.isEmpty() && !tessaline::drawSideBySide(parts, 4.0f, 4.0).save(png, "PNG")) {
        std::fprintf(stderr, "quillary-formula: cannot write %s\n", qPrintable(png));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool formulaMode = args.removeAll(QStringLiteral("--formula-mode")) > 0;
    const bool testFont = args.removeAll(QStringLiteral("--test-font")) > 0;
    QString png;
    if (const qsizetype at = args.indexOf(QStringLiteral("--png")); at >= 0) {
        if (at + 1 >= args.size())
            return usage();
        png = args.at(at + 1);
        args.remove(at, 2);
    }
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == QLatin1String("strokes") && args.size() == 1)
        return strokes(args.first(), formulaMode);
    if (command == QLatin1String("scan") && args.size() == 1)
        return scan(args.first());
    if (command == QLatin1String("read") && args.size() == 1) {
        std::optional<ui::TestFontScope> testFaces;
        if (testFont)
            testFaces.emplace();
        return read(args.first(), png);
    }
    return usage();
}
