/*
 * Tests the scheme parts directly, without keystrokes or stored text: what their classes answer,
 * how constructor arguments are spread over the slots, what they write as MathML and LaTeX, and
 * where layout puts their rows. Small helpers build subscripted names and fractions, which the
 * tests nest in one another. Geometry follows one order: size() lays a part out, and only then do
 * its rectangles, middle line and ascender hold. The expected numbers rest on the fixed metrics of
 * the test faces and a font size of 12.
 */
#include "SchemeTesting.h"

#include <formula/parts/FractionPart.h>
#include <formula/parts/PowerPart.h>
#include <formula/parts/SubPart.h>

#include <platform/ui/graphics/BezierPath.h>
#include <platform/ui/graphics/TestFontScope.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace tessaline;

namespace {

// TearDown runs before the members are destroyed, so the pending notices are posted while the test
// faces are still in force.
class SchemePartTest : public ::testing::Test
{
protected:
    void TearDown() override { postPendingNotices(); }
    ui::TestFontScope testFaces;
};

// A new subscripted part already has its base and subscript, both empty, so only their contents
// are set.
core::Ref<SubPart> subscripted(const QString &base, const QString &subscript)
{
    auto sub = core::make<SubPart>();
    sub->base().setContents(base);
    sub->subscript().setContents(subscript);
    return sub;
}

// Each argument becomes the only part of its row; the null second argument means that there are no
// qualifiers.
core::Ref<FractionPart> fraction(const core::Ref<Part> &numerator,
                                 const core::Ref<Part> &denominator)
{
    return core::make<FractionPart>(slotsOf({partsOf({numerator}), partsOf({denominator})}),
                                    nullptr);
}

} // namespace

