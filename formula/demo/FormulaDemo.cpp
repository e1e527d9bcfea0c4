// quillary-formula: the formula engine at work from the command line.
//   quillary-formula strokes MAP [--formula-mode]
//     reads one key-down per line from standard input (C escapes: \r \n \t \\ \xHH
//     \uHHHH; an empty line is an empty key-down), turns each into a keystroke through the
//     stroke map file MAP and prints the keystroke's code and parameters, or nil.
#include <formula/strokes/IntHexExtension.h>
#include <formula/strokes/QYStroke.h>
#include <formula/strokes/QYStrokeManager.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <QGuiApplication>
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
    std::fputs("usage: quillary-formula strokes MAP [--formula-mode]\n", stderr);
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

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool formulaMode = args.removeAll(QStringLiteral("--formula-mode")) > 0;
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == QLatin1String("strokes") && args.size() == 1)
        return strokes(args.first(), formulaMode);
    return usage();
}
