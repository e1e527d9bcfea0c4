/*
 * Checks the binding table through its look-ups by stroke, MathML name and class name, all of
 * which must lead to the same entry. A second test reads an entry through key-value access, where
 * the values come back as runtime objects and not as plain C++ values.
 */
#include <formula/strokes/QYStroke.h>
#include <formula/tables/BindingManager.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace tessaline;

TEST(BindingManager, LooksUpByStrokeMathMLAndClassName)
{
    const struct
    {
        const char *className;
        const char *mathml;
        char16_t stroke;
    } table[] = {
        {"PowerPart", "power", superscriptStroke},
        {"FractionPart", "divide", fractionStroke},
        {"IntegralPart", "int", integralStroke},
        {"RootPart", "root", rootStroke},
    };
    for (const auto &row : table) {
        const auto binding = BindingManager::bindingForStroke(row.stroke);
        // Stops the test here when there is no entry, as the lines below dereference it.
        ASSERT_TRUE(binding) << row.className;
        EXPECT_EQ(binding->className(), row.className);
        EXPECT_EQ(binding->mathml(), row.mathml);
        EXPECT_EQ(BindingManager::bindingForMathML(row.mathml), binding);
        EXPECT_EQ(BindingManager::bindingForClassName(row.className), binding);
        EXPECT_PRED_FORMAT2(sameObjects, binding->strokeNumber(), core::num(int(row.stroke)));
    }
    // Subscript and matrix have strokes of their own but no entry in this table, just like an
    // ordinary letter.
    for (const char16_t none : {char16_t(subscriptStroke), char16_t(matrixStroke), char16_t(u'x')})
        EXPECT_EQ(BindingManager::bindingForStroke(none), nullptr) << int(none);
    EXPECT_EQ(BindingManager::bindingForMathML("times"), nullptr);
    EXPECT_EQ(BindingManager::bindingForClassName("SubPart"), nullptr);
}

// The keys by which the design filters the table read through key-value access.
TEST(BindingManager, EntriesAnswerTheirKeys)
{
    const auto power = BindingManager::bindingForStroke(superscriptStroke);
    EXPECT_EQ(core::textOf(power->valueForKey("className")), "PowerPart");
    EXPECT_EQ(core::textOf(power->valueForKey("mathml")), "power");
    // The literal pins the code of superscriptStroke, which the test above compares only with the
    // constant itself.
    EXPECT_PRED_FORMAT2(sameObjects, power->valueForKey("strokeNumber"), core::num(0xE001));
    EXPECT_EQ(power->classObject()->name(), "Binding");
}
