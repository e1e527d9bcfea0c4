// The scheme parts read from and written to the stored MathML.
#include "SchemeTesting.h"

#include <formula/demo/PartDescription.h>

#include <formula/mathml/MathMLParser.h>
#include <formula/parts/FractionPart.h>
#include <formula/parts/IntegralPart.h>
#include <formula/parts/MatrixPart.h>
#include <formula/parts/PowerPart.h>
#include <formula/parts/RootPart.h>
#include <formula/parts/SubPart.h>
#include <formula/parts/VectorPart.h>

#include <persistence/foundation/FBErrorManager.h>

#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/RecordingCanvas.h>
#include <platform/ui/graphics/TestFontScope.h>

#include <platform/core/values/Dictionary.h>

#include <gtest/gtest.h>

#include <tests/support/DamagedInput.h>
#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include <QStringList>

using namespace tessaline;
using keelstone::FBErrorManager;

namespace {

// The error manager is shared by the whole process, so it is cleared before and after each test; a
// message left by one would otherwise be taken for the result of the next. The log capture belongs
// to the fixture and starts empty for each test.
class SchemeReadingTest : public ::testing::Test
{
protected:
    void SetUp() override { FBErrorManager::clear(); }
    void TearDown() override
    {
        FBErrorManager::clear();
        postPendingNotices();
    }
    ui::TestFontScope testFaces;
    LogCapture log;
};

// Gives the shape of the parts read, or "nil" when the reader returns none. The array is a
// temporary that lives until the call to shapeOf has finished, so the bare pointer is good for
// that long.
QString read(const QString &mathml)
{
    return shapeOf(MathMLParser::partsForSequence(mathml).get());
}

// Builds the text in loops, so its depth is no strain on the stack: two levels of "(" and ")"
// around "x" give "((x))".
QString nested(int levels, const QString &open, const QString &inner, const QString &close)
{
    QString text;
    for (int i = 0; i < levels; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < levels; ++i)
        text += close;
    return text;
}

// Returns the part it was given, so calls can be nested, the innermost running first. The slot
// must already exist: the limits of an integral and the degree of a root are there only after
// upgrade().
core::Ref<Part> fill(core::Ref<Part> part, int slot, std::initializer_list<core::Ref<Part>> parts)
{
    core::cast<ParentPart>(core::cast<ParentPart>(part)->parts()->objectAtIndex(slot))
        ->setParts(partsOf(parts));
    return part;
}

} // namespace

