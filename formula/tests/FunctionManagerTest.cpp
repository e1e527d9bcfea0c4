/*
 * Covers the table of named functions and the writing of a function applied to its arguments. An
 * entry has a screen name and a MathML name, which can differ, and is found by either one or by
 * the end of a typed word. The entry goes into a FunctionCarrier, which builds its MathML from
 * that of its arguments. Leaf supplies fixed argument text, so the expected strings do not depend
 * on real formula parts.
 */
#include <formula/tables/FunctionCarrier.h>
#include <formula/tables/FunctionManager.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>
#include <tests/support/Raised.h>

#include <QStringList>

using namespace tessaline;

namespace {

// An argument that writes a fixed element, as a part does.
class Leaf : public core::Object, public MathMLWriting
{
public:
    explicit Leaf(QString element) : _element(std::move(element)) {}
    QString mathml() override { return _element; }

private:
    QString _element;
};

core::Id leaf(const char *element)
{
    return core::make<Leaf>(QString::fromUtf8(element));
}

QStringList texts(const core::Ref<core::Array> &array)
{
    QStringList out;
    for (const core::Id &o : *array)
        out << core::textOf(o);
    return out;
}

} // namespace

TEST(FunctionManager, FunctionsForStringAreTheTableEntriesItEndsWith)
{
    // Matches are suffixes, the shorter first: arcsinh ends in sinh and in arcsinh. In sinx the
    // name sin is not at the end, so nothing is found.
    const struct
    {
        const char *word;
        QStringList functions;
    } cases[] = {
        {"arcsinh", {"sinh", "arcsinh"}},
        {"xcosh", {"cosh"}},
        {"ln", {"ln"}},
        {"xarccoth", {"coth", "arccoth"}},
        {"2det", {"det"}},
        {"sinx", {}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(texts(FunctionManager::functionsForString(c.word)), c.functions) << c.word;
}

TEST(FunctionManager, LookUpByScreenAndByMathML)
{
    // Each search looks at its own kind of name: determinant is found as MathML but not as a
    // screen name, and trans the other way round. A miss gives null.
    EXPECT_EQ(FunctionManager::functionForMathML("determinant")->screen(), "det");
    EXPECT_EQ(FunctionManager::functionForScreen("determinant"), nullptr);
    EXPECT_EQ(FunctionManager::functionForScreen("det")->mathml(), "determinant");
    EXPECT_EQ(FunctionManager::functionForScreen("trans")->mathml(), "transpose");
    EXPECT_EQ(FunctionManager::functionForMathML("transpose")->screen(), "trans");
    EXPECT_EQ(FunctionManager::functionForMathML("trans"), nullptr);
    const auto arccsch = FunctionManager::functionForScreen("arccsch");
    ASSERT_TRUE(arccsch);
    EXPECT_EQ(arccsch->mathml(), "arccsch");
    EXPECT_EQ(arccsch->arity(), FCUNARY);
    EXPECT_EQ(FunctionManager::functionForScreen("exp"), nullptr);
}

TEST(FunctionCarrier, WritesTheFunctionAppliedToItsArguments)
{
    const auto sin = FunctionManager::functionForScreen("sin");
    const auto ln = FunctionManager::functionForScreen("ln");
    // A single argument directly follows the function; two arguments, or none, are wrapped in a
    // times element first.
    const struct
    {
        const char *what;
        core::Ref<core::Array> arguments;
        const char *mathml;
    } cases[] = {
        {"one argument", core::Array::with({leaf("<ci>x</ci>")}),
         "<apply><sin/><ci>x</ci></apply>"},
        {"two arguments: their product",
         core::Array::with({leaf("<cn>2</cn>"), leaf("<ci>x</ci>")}),
         "<apply><sin/><apply><times/><cn>2</cn><ci>x</ci></apply></apply>"},
        {"none: an empty product", core::Array::with({}),
         "<apply><sin/><apply><times/></apply></apply>"},
        {"a function application as argument",
         core::Array::with(
             {core::make<FunctionCarrier>(ln, core::Array::with({leaf("<ci>x</ci>")}))}),
         "<apply><sin/><apply><ln/><ci>x</ci></apply></apply>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(core::make<FunctionCarrier>(sin, c.arguments)->mathml(), c.mathml) << c.what;

    // A string is accepted as an argument when the carrier is built; the exception comes when the
    // MathML is written.
    const auto wrong = core::make<FunctionCarrier>(sin, core::Array::with({core::str("x")}));
    EXPECT_EQ(raised([&] { (void)wrong->mathml(); }),
              "NSInvalidArgumentException: the function argument x writes no MathML");
}
