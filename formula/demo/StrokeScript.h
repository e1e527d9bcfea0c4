#pragma once

// Keystroke scripts: what quillary-formula types into a formula, and what the tests type.
// Characters stand for themselves; named codes in braces: {sup} {sub} {frac} {int} {root}
// {vec N} {mat R,C} {left} {right} {up} {down} {bs} {del} {upgrade} {downgrade} {accent};
// {choose NAME} is the function chooser's answer to its next run ({choose} cancels it).
#include <formula/strokes/QYStroke.h>

#include <platform/core/runtime/Ref.h>

#include <QString>

#include <deque>
#include <optional>
#include <vector>

namespace tessaline {

class ExpressionPart;

struct StrokeScript
{
    std::vector<core::Ref<QYStroke>> strokes;
    // The chooser's answers in turn; nothing stands for a cancel.
    std::deque<std::optional<QString>> chooserAnswers;
};

// The script's keystrokes; nothing, and the reason in `error`, for an unclosed brace or an
// unknown code.
[[nodiscard]] std::optional<StrokeScript> parseStrokeScript(const QString &script,
                                                            QString *error = nullptr);

// Types the keystrokes into the row; the answers in order, Y or N.
QString typeStrokes(ExpressionPart &row, const std::vector<core::Ref<QYStroke>> &strokes);

} // namespace tessaline