TEST_F(SchemeReadingTest, TheBindingsAndTheirQualifiers)
{
    // Shapes list the slots in the part's own order, not in the order of the text. An integral is
    // written with its qualifiers first but shows integrand, bound variable, lower and upper
    // limit; a root shows its argument before its degree. A matrix must have at least one cell and
    // rows of equal length, or nothing is read, whereas a vector without rows is accepted.
    const struct
    {
        QString mathml;
        QString parts;
    } cases[] = {
        {"<apply><power/><ci>x</ci><cn>2</cn></apply>", "PowerPart[[x] [2#]]"},
        {"<apply><int/><bvar><ci>x</ci></bvar><lowlimit><cn>0</cn></lowlimit>"
         "<uplimit><cn>1</cn></uplimit><apply><power/><ci>x</ci><cn>2</cn></apply></apply>",
         "IntegralPart[[PowerPart[[x] [2#]]] [x] [0#] [1#]]"},
        {"<ci><msub><mi>a</mi><mi>ij</mi></msub></ci>", "SubPart[^a ^ij~]"},
        {"<apply><minus/><apply><power/><ci>x</ci><cn>2</cn></apply></apply>",
         "-' PowerPart[[x] [2#]]"},
        {"<apply><root/><degree><cn>3</cn></degree><ci>y</ci></apply>", "RootPart[[y] [3#]]"},
        {"<matrix><matrixrow><ci>a</ci></matrixrow><vector><ci>b</ci></vector></matrix>", "nil"},
        {"<matrix><matrixrow><ci>a</ci><ci>b</ci></matrixrow><matrixrow><ci>c</ci></matrixrow>"
         "</matrix>",
         "nil"},
        {"<matrix></matrix>", "nil"},
        {"<matrix><matrixrow></matrixrow></matrix>", "nil"},
        {"<vector></vector>", "VectorPart[]"},
        // An empty plain slot or cell written in its place reads back as an empty row there.
        {"<apply><divide/><ci></ci><cn>2</cn></apply>", "FractionPart[[] [2#]]"},
        {"<matrix><matrixrow><ci></ci><ci>b</ci></matrixrow></matrix>", "MatrixPart[[] [b]]"},
        // Anything more than the empty identifier is an identifier.
        {"<apply><divide/><ci type=\"vector\"></ci><cn>2</cn></apply>", "FractionPart[[''*] [2#]]"},
        {"<vector><ci></ci></vector>", "VectorPart[['']]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(c.mathml), c.parts) << c.mathml.toStdString();
    // The matrices refused above are refused silently: they give no parts and leave no line in the
    // log.
    EXPECT_TRUE(log.lines().isEmpty());

    const auto integral = core::cast<IntegralPart>(MathMLParser::partForSequence(
        "<apply><int/><bvar><ci>t</ci></bvar><uplimit><cn>1</cn></uplimit></apply>"));
    EXPECT_FALSE(integral); // an application is read by partsForSequence only
    const core::Ref<core::Array> parts = MathMLParser::partsForSequence(
        "<apply><int/><bvar><ci>t</ci></bvar><uplimit><cn>1</cn></uplimit></apply>");
    // With only an upper limit given, the integral still has all four slots. The limit goes to
    // slot 3 and slot 2 stays an empty row, so a missing lower limit does not shift the upper one.
    const auto upper = core::cast<IntegralPart>(parts->firstObject());
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->uplimit()->mathml(), "<cn>1</cn>");
    EXPECT_TRUE(core::cast<ParentPart>(upper->parts()->objectAtIndex(2))->isEmpty());
}

TEST_F(SchemeReadingTest, AnUnreadableBindingArgumentIsReported)
{
    // One argument that cannot be read discards the whole application, although the x before it
    // was good. The same message goes to the log and to the error manager.
    EXPECT_EQ(read("<apply><power/><ci>x</ci><foo/></apply>"), "nil");
    EXPECT_EQ(log.lines(), QStringList{"Parse error: tag = foo, contents = "});
    EXPECT_EQ(FBErrorManager::errorMessage(), "Parse error: tag = foo, contents = ");
}

// Written, read back and written again: the same text, the same classes and slots with the
// same content in each.
TEST_F(SchemeReadingTest, RoundTrips)
{
    auto newMatrix = core::make<MatrixPart>(2, 2);
    // Cells are numbered row by row, so in a matrix of 2 by 2 the index left out here, 2, is the
    // first cell of the second row.
    auto oneEmptyCell =
        fill(fill(fill(core::make<MatrixPart>(2, 2), 0, {letter("a")}), 1, {letter("b")}), 3,
             {letter("d")});
    auto sub = core::make<SubPart>();
    sub->base().setContents("a");
    sub->subscript().setContents("ij");
    const struct
    {
        const char *name;
        core::Ref<Part> part;
    } cases[] = {
        {"subscript", sub},
        {"power", fill(fill(core::make<PowerPart>(), 0, {letter("x")}), 1, {number("2")})},
        {"fraction", fill(fill(core::make<FractionPart>(), 0, {letter("a")}), 1, {letter("b")})},
        {"integral",
         [] {
             auto integral = core::make<IntegralPart>();
             // Slots 2 and 3, the limits, exist only from here on, so the upgrade comes before the
             // filling. The lambda lets these statements stand inside the table.
             integral->upgrade();
             return fill(
                 fill(fill(fill(integral, 0, {letter("x")}), 1, {letter("x")}), 2, {number("0")}),
                 3, {number("1")});
         }()},
        {"root",
         [] {
             auto root = core::make<RootPart>();
             root->upgrade();
             return fill(fill(root, 0, {letter("y")}), 1, {number("3")});
         }()},
        {"vector", fill(fill(core::make<VectorPart>(2), 0, {letter("a")}), 1, {letter("b")})},
        {"matrix",
         fill(fill(fill(fill(core::make<MatrixPart>(2, 2), 0, {letter("a")}), 1, {letter("b")}), 2,
                   {letter("c")}),
              3, {letter("d")})},
        {"fraction, empty numerator", fill(core::make<FractionPart>(), 1, {number("2")})},
        {"power, empty base", fill(core::make<PowerPart>(), 1, {number("2")})},
        {"integral, empty integrand", fill(core::make<IntegralPart>(), 1, {letter("x")})},
        {"integral, empty bound variable",
         [] {
             auto integral = core::make<IntegralPart>();
             integral->upgrade();
             // Slot 1, the bound variable, is skipped on purpose, and the limits behind it must
             // still come back in slots 2 and 3.
             return fill(fill(fill(integral, 0, {letter("x")}), 2, {number("0")}), 3,
                         {number("1")});
         }()},
        {"integral, only its upper limit",
         [] {
             auto integral = core::make<IntegralPart>();
             integral->upgrade();
             // Three empty slots before the only filled one: the limit must not slide into an
             // earlier slot when it is read back.
             return fill(integral, 3, {number("1")});
         }()},
        {"root, degree and empty argument",
         [] {
             auto root = core::make<RootPart>();
             root->upgrade();
             // The degree alone is filled, so the empty argument must come back as an empty slot 0
             // with the 3 still in slot 1.
             return fill(root, 1, {number("3")});
         }()},
        {"matrix, one empty cell", oneEmptyCell},
        {"new matrix", newMatrix},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString written = c.part->mathml();
        const core::Ref<core::Array> read = MathMLParser::partsForSequence(written);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->count(), 1);
        const auto back = core::cast<Part>(read->firstObject());
        // Equal text alone would not prove the round trip, since content that moved to another
        // slot might be written the same way. The shapes are compared as well to show that each
        // slot kept its content.
        EXPECT_EQ(back->mathml(), written);
        EXPECT_EQ(shapeOf(*back), shapeOf(*c.part));
    }
    // A new vector writes no rows, reads back without rows and writes the same again.
    EXPECT_EQ(core::make<VectorPart>(3)->mathml(), "<vector></vector>");
    EXPECT_EQ(read("<vector></vector>"), "VectorPart[]");
    EXPECT_EQ(core::cast<Part>(MathMLParser::partsForSequence("<vector></vector>")->firstObject())
                  ->mathml(),
              "<vector></vector>");
    // Unlike the rows of a vector, the empty cells of a matrix are written. Leaving one out would
    // make the rows unequal, and the reader refuses such a matrix.
    EXPECT_EQ(newMatrix->mathml(), "<matrix><matrixrow><ci></ci><ci></ci></matrixrow>"
                                   "<matrixrow><ci></ci><ci></ci></matrixrow></matrix>");
    EXPECT_TRUE(log.lines().isEmpty());

    // A vector whose middle row is empty writes two rows and reads back with two.
    auto gap = fill(fill(core::make<VectorPart>(3), 0, {letter("a")}), 2, {letter("c")});
    // Empty rows of a vector are dropped wherever they stand, so the c moves from row 2 to row 1.
    // Such a vector does not keep its shape, which is why it is checked here and not in the table.
    EXPECT_EQ(gap->mathml(), "<vector><ci>a</ci><ci>c</ci></vector>");
    EXPECT_EQ(read(gap->mathml()), "VectorPart[[a] [c]]");
}

