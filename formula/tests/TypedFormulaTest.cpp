// Formulas typed as a mathematician types them: the MathML each writes reads back to the
// same parts and is written again unchanged.
#include "TypedFormulas.h"

#include <platform/ui/graphics/TestFontScope.h>

#include <gtest/gtest.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

using namespace tessaline;

TEST(TypedFormula, TheMathMLReadsBackToTheSameParts)
{
    ui::TestFontScope testFaces;
    LogCapture log;
    std::vector<TypedFormula> formulas = typedFormulas();
    // A function name without an argument of its own keeps its place at the end of a row too.
    formulas.push_back(
        {"bare-function-name", "x+sin", "<apply><plus/><ci>x</ci><ci>sin</ci></apply>"});
    for (const TypedFormula &formula : formulas) {
        SCOPED_TRACE(formula.name);
        const core::Ref<ExpressionPart> row = typedRow(formula);
        const QString written = row->mathml();
        EXPECT_EQ(written, formula.mathml);
        auto read = core::make<ExpressionPart>();
        read->setMathml(written);
        EXPECT_EQ(shapeOf(*read), shapeOf(*row));
        EXPECT_EQ(read->mathml(), written);
        EXPECT_EQ(read->latexRepresentation(), row->latexRepresentation());
    }
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
}