// The reader and the row ask the class before any part exists.
TEST_F(SchemePartTest, ClassOperationsAnswerByName)
{
    // The count covers the slots a part has before it is upgraded: 2 for an integral, its
    // integrand and bound variable, and 1 for a root. The limits and the degree come on top and
    // are named by the qualifiers. Classes without an operation tag have a count of 0.
    const struct
    {
        const char *name;
        int children;
        QString tag;
        QString qualifiers;
    } cases[] = {
        {"SchemePart", 0, {}, "nil"},
        {"SubPart", 0, {}, "nil"},
        {"PowerPart", 2, "power", "nil"},
        {"FractionPart", 2, "divide", "nil"},
        {"IntegralPart", 2, "int", "bvar lowlimit uplimit"},
        {"RootPart", 1, "root", "degree"},
        {"StackPart", 0, {}, "nil"},
        {"VectorPart", 0, {}, "nil"},
        {"BlockPart", 0, {}, "nil"},
        {"MatrixPart", 0, {}, "nil"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The class is looked up by its name in text, so a class that is not registered under that
        // name fails here, before it is sent anything.
        core::Class *partClass = core::Class::named(QString::fromLatin1(c.name));
        ASSERT_TRUE(partClass);
        EXPECT_EQ(partClass->perform(core::Selector("numberOfChildren")).longLongValue(),
                  c.children);
        EXPECT_EQ(core::textOf(partClass->perform(core::Selector("tag")).object()), c.tag);
        const auto accepted = core::cast<core::Array>(
            partClass->perform(core::Selector("acceptedQualifiers")).object());
        // An absent array is shown as "nil", since an empty array would join to an empty text and
        // could not be told from it.
        EXPECT_EQ(accepted ? accepted->componentsJoinedByString(" ") : QString("nil"),
                  c.qualifiers);
        EXPECT_TRUE(partClass->canCreateInstances());
    }
}

TEST_F(SchemePartTest, NewPowersAndFractionsHaveTwoEmptyRowsAndWriteOnlyTheirOperation)
{
    auto power = core::make<PowerPart>();
    auto quotient = core::make<FractionPart>();
    // The casts give both pointers the common base type that the list needs. The pointers own
    // nothing; power and quotient keep the parts alive during the loop.
    for (SchemePart *part :
         {static_cast<SchemePart *>(power.get()), static_cast<SchemePart *>(quotient.get())}) {
        ASSERT_EQ(part->numberOfParts(), 2);
        for (const core::Id &slot : *part->parts()) {
            EXPECT_EQ(slot->className(), "ExpressionPart");
            EXPECT_TRUE(core::cast<ParentPart>(slot)->isEmpty());
        }
    }
    EXPECT_EQ(power->mathml(), "<apply><power/></apply>");
    EXPECT_EQ(quotient->mathml(), "<apply><divide/></apply>");
    // An exponent is one level deeper than its power, while the rows of a fraction stay on the
    // level of the fraction.
    EXPECT_EQ(power->superscript().level(), 1);
    EXPECT_EQ(quotient->denominator().level(), 0);
}

// Qualifiers go to their slots, plain arrays to the lowest free ones; surplus arrays get
// slots beyond the class's count, missing ones empty rows.
TEST_F(SchemePartTest, BuildingTheSlots)
{
    // A power takes two plain slots, so the third array gets a slot of its own, and all three are
    // written.
    auto three = core::make<PowerPart>(
        slotsOf({partsOf({letter("a")}), partsOf({letter("b")}), partsOf({letter("c")})}), nullptr);
    ASSERT_EQ(three->numberOfParts(), 3);
    EXPECT_EQ(three->mathml(), "<apply><power/><ci>a</ci><ci>b</ci><ci>c</ci></apply>");
    auto one = core::make<FractionPart>(slotsOf({partsOf({letter("a")})}), nullptr);
    // One array for two slots: it fills the numerator and the denominator is made as an empty row.
    ASSERT_EQ(one->numberOfParts(), 2);
    EXPECT_EQ(one->enumerator().mathml(), "<ci>a</ci>");
    EXPECT_TRUE(core::cast<ParentPart>(one->parts()->objectAtIndex(1))->isEmpty());
    // A qualifier the class does not take is ignored.
    auto ignored = core::make<FractionPart>(
        nullptr, core::Dictionary::with({{"degree", partsOf({letter("n")})}}));
    EXPECT_EQ(ignored->mathml(), "<apply><divide/></apply>");

    // Drawing and moving reach only the slots the layout placed; the surplus one is written.
    three->size();
    EXPECT_EQ(three->rects().size(), 2u);
    // These two calls have no expectation of their own: they must get through with three parts but
    // only two rectangles, so walking the parts by index into the rectangles would run past the
    // end.
    three->translateXByYBy(1, 2);
    three->drawWithFrameInView({0, 0, 40, 40});
}

// An empty plain slot before one with content writes the empty identifier, so the content
// keeps its slot; trailing empty slots write nothing.
TEST_F(SchemePartTest, EmptyPlainSlotsKeepTheirPlaceInTheMathML)
{
    auto quotient =
        core::make<FractionPart>(slotsOf({partsOf({}), partsOf({number("2")})}), nullptr);
    // Without the empty identifier the 2 would be the first argument and would be read back as the
    // numerator. In the power below the empty slot comes last, so nothing has to hold its place.
    EXPECT_EQ(quotient->mathml(), "<apply><divide/><ci></ci><cn>2</cn></apply>");
    auto power = core::make<PowerPart>(slotsOf({partsOf({letter("x")})}), nullptr);
    EXPECT_EQ(power->mathml(), "<apply><power/><ci>x</ci></apply>");
}

TEST_F(SchemePartTest, AFractionCentresItsRowsAndPutsTheRuleInTheGap)
{
    // A digit is 5 wide, so the rows are 30 and 10 wide and the shorter one starts at (30 - 10) /
    // 2 = 10. The gap between the rows is 0.4 * 12 = 4.8, and its middle lies 2.4 below the
    // numerator.
    auto quotient = fraction(number("123456"), number("12"));
    const FloatSize size = quotient->size();
    const float nh = quotient->enumerator().size().height;
    EXPECT_EQ(quotient->enumerator().size().width, 30);
    EXPECT_EQ(size.width, 30);
    EXPECT_EQ(rectOf(*quotient, 1).origin.x, 10);
    EXPECT_FLOAT_EQ(rectOf(*quotient, 1).origin.y - nh, 4.8f);
    EXPECT_FLOAT_EQ(size.height, nh + 4.8f + quotient->denominator().size().height);
    ASSERT_EQ(quotient->pathObjects().size(), 1u);
    const core::Rect rule = quotient->pathObjects()[0]->bezierPath()->bounds();
    // The rule is placed on a whole coordinate by rounding up, while the middle line stays
    // unrounded, so the two can differ by less than 1.
    EXPECT_EQ(rule.origin.y, std::ceil(nh + 2.4f));
    EXPECT_EQ(rule.size.width, 30);
    EXPECT_FLOAT_EQ(quotient->middleline(), nh + 2.4f);
    EXPECT_FALSE(quotient->hasAscender());
    EXPECT_EQ(quotient->latexRepresentation(), "\\frac{123456}{12}");
}

TEST_F(SchemePartTest, PowersPlaceTheExponentByTheirBase)
{
    auto overLetter =
        core::make<PowerPart>(slotsOf({partsOf({letter("a")}), partsOf({number("2")})}), nullptr);
    auto overSubscript = core::make<PowerPart>(
        slotsOf({partsOf({subscripted("a", "ij")}), partsOf({number("2")})}), nullptr);
    overLetter->size();
    overSubscript->size();
    const float baseWidth = overSubscript->base().size().width;
    EXPECT_FLOAT_EQ(rectOf(*overLetter, 1).origin.x, overLetter->base().size().width);
    // Over a subscripted base the exponent is drawn back by 2.4, so that it stands partly above
    // the subscript; over a plain letter it starts at the right edge of the base.
    EXPECT_FLOAT_EQ(rectOf(*overSubscript, 1).origin.x, baseWidth - 0.2f * 12);
    // The exponent's baseline 0.7 cap heights (7 in the test face) above the base's.
    EXPECT_FLOAT_EQ(rectOf(*overLetter, 0).origin.y + overLetter->base().ascender() -
                        (rectOf(*overLetter, 1).origin.y + overLetter->superscript().ascender()),
                    0.7f * 7);
    // The power lines up with its neighbours by the baseline of its base: the base's top within
    // the power plus its ascender of 7.
    EXPECT_TRUE(overLetter->hasAscender());
    EXPECT_EQ(overLetter->ascender(), rectOf(*overLetter, 0).origin.y + 7);
    EXPECT_EQ(overLetter->latexRepresentation(), "{a}^{2}");

    // A power of a fraction is centred on its base.
    auto ofFraction = core::make<PowerPart>(
        slotsOf({partsOf({fraction(letter("a"), letter("b"))}), partsOf({number("2")})}), nullptr);
    ofFraction->size();
    // A fraction has no ascender, so a power built on one has none either and is aligned by its
    // middle line, at half the height of the base.
    EXPECT_FALSE(ofFraction->hasAscender());
    const FloatRect base = rectOf(*ofFraction, 0);
    EXPECT_FLOAT_EQ(ofFraction->middleline(), base.origin.y + 0.5f * base.height());

    // A base much taller than its exponent: both move down, the union starts at the top.
    auto tall = core::make<PowerPart>(
        slotsOf({partsOf({fraction(fraction(letter("a"), letter("b")), letter("c"))}),
                 partsOf({number("2")})}),
        nullptr);
    const FloatSize size = tall->size();
    // The base is a fraction within a fraction, tall enough to rise above the exponent. The top of
    // the base is then 0, the exponent starts lower, and the height reaches to whichever ends
    // last.
    const FloatRect tallBase = rectOf(*tall, 0), exponent = rectOf(*tall, 1);
    EXPECT_EQ(tallBase.origin.y, 0);
    EXPECT_GT(exponent.origin.y, 0);
    EXPECT_FLOAT_EQ(size.height, std::max(tallBase.maxY(), exponent.maxY()));
    EXPECT_FLOAT_EQ(tall->middleline(), 0.5f * tallBase.height());
}

TEST_F(SchemePartTest, ASubscriptedIdentifier)
{
    auto sub = subscripted("a", "ij");
    // The kind is that of an identifier, and base and subscript are written as one ci element, so
    // the row can treat the whole as a single name.
    EXPECT_EQ(sub->kind(), PKIDENTIFIER);
    EXPECT_EQ(sub->base().level(), 0);
    EXPECT_EQ(sub->subscript().level(), 1);
    EXPECT_EQ(sub->subscript().defaultFontSize(), 10);
    EXPECT_EQ(sub->mathml(), "<ci><msub><mi>a</mi><mi>ij</mi></msub></ci>");
    EXPECT_EQ(sub->latexRepresentation(), "{a}_{ij}");
    const FloatSize base = sub->base().size();
    const FloatSize size = sub->size();
    // The subscript starts at the right edge of the base and at half its height, so the total
    // width is the plain sum of both widths.
    EXPECT_EQ(rectOf(*sub, 1).origin, (FloatPoint{base.width, 0.5f * base.height}));
    EXPECT_FLOAT_EQ(size.width, base.width + sub->subscript().size().width);
    EXPECT_TRUE(sub->hasAscender());
    EXPECT_EQ(sub->ascender(), sub->base().ascender());

    // A new level must be passed on: the subscript stays one deeper than its part, here 1 + 1 = 2.
    sub->setLevel(1);
    EXPECT_EQ(sub->subscript().level(), 2);
}