// 900 fractions nested in their numerators: read, laid out, drawn and written back.
TEST_F(SchemeReadingTest, DeepNesting)
{
    // Each level puts the next fraction in its numerator and a 2 in its denominator, so layout,
    // drawing and writing all have to descend 900 levels.
    const QString deep = nested(900, QStringLiteral("<apply><divide/>"),
                                QStringLiteral("<ci>x</ci>"), QStringLiteral("<cn>2</cn></apply>"));
    const core::Ref<core::Array> parts = MathMLParser::partsForSequence(deep);
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->count(), 1);
    auto outer = core::cast<FractionPart>(parts->firstObject());
    ASSERT_TRUE(outer);
    const FloatSize size = outer->size();
    // Each level adds at least one more row below the previous ones, so the height must exceed 900
    // * 12 = 10,800.
    EXPECT_GT(size.height, 900 * 12);
    ui::RecordingCanvas canvas;
    ui::GraphicsContext context(canvas);
    // Makes the context the current one for as long as the scope lives. It must be in place before
    // the drawing, and canvas and context are declared earlier so that they outlive it.
    ui::GraphicsContext::Scope current(context);
    outer->drawWithFrameInView({{0, 0}, size});
    // Every one of the 900 fractions draws its rule, and the letter and the denominators come on
    // top, so the recorded operations must exceed 900.
    EXPECT_GT(canvas.count(), 900u);
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's frames of the row's writer outgrow the stack at this depth.
    EXPECT_EQ(core::cast<Part>(
                  MathMLParser::partsForSequence(nested(300, QStringLiteral("<apply><divide/>"),
                                                        QStringLiteral("<ci>x</ci>"),
                                                        QStringLiteral("<cn>2</cn></apply>")))
                      ->firstObject())
                  ->mathml(),
              nested(300, QStringLiteral("<apply><divide/>"), QStringLiteral("<ci>x</ci>"),
                     QStringLiteral("<cn>2</cn></apply>")));
#else
    EXPECT_EQ(outer->mathml(), deep);
