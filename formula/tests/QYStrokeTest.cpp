/*
 * Exercises QYStroke, the value a keystroke travels in, and intFromHexRepresentation, which turns
 * a hexadecimal text into a code. Strokes are made by the static factories with a bare code, with
 * parameters, or with a font name and size, and are then asked for their character class, their
 * parts and their description. Most checks run over tables of cases and print the failing case.
 * The tests share no state, so they may run in any order.
 */
#include <formula/strokes/IntHexExtension.h>
#include <formula/strokes/QYStroke.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace tessaline;

namespace {

// Parameters travel as string objects, so a matrix stroke made with {"3", "2"} carries two texts
// and no numbers.
core::Ref<QYStroke> strokeWithParameters(char16_t code, std::initializer_list<const char *> texts)
{
    std::vector<core::Id> parameters;
    for (const char *t : texts)
        parameters.push_back(core::str(QString::fromUtf8(t)));
    return QYStroke::strokeWithUnicodeParameters(code, core::Array::with(std::move(parameters)));
}

} // namespace

TEST(QYStroke, IsPrintableLeavesOutControlCommandAndFunctionKeys)
{
    // The cases sit on both sides of each boundary: 0x1F and 0x7F are refused while 0x20 and 0x7E
    // pass, 0xE0FF is refused while 0xE100 passes, and 0xF8FF is refused while 0xF900 passes.
    const struct
    {
        char16_t code;
        bool printable;
    } cases[] = {
        {0x0009, false}, {0x0000, false}, {0x001F, false}, {0x007F, false},
        {0xE005, false}, {0xE000, false}, {0xE0FF, false}, {0xF702, false},
        {0xF700, false}, {0xF8FF, false}, {u'a', true},    {0x00E9, true},
        {0x0020, true},  {0x007E, true},  {0xE100, true},  {0xF900, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QYStroke::strokeWithUnicode(c.code)->isPrintable(), c.printable)
            << "U+" << std::hex << int(c.code);
}

TEST(QYStroke, CharacterClassesFollowThePlatformSets)
{
    // The classes are independent answers: a full stop is allowed in a number without being a
    // digit, a comma is in no class, and the equals sign is not an operator.
    const struct
    {
        char16_t code;
        bool digit, inNumber, inIdentifier, isOperator;
    } cases[] = {
        {u'7', true, true, false, false},    {0x0663, true, true, false, false}, // Arabic-Indic 3
        {u'.', false, true, false, false},   {u',', false, false, false, false},
        {u'a', false, false, true, false},   {0x00E9, false, false, true, false},
        {0x03B1, false, false, true, false}, {0x0301, false, false, true, false}, // a mark
        {u'+', false, false, false, true},   {u'-', false, false, false, true},
        {u'*', false, false, false, true},   {u'/', false, false, false, true},
        {u'=', false, false, false, false},  {0xE003, false, false, false, false},
    };
    for (const auto &c : cases) {
        const auto stroke = QYStroke::strokeWithUnicode(c.code);
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << int(c.code));
        EXPECT_EQ(stroke->isDecimalDigit(), c.digit);
        EXPECT_EQ(stroke->isAllowedInNumber(), c.inNumber);
        EXPECT_EQ(stroke->isAllowedInIdentifier(), c.inIdentifier);
        EXPECT_EQ(stroke->isOperator(), c.isOperator);
    }
}

TEST(QYStroke, ParameterAtIndexAnswersNilPastTheEnd)
{
    const auto matrix = strokeWithParameters(matrixStroke, {"3", "2"});
    EXPECT_EQ(core::textOf(matrix->parameterAtIndex(0)), "3");
    EXPECT_EQ(core::textOf(matrix->parameterAtIndex(1)), "2");
    EXPECT_EQ(matrix->parameterAtIndex(2), nullptr);
    EXPECT_EQ(matrix->parameterAtIndex(-1), nullptr);
    // A stroke made from a code alone has no parameter array at all, so even index 0 must answer
    // null.
    EXPECT_EQ(QYStroke::strokeWithUnicode(matrixStroke)->parameterAtIndex(0), nullptr);
}

TEST(QYStroke, StringFontAndDescription)
{
    const auto plain = QYStroke::strokeWithUnicode(vectorAccentStroke);
    EXPECT_EQ(plain->string(), QString(QChar(0xE013)));
    EXPECT_EQ(plain->strokecode(), 0xE013);
    EXPECT_EQ(plain->fontName(), nullptr);
    EXPECT_EQ(plain->fontSize(), 0.0f);
    // The description gives the code in decimal (0xE013 is 14 * 4096 + 16 + 3 = 57363), then font
    // name, size and parameters, each on its own line, with (null) for an absent one.
    EXPECT_EQ(plain->description(), "57363\n(null)\n(null)\n(null)\n");

    const auto withFont = QYStroke::strokeWithUnicodeFontNameFontSize(u'x', "Times-Roman", "12.5");
    EXPECT_EQ(core::textOf(withFont->fontName()), "Times-Roman");
    // The size is passed as text and answered as a number; 12.5 has an exact float value, so plain
    // equality holds.
    EXPECT_EQ(withFont->fontSize(), 12.5f);
    EXPECT_EQ(withFont->parameters(), nullptr);
    EXPECT_EQ(withFont->description(), "120\nTimes-Roman\n12.5\n(null)\n");
}

TEST(QYStroke, KeyDownTestsLookAtTheFirstCharacter)
{
    const struct
    {
        QString characters;
        bool carriageReturn, up, down;
    } cases[] = {
        {QString(), false, false, false},
        {QStringLiteral("\r"), true, false, false},
        {QStringLiteral("\rx"), true, false, false},
        {QStringLiteral("x\r"), false, false, false},
        {QString(QChar(UpArrowKey)), false, true, false},
        {QString(QChar(DownArrowKey)), false, false, true},
        {QString(QChar(LeftArrowKey)), false, false, false},
    };
    // An empty string has no first character and must answer false to all three, and a return in
    // second place does not count.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.characters.toStdString());
        EXPECT_EQ(QYStroke::isCarriageReturn(c.characters), c.carriageReturn);
        EXPECT_EQ(QYStroke::isCursorUp(c.characters), c.up);
        EXPECT_EQ(QYStroke::isCursorDown(c.characters), c.down);
    }
}

TEST(IntHexExtension, ReadsTheLeadingHexadecimalNumber)
{
    // Leading blanks and a 0x prefix are skipped and reading stops at the first other character:
    // "12G4" gives 1 * 16 + 2 = 18. Text without leading digits gives 0, a minus sign is not
    // accepted, and ten digits, too many for 32 bits, give the largest unsigned value.
    const struct
    {
        const char *text;
        unsigned value;
    } cases[] = {
        {"E013", 57363},
        {"e00f", 0xE00F},
        {"0xE00E", 0xE00E},
        {"  \tE010", 0xE010},
        {"12G4", 0x12},
        {"", 0},
        {"xE013", 0},
        {"no code", 0},
        {"0x", 0},
        {"-E013", 0},
        {"FFFFFFFFFF", 0xFFFFFFFF},
    };
    for (const auto &c : cases)
        EXPECT_EQ(intFromHexRepresentation(QString::fromUtf8(c.text)), c.value) << c.text;
}
