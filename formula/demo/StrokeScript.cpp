/*
 * Reads a script into keystrokes and chooser answers, and types keystrokes into a row.
 * parseStrokeScript goes through the text once, turning each plain character into one stroke and
 * each braced code into a stroke or an answer; an error drops the whole result. typeStrokes takes
 * only the strokes, so the chooser answers are left to the caller.
 */
#include "StrokeScript.h"

#include <formula/parts/ExpressionPart.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <QHash>
#include <QStringList>

namespace tessaline {

std::optional<StrokeScript> parseStrokeScript(const QString &script, QString *error)
{
    static const QHash<QString, char16_t> named = {
        {QStringLiteral("sup"), superscriptStroke},
        {QStringLiteral("sub"), subscriptStroke},
        {QStringLiteral("frac"), fractionStroke},
        {QStringLiteral("int"), integralStroke},
        {QStringLiteral("root"), rootStroke},
        {QStringLiteral("upgrade"), upgradeStroke},
        {QStringLiteral("downgrade"), downgradeStroke},
        {QStringLiteral("accent"), vectorAccentStroke},
        {QStringLiteral("left"), LeftArrowKey},
        {QStringLiteral("right"), RightArrowKey},
        {QStringLiteral("up"), UpArrowKey},
        {QStringLiteral("down"), DownArrowKey},
        {QStringLiteral("bs"), BACKSPACE},
        {QStringLiteral("del"), DELETE},
    };
    StrokeScript parsed;
    for (qsizetype i = 0; i < script.size(); ++i) {
        if (script[i] != u'{') {
            parsed.strokes.push_back(QYStroke::strokeWithUnicode(script[i].unicode()));
            continue;
        }
        const qsizetype end = script.indexOf(u'}', i);
        if (end < 0) {
            if (error)
                *error = QStringLiteral("unclosed {");
            return std::nullopt;
        }
        const QString code = script.mid(i + 1, end - i - 1).trimmed();
        // Leaves i on the closing brace, and the loop's own step moves past it: x{sup}2 gives
        // three strokes.
        i = end;
        const QString name = code.section(u' ', 0, 0);
        const QString argument = code.section(u' ', 1).trimmed();
        // Answers go to a queue of their own, so only their order among themselves counts, not
        // where they stand between the strokes.
        if (name == QLatin1String("choose")) {
            parsed.chooserAnswers.push_back(argument.isEmpty() ? std::nullopt
                                                               : std::optional<QString>(argument));
        } else if (name == QLatin1String("vec") || name == QLatin1String("mat")) {
            std::vector<core::Id> parameters;
            // The counts are passed on as strings: {mat 2, 3} gives "2" and "3", with the blank
            // after the comma trimmed.
            for (const QString &count : argument.split(u','))
                parameters.push_back(core::str(count.trimmed()));
            parsed.strokes.push_back(QYStroke::strokeWithUnicodeParameters(
                name == QLatin1String("vec") ? vectorStroke : matrixStroke,
                core::Array::with(parameters)));
        } else if (named.contains(name)) {
            parsed.strokes.push_back(QYStroke::strokeWithUnicode(named.value(name)));
        } else {
            if (error)
                *error = QStringLiteral("unknown code {%1}").arg(code);
            return std::nullopt;
        }
    }
    return parsed;
}

QString typeStrokes(ExpressionPart &row, const std::vector<core::Ref<QYStroke>> &strokes)
{
    QString answers;
    // An N does not stop the typing, so the answer at index i belongs to the stroke at index i.
    for (const core::Ref<QYStroke> &stroke : strokes)
        answers += row.handleStroke(stroke) ? u'Y' : u'N';
    return answers;
}

} // namespace tessaline