#endif

    const QString tooDeep =
        nested(1000, QStringLiteral("<apply><divide/>"), QStringLiteral("<ci>x</ci>"),
               QStringLiteral("<cn>2</cn></apply>"));
    // The reader sets a limit on depth between the 900 levels accepted above and these 1000.
    // Beyond it the formula is refused as a whole, with one line in the log, rather than cut off
    // at the limit.
    EXPECT_FALSE(MathMLParser::partsForSequence(tooDeep));
    EXPECT_EQ(log.lines(), QStringList{"Formula nested too deeply"});
}

// A stored vector or matrix beyond the largest is refused whole and logged; at the largest it
// reads.
TEST_F(SchemeReadingTest, VectorsAndMatricesBeyondTheLargestAreRefused)
{
    // Every row holds the same one-letter content, so the number of rows is the only thing that
    // decides between reading and refusal.
    auto vector = [](int rows) {
        return QStringLiteral("<vector>") + QStringLiteral("<ci>a</ci>").repeated(rows) +
               QStringLiteral("</vector>");
    };
    // One row is built and then repeated, so all rows have the same length and a refusal can only
    // come from the size.
    auto matrix = [](int rows, int columns) {
        const QString row = QStringLiteral("<matrixrow>") +
                            QStringLiteral("<cn>1</cn>").repeated(columns) +
                            QStringLiteral("</matrixrow>");
        return QStringLiteral("<matrix>") + row.repeated(rows) + QStringLiteral("</matrix>");
    };
    // Each limit is tested by itself. 100 by 1000 is exactly 100,000 cells and reads; 1001 rows or
    // 1001 columns are too many even with a single cell in the other direction; 200 by 501 keeps
    // to both of those limits but has 100,200 cells.
    const struct
    {
        QString mathml;
        bool read;
    } cases[] = {
        {vector(1000), true},     {vector(1001), false},    {matrix(100, 1000), true},
        {matrix(1001, 1), false}, {matrix(1, 1001), false}, {matrix(200, 501), false},
    };
    const QString vectorRefused = QStringLiteral("Vector of more than 1000 rows refused");
    const QString matrixRefused =
        QStringLiteral("Matrix of more than 1000 rows, 1000 columns or 100000 cells refused");
    for (const auto &c : cases) {
        // The log grows over all the cases, so its length is noted first and only the lines added
        // after it belong to this case.
        const qsizetype logged = log.lines().size();
        const core::Ref<core::Array> parts = MathMLParser::partsForSequence(c.mathml);
        EXPECT_EQ(parts && parts->count() == 1, c.read) << c.mathml.left(40).toStdString();
        // A formula that reads must log nothing, and a refused one exactly one line, whose wording
        // depends on whether it began as a vector or a matrix.
        const QStringList expected =
            c.read ? QStringList()
                   : QStringList{c.mathml.startsWith(u"<vector") ? vectorRefused : matrixRefused};
        EXPECT_EQ(log.lines().mid(logged), expected);
    }
}

// Damaged copies of a formula of every scheme class: parts or none, never a crash.
TEST_F(SchemeReadingTest, DamagedInputNeverBreaksTheSchemeParts)
{
    const QByteArray good =
        "<apply><plus/><apply><power/><ci><msub><mi>a</mi><mi>ij</mi></msub></ci><cn>2</cn>"
        "</apply><apply><divide/><ci></ci><cn>2</cn></apply><apply><int/><bvar><ci>x</ci></bvar>"
        "<lowlimit><cn>0</cn></lowlimit><uplimit><cn>1</cn></uplimit><ci>x</ci></apply><apply>"
        "<root/><degree><cn>3</cn></degree><ci>y</ci></apply><vector><ci>a</ci><ci>b</ci>"
        "</vector><matrix><matrixrow><ci></ci><ci>b</ci></matrixrow><matrixrow><cn>1</cn>"
        "<cn>0</cn></matrixrow></matrix></apply>";
    // The undamaged formula must read first, or the loop below might only ever see refusals. The
    // plus joins six parts with five signs between them, which makes 11.
    ASSERT_EQ(MathMLParser::partsForSequence(QString::fromUtf8(good))->count(), 11);
    forEachDamagedCopy(
        good,
        [](const QByteArray &bytes) {
            // Damage can break a character in the middle, and fromUtf8 then puts replacement
            // characters in its place, so the parser still gets a valid string. Getting no parts
            // back is a permitted outcome.
            if (const core::Ref<core::Array> parts =
                    MathMLParser::partsForSequence(QString::fromUtf8(bytes))) {
                for (const core::Id &part : *parts) {
                    // Reading without a crash is not enough: what was read must also survive
                    // layout and writing, which visit the slots inside each part. The results are
                    // not compared, since damaged text has no expected value.
                    core::cast<Part>(part)->size();
                    (void)core::cast<Part>(part)->mathml();
                }
            }
        },
        Damage{.copies = 1500});
}
