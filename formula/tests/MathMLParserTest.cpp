/*
 * Checks the reader that turns MathML text into a flat array of parts. In the tables a text is
 * read, its parts are written in a short notation and compared with a string. A formula nested
 * beyond the limit is refused whole, with a log line and an error message, while other unreadable
 * input in the tables gives nothing or loses an operand in silence. The part factory's makers and
 * the error manager are shared between tests, so the fixture clears the manager and a test that
 * replaces the makers puts them back.
 */
#include "PartTesting.h"

#include <formula/demo/PartDescription.h>

#include <formula/mathml/MathMLParser.h>
#include <formula/parts/ParentPart.h>
#include <formula/parts/PartFactory.h>
#include <formula/parts/TextPart.h>

#include <persistence/foundation/FBErrorManager.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>

#include <tests/support/DamagedInput.h>
#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>
#include <tests/support/Scaling.h>

#include <QStringList>

using namespace tessaline;
using keelstone::FBErrorManager;

namespace {

// The notation as the tables show it: an operator is followed by ', a number by #, a vector by *
// and a function by (); a part read from mi or mn starts with ^. Scheme parts show their class
// name with the slots in brackets, and nil stands for a null array.
QString read(const QString &mathml)
{
    return shapeOf(MathMLParser::partsForSequence(mathml).get());
}

// Stand-ins for the scheme parts while their classes are not built: a subscript of two
// text parts, and vectors and matrices as parents of rows (cells) of the parts read.
core::Ref<ParentPart> rowOf(const core::Id &parts)
{
    auto row = core::make<ParentPart>();
    row->setParts(core::cast<core::Array>(parts));
    return row;
}

PartFactory::Makers testMakers()
{
    PartFactory::Makers makers;
    makers.subPart = [] {
        // The two texts are made empty, one for each slot, and the reader fills them; a slot for
        // which nothing is read stays empty and shows as ''.
        auto sub = core::make<ParentPart>();
        for (PARTKIND kind : {PKIDENTIFIER, PKNAME}) {
            auto text = core::make<TextPart>();
            text->setKind(kind);
            sub->appendPart(text);
        }
        return sub;
    };
    makers.vectorPartWithArrayDictionary = [](const core::Ref<core::Array> &rows,
                                              const core::Ref<core::Dictionary> &) {
        auto vector = core::make<ParentPart>();
        for (const core::Id &row : *rows)
            vector->appendPart(rowOf(row));
        return vector;
    };
    makers.matrixPartWithMatrixRows = [](const core::Ref<core::Array> &rows) {
        auto matrix = core::make<ParentPart>();
        for (const core::Id &row : *rows) {
            const auto cells = core::cast<core::Array>(row);
            // The first row sets the count. A row of 2 cells followed by a row of 1 returns null,
            // and the reader then answers nil for the whole matrix.
            if (cells->count() != core::cast<core::Array>(rows->objectAtIndex(0))->count())
                return core::Ref<ParentPart>();
            auto line = core::make<ParentPart>();
            for (const core::Id &cell : *cells)
                line->appendPart(rowOf(cell));
            matrix->appendPart(line);
        }
        return matrix;
    };
    return makers;
}

// The error message outlasts the call that set it, so it is cleared on both sides of a test. The
// log is a member and therefore captures from before SetUp until after TearDown.
class MathMLParserTest : public ::testing::Test
{
protected:
    void SetUp() override { FBErrorManager::clear(); }
    void TearDown() override
    {
        FBErrorManager::clear();
        postPendingNotices();
    }
    LogCapture log;
};

QString nested(int levels, const QString &open, const QString &inner, const QString &close)
{
    // Room for the whole text is taken at once, because the deepest use asks for 100000 levels of
    // 15 characters, 1.5 million in all.
    QString text;
    text.reserve((open.size() + close.size()) * levels + inner.size());
    for (int i = 0; i < levels; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < levels; ++i)
        text += close;
    return text;
}

} // namespace

