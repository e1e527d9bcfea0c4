#pragma once

// What the tests of the expression row share: keystroke scripts typed into a root row and a
// chooser that answers from the test. Parts are described by shapeOf (PartDescription).
#include "PartTesting.h"

#include <formula/demo/PartDescription.h>
#include <formula/demo/StrokeScript.h>

#include <formula/chooser/SelectFunctionController.h>
#include <formula/parts/ExpressionPart.h>
#include <formula/parts/TextPart.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <QStringList>

#include <optional>

// Stands in for the shared chooser while it lives: records what each run offered and
// answers the set answer.
class ChooserDouble : public tessaline::SelectFunctionController
{
public:
    std::optional<QString> runWithFunctions(const core::Ref<core::Array> &functions) override
    {
        QStringList names;
        for (const core::Id &name : *functions)
            names << core::textOf(name);
        offered.push_back(names);
        return answer;
    }
    std::optional<QString> answer;
    std::vector<QStringList> offered;
};

class ChooserScope
{
public:
    ChooserScope() : chooser(core::make<ChooserDouble>())
    {
        _previous = tessaline::SelectFunctionController::setController(chooser);
    }
    ~ChooserScope() { tessaline::SelectFunctionController::setController(_previous); }
    ChooserScope(const ChooserScope &) = delete;
    ChooserScope &operator=(const ChooserScope &) = delete;

    core::Ref<ChooserDouble> chooser;

private:
    core::Ref<tessaline::SelectFunctionController> _previous;
};

// A root row in CACTIVATED with the cursor at 0.
inline core::Ref<tessaline::ExpressionPart> activeRow()
{
    auto row = core::make<tessaline::ExpressionPart>();
    row->setCursorToIndex(0);
    return row;
}

// Types the keystroke script (StrokeScript); the answers in order, Y or N.
inline QString typeText(tessaline::ExpressionPart &row, const QString &script)
{
    return tessaline::typeStrokes(row, tessaline::parseStrokeScript(script).value().strokes);
}
