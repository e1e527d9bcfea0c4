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
//   quillary-formula MATHML [--test-font] [--png FILE --scale N]
//     reads the stored formula into a root row as the formula carrier does (with the vector
//     sub-lines it suggests), lays it out at 12 points and prints the layout tree (each part
//     with its class, kind, frame inside the formula, size, middle line and ascender), then
//     the LaTeX and the MathML written back; draws the formula into a PNG file at N pixels
//     per point (4 by default).
//   quillary-formula type SCRIPT [--test-font] [--png FILE --scale N]
//     types the keystroke script into an empty root row and prints the same. Characters
//     stand for themselves; named codes in braces: {sup} {sub} {frac} {int} {root} {vec N}
//     {mat R,C} {left} {right} {up} {down} {bs} {del} {upgrade} {downgrade} {accent};
//     {choose NAME} answers the function chooser's next run with NAME ({choose} cancels it;
//     a run without an answer is cancelled).
#include "PartDescription.h"
#include "PartSheet.h"
#include "StrokeScript.h"

#include <formula/chooser/SelectFunctionController.h>
#include <formula/mathml/MathMLExtension.h>
#include <formula/mathml/MathMLParser.h>
#include <formula/parts/ExpressionPart.h>
#include <formula/parts/Part.h>
#include <formula/parts/TextPart.h>
#include <formula/strokes/IntHexExtension.h>
#include <formula/strokes/QYStroke.h>
#include <formula/strokes/QYStrokeManager.h>

#include <platform/ui/graphics/TestFontScope.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QGuiApplication>
#include <QImage>
#include <QDeadlineTimer>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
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
               "       quillary-formula read MATHML [--test-font] [--png FILE]\n"
               "       quillary-formula MATHML [--test-font] [--png FILE --scale N]\n"
               "       quillary-formula type SCRIPT [--test-font] [--png FILE --scale N]\n",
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
        for (const QString &line : tessaline::detailsOf(*part))
            print(line);
    if (!png.isEmpty() && !tessaline::drawSideBySide(parts, 4.0f, 4.0).save(png, "PNG")) {
        std::fprintf(stderr, "quillary-formula: cannot write %s\n", qPrintable(png));
        return 1;
    }
    return 0;
}

// Lays the root out at 12 points, prints it and draws it.
int showRow(const core::Ref<tessaline::ExpressionPart> &row, const QString &png, double scale)
{
    row->setFontSize(12.0f);
    row->invalidateSize();
    const tessaline::FloatSize size = row->size();
    for (const QString &line : tessaline::layoutOf(*row, {{0, 0}, size}))
        print(line);
    const QString mathml = row->mathml();
    print(QStringLiteral("latex: ") + row->latexRepresentation());
    print(QStringLiteral("mathml: ") + (mathml.isNull() ? QStringLiteral("none") : mathml));
    if (!png.isEmpty() && !tessaline::drawSideBySide({row}, 4.0f, scale).save(png, "PNG")) {
        std::fprintf(stderr, "quillary-formula: cannot write %s\n", qPrintable(png));
        return 1;
    }
    return 0;
}

int formula(const QString &mathml, const QString &png, double scale)
{
    auto row = core::make<tessaline::ExpressionPart>();
    row->setMathml(mathml);
    row->useVectorSublines(row->suggestedVectorSublines());
    return showRow(row, png, scale);
}

// Answers the chooser from the script: each {choose} in turn, a cancel when none is left.
class ScriptedChooser : public tessaline::SelectFunctionController
{
public:
    std::optional<QString> runWithFunctions(const core::Ref<core::Array> &functions) override
    {
        QStringList names;
        for (const core::Id &name : *functions)
            names << core::textOf(name);
        std::optional<QString> answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        print(QStringLiteral("chooser: ") + names.join(u' ') + QStringLiteral(" -> ") +
              answer.value_or(QStringLiteral("cancelled")));
        return answer;
    }
    std::deque<std::optional<QString>> answers;
};

int type(const QString &script, const QString &png, double scale)
{
    QString error;
    std::optional<tessaline::StrokeScript> parsed = tessaline::parseStrokeScript(script, &error);
    if (!parsed) {
        std::fprintf(stderr, "quillary-formula: %s\n", qPrintable(error));
        return 2;
    }
    const auto chooser = core::make<ScriptedChooser>();
    chooser->answers = std::move(parsed->chooserAnswers);
    const auto previous = tessaline::SelectFunctionController::setController(chooser);
    auto row = core::make<tessaline::ExpressionPart>();
    row->setCursorToIndex(0);
    print(QStringLiteral("answers: ") + tessaline::typeStrokes(*row, parsed->strokes));
    core::RunLoop *loop = core::RunLoop::currentRunLoop();
    loop->runUntil([&] { return loop->pendingPerformCount() == 0; }, QDeadlineTimer(10000));
    const int result = showRow(row, png, scale);
    tessaline::SelectFunctionController::setController(previous);
    return result;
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
    double scale = 4.0;
    if (const qsizetype at = args.indexOf(QStringLiteral("--scale")); at >= 0) {
        bool ok = false;
        scale = at + 1 < args.size() ? args.at(at + 1).toDouble(&ok) : 0.0;
        if (!ok || scale <= 0.0 || scale > 64.0)
            return usage();
        args.remove(at, 2);
    }
    if (args.isEmpty())
        return usage();
    std::optional<ui::TestFontScope> testFaces;
    if (testFont)
        testFaces.emplace();
    const QString command = args.takeFirst();
    if (command == QLatin1String("strokes") && args.size() == 1)
        return strokes(args.first(), formulaMode);
    if (command == QLatin1String("scan") && args.size() == 1)
        return scan(args.first());
    if (command == QLatin1String("read") && args.size() == 1)
        return read(args.first(), png);
    if (command == QLatin1String("type") && args.size() == 1)
        return type(args.first(), png, scale);
    if (args.isEmpty() && command.trimmed().startsWith(u'<'))
        return formula(command, png, scale);
    return usage();
}