TEST_F(MathMLParserTest, ApplicationsBecomeFlatSequences)
{
    // An infix operator is written between its operands, so plus with three operands gives five
    // parts, while times writes no sign. A minus takes one operand or two, and three are refused.
    // An operand that cannot be read is left out but the sign before it stays, as in the case that
    // ends in "nothing".
    const struct
    {
        QString mathml;
        QString parts;
    } cases[] = {
        {"<apply><eq/><ci>x</ci><apply><minus/><cn>1</cn></apply></apply>", "x =' -' 1#"},
        {"<apply><plus/><ci>a</ci><ci>b</ci><ci>c</ci></apply>", "a +' b +' c"},
        {"<apply><times/><cn>2</cn><ci>a</ci></apply>", "2# a"},
        {"<apply><minus/><ci>a</ci><ci>b</ci></apply>", "a -' b"},
        {"<apply><minus/><ci>a</ci><ci>b</ci><ci>c</ci></apply>", "nil"},
        {"<apply><sin/><ci>x</ci></apply>", "sin() x"},
        {"<apply><determinant/><ci>A</ci></apply>", "det() A"},
        {"<apply><sin/><apply><times/><cn>2</cn><ci>x</ci></apply></apply>", "sin() 2# x"},
        {"<apply><cos/></apply>", "cos()"},
        {"<apply><plus/><ci>a</ci></apply>", "a"},
        {"<apply><plus/><ci>a</ci><nothing/></apply>", "a +'"},
        {"<apply><vectorproduct/><ci type=\"vector\">v</ci><ci type=\"vector\">w</ci></apply>",
         "v* \u00D7' w*"},
        {"<apply><unknown/><ci>a</ci></apply>", "nil"},
        {"<apply></apply>", "nil"},
        {"<apply><minus/><minus/></apply>", "-'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(c.mathml), c.parts) << c.mathml.toStdString();
    // Refusals of this kind are silent: a caller learns of them from the missing array alone.
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_TRUE(FBErrorManager::errorMessage().isEmpty());
}

// A unary operator takes its operand whole, as a function takes its argument: the row writes
// a unary minus around a product, a function or a scheme part.
TEST_F(MathMLParserTest, AUnaryOperatorReadsItsApplicationWhole)
{
    // The operand's parts follow the sign in the same array with no bracket part around them:
    // minus of 2a gives three parts, and two signs in a row are both kept.
    const struct
    {
        QString mathml;
        QString parts;
    } cases[] = {
        {"<apply><minus/><apply><times/><cn>2</cn><ci>a</ci></apply></apply>", "-' 2# a"},
        {"<apply><eq/><ci>y</ci><apply><minus/><apply><times/><cn>2</cn><ci>x</ci></apply></apply>"
         "</apply>",
         "y =' -' 2# x"},
        {"<apply><minus/><apply><sin/><ci>x</ci></apply></apply>", "-' sin() x"},
        {"<apply><minus/><apply><minus/><ci>a</ci></apply></apply>", "-' -' a"},
        {"<apply><eq/><ci>x</ci><apply><minus/><cn>1</cn></apply></apply>", "x =' -' 1#"},
        {"<apply><minus/><apply><unknown/></apply></apply>", "-'"},
        {"<apply><minus/></apply>", "-'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(c.mathml), c.parts) << c.mathml.toStdString();
}

TEST_F(MathMLParserTest, TokenElements)
{
    // Just the first element of a sequence is read, so two numbers in a row give the 1. Element
    // names are matched with their case, although the scanner ignores case when it looks for a
    // closing tag, so an upper-case CI gives nil.
    const struct
    {
        QString mathml;
        QString parts;
    } cases[] = {
        {"<ci>x</ci>", "x"},
        {"<ci type=\"vector\">v</ci>", "v*"},
        {"<ci type=\"scalar\">s</ci>", "s"},
        {"<mi>ij</mi>", "^ij"},
        {"<cn>3.14</cn>", "3.14#"},
        {"<mn>7</mn>", "^7#"},
        {"<ci><ci>y</ci></ci>", "y"},
        {"<ci><apply><plus/></apply></ci>", "nil"},
        {"  <cn>1</cn><cn>2</cn>", "1#"},
        {"<foo>x</foo>", "nil"},
        {"<CI>x</CI>", "nil"},
        {"", "nil"},
        {"x", "nil"},
        {"<ci>x", "nil"},
        // The scheme parts, by their slots.
        {"<apply><power/><ci>x</ci><cn>2</cn></apply>", "PowerPart[[x] [2#]]"},
        {"<ci><msub><mi>a</mi><mi>ij</mi></msub></ci>", "SubPart[^a ^ij~]"},
        {"<vector><ci>a</ci></vector>", "VectorPart[[a]]"},
        {"<matrix><matrixrow><ci>a</ci></matrixrow></matrix>", "MatrixPart[[a]]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(c.mathml), c.parts) << c.mathml.toStdString();
    EXPECT_EQ(MathMLParser::partsForSequence(QString()), nullptr);
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_TRUE(FBErrorManager::errorMessage().isEmpty());

    const core::Ref<Part> one = MathMLParser::partForSequence(QStringLiteral("<cn>5</cn>"));
    EXPECT_EQ(shapeOf(*one), "5#");
    EXPECT_FALSE(MathMLParser::partForSequence(QStringLiteral("<apply><plus/></apply>")));
    EXPECT_FALSE(MathMLParser::partForSequence(QString()));
}

TEST_F(MathMLParserTest, ElementsGivenByNameContentsAndAttributes)
{
    // The element arrives already taken apart here, as name, inner text and attributes; null
    // attributes are accepted and leave v a plain identifier.
    const auto vector = core::Dictionary::with({{QStringLiteral("type"), core::str("vector")}});
    EXPECT_EQ(shapeOf(*MathMLParser::partForTagWithContentsAttributes("ci", "v", vector)), "v*");
    EXPECT_EQ(shapeOf(MathMLParser::partsForTagWithContentsAttributes("ci", "v", nullptr).get()),
              "v");
    EXPECT_EQ(shapeOf(MathMLParser::partsForTagWithContentsAttributes(
                          "apply", "<plus/><cn>1</cn><cn>2</cn>", nullptr)
                          .get()),
              "1# +' 2#");
    EXPECT_FALSE(MathMLParser::partForTagWithContentsAttributes("apply", "<plus/>", nullptr));
}

TEST_F(MathMLParserTest, SubscriptsVectorsAndMatricesGoThroughThePartFactory)
{
    // setMakers hands back the makers it replaces. They are put back at the end, because
    // TokenElements expects SubPart, VectorPart and MatrixPart from the same factory. The checks
    // in between are EXPECT, so a failed one does not skip that step.
    const PartFactory::Makers before = PartFactory::setMakers(testMakers());
    // A subscript with an unreadable slot still gives a part, but one unreadable row of a vector,
    // or a child of a matrix that is no matrixrow, refuses the whole.
    const struct
    {
        QString mathml;
        QString parts;
    } cases[] = {
        {"<ci><msub><mi>a</mi><mi>ij</mi></msub></ci>", "ParentPart[a ij~]"},
        {"<msub><mi>a</mi></msub>", "ParentPart[a ''~]"},
        {"<msub><apply><plus/></apply><mi>k</mi></msub>", "ParentPart['' k~]"},
        {"<vector><ci>a</ci><apply><plus/><ci>b</ci><cn>1</cn></apply></vector>",
         "ParentPart[ParentPart[a] ParentPart[b +' 1#]]"},
        {"<vector><ci>a</ci><foo/></vector>", "nil"},
        {"<matrix><matrixrow><ci>a</ci><cn>0</cn></matrixrow><matrixrow><cn>0</cn><ci>b</ci>"
         "</matrixrow></matrix>",
         "ParentPart[ParentPart[ParentPart[a] ParentPart[0#]] "
         "ParentPart[ParentPart[0#] ParentPart[b]]]"},
        {"<matrix><matrixrow><ci>a</ci></matrixrow><vector><ci>b</ci></vector></matrix>", "nil"},
        {"<matrix><matrixrow><ci>a</ci><ci>b</ci></matrixrow><matrixrow><ci>c</ci></matrixrow>"
         "</matrix>",
         "nil"},
        {"<apply><minus/><vector><ci>a</ci></vector></apply>", "-' ParentPart[ParentPart[a]]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(c.mathml), c.parts) << c.mathml.toStdString();
    PartFactory::setMakers(before);
}

TEST_F(MathMLParserTest, DeepChainsReadFlatWithinTheLimit)
{
    // (((a - b) - b) - ...): one nesting level per sign, the innermost "ci" one more.
    const QString chain =
        nested(900, QStringLiteral("<apply><minus/>"), QStringLiteral("<ci>a</ci>"),
               QStringLiteral("<ci>b</ci></apply>"));
    const core::Ref<core::Array> parts = MathMLParser::partsForSequence(chain);
    ASSERT_TRUE(parts);
    // One a, then a sign and a b for each of the 900 levels: 1 + 2 * 900 = 1801.
    ASSERT_EQ(parts->count(), 1801);
    EXPECT_EQ(shapeOf(parts->subarrayWithRange(0, 5).get()), "a -' b -' b");
    EXPECT_EQ(shapeOf(*core::cast<Part>(parts->lastObject())), "b");

    // 999 unary signs and the identifier inside them: 1000 levels, the most there may be.
    const QString signs = nested(999, QStringLiteral("<apply><minus/>"),
                                 QStringLiteral("<ci>a</ci>"), QStringLiteral("</apply>"));
    const core::Ref<core::Array> read = MathMLParser::partsForSequence(signs);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->count(), 1000);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(MathMLParserTest, DeeperFormulasAreRefusedWhole)
{
    const QString tooDeep =
        nested(1100, QStringLiteral("<apply><minus/>"), QStringLiteral("<ci>a</ci>"),
               QStringLiteral("<ci>b</ci></apply>"));
    EXPECT_FALSE(MathMLParser::partsForSequence(tooDeep));
    EXPECT_EQ(log.lines(), QStringList{"Formula nested too deeply"});
    EXPECT_EQ(FBErrorManager::errorMessage(), "Formula nested too deeply");

    // One level beyond the limit.
    const QString justOver = nested(1000, QStringLiteral("<apply><minus/>"),
                                    QStringLiteral("<ci>a</ci>"), QStringLiteral("</apply>"));
    EXPECT_FALSE(MathMLParser::partsForSequence(justOver));
    // The element given by name counts as the outermost level.
    const QString within = nested(999, QStringLiteral("<apply><minus/>"),
                                  QStringLiteral("<ci>a</ci>"), QStringLiteral("</apply>"));
    // The 999 applications and the inner ci fill the 1000 levels by themselves, so the outer ci
    // makes 1001.
    EXPECT_FALSE(MathMLParser::partsForTagWithContentsAttributes("ci", within, nullptr));
    EXPECT_FALSE(MathMLParser::partForTagWithContentsAttributes("ci", within, nullptr));
    // One line each for tooDeep and justOver and two for the element given by name: a refused call
    // logs once, however deep the text is.
    EXPECT_EQ(log.lines().size(), 4);

    // Closing tags of other names do not make a text shallower than the reader sees it.
    const QString disguised = nested(1001, QStringLiteral("<apply><minus/><ci></x></x></x></ci>"),
                                     QStringLiteral("<ci>a</ci>"), QStringLiteral("</apply>"));
    // Each level opens apply and ci and then has four closing tags, three of them named x. A count
    // that went down at every closing tag would lose 2 per level and see no depth at all, while
    // there are 1001 applications inside each other.
    EXPECT_FALSE(MathMLParser::partsForSequence(disguised));
    EXPECT_EQ(log.lines().size(), 5);
}

TEST_F(MathMLParserTest, AHundredThousandNestedApplicationsAreRefusedAtOnce)
{
    const QString deep =
        nested(100000, QStringLiteral("<apply>"), QString(), QStringLiteral("</apply>"));
    // A reader that went down one call per element without a limit would need 100000 nested calls
    // here and could exhaust the stack, so the depth has to be noticed long before the innermost
    // element.
    EXPECT_FALSE(MathMLParser::partsForSequence(deep));
    EXPECT_EQ(log.lines(), QStringList{"Formula nested too deeply"});
    // Unclosed, too.
    EXPECT_FALSE(MathMLParser::partsForSequence(deep.left(deep.size() / 2)));
}

// The reader over damaged copies of a formula using every branch: parts or none, never a
// raise or a crash.
TEST_F(MathMLParserTest, DamagedInputNeverBreaksTheReader)
{
    const PartFactory::Makers before = PartFactory::setMakers(testMakers());
    const QByteArray good =
        "<apply><eq/><apply><plus/><ci type=\"vector\">v</ci><apply><minus/><apply><times/>"
        "<cn>2</cn><ci><msub><mi>a</mi><mi>ij</mi></msub></ci></apply></apply><apply><sin/>"
        "<apply><times/><mn>3</mn><ci>x</ci></apply></apply></apply><apply><minus/><matrix>"
        "<matrixrow><cn>1</cn><ci>y</ci></matrixrow><matrixrow><cn>0</cn><cn>1</cn></matrixrow>"
        "</matrix><vector><ci>a</ci><ci>b</ci></vector><apply><power/><ci>z</ci><cn>2</cn>"
        "</apply></apply></apply>";
    // The undamaged text has to be readable first; otherwise the loop below could pass with every
    // copy refused.
    ASSERT_TRUE(MathMLParser::partsForSequence(QString::fromUtf8(good)));
    forEachDamagedCopy(good, [](const QByteArray &bytes) {
        const QString text = QString::fromUtf8(bytes);
        if (const core::Ref<core::Array> parts = MathMLParser::partsForSequence(text)) {
            // An array that is returned holds parts and nothing else: a null entry or one of
            // another type would fail the cast.
            for (const core::Id &part : *parts)
                ASSERT_TRUE(core::cast<Part>(part));
        }
        (void)MathMLParser::partForSequence(text);
    });
    PartFactory::setMakers(before);
}

// Reading costs the same per element at 32 times the elements: the scanner once copied the
// text it scanned for every element, and a long sum read in quadratic time.
TEST_F(MathMLParserTest, ReadingTimePerElementDoesNotGrow)
{
    auto sum = [](int operands) {
        // Operands are added in pairs, so the count asked for has to be even.
        return QStringLiteral("<apply><plus/>") +
               QStringLiteral("<ci>a</ci><cn>2</cn>").repeated(operands / 2) +
               QStringLiteral("</apply>");
    };
    // The text is built outside the timed function, so its cost is not measured. With a sign
    // between neighbours, n operands make 2n - 1 parts, 1999 for 1000; the count is checked so
    // that a short read cannot pass for a fast one.
    auto perElement = [&](int operands) {
        const QString text = sum(operands);
        return bestNanosecondsPerUnit(operands, [&] {
            const core::Ref<core::Array> parts = MathMLParser::partsForSequence(text);
            ASSERT_EQ(parts->count(), 2 * operands - 1);
        });
    };
    const double small = perElement(1000);
    const double large = perElement(32000);
    // Linear reading keeps the two figures about equal, and quadratic reading would make the large
    // one about 32 times the small one. The factor of 8 lies between them and leaves room for
    // noise in the timing.
    EXPECT_LT(large, 8 * small) << small << " ns against " << large << " ns";
}
