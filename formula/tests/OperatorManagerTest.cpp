/*
 * Pins down OperatorManager's fixed table of nine rows and the ordering of OperatorCarrier. A
 * row's index is the operator's identifier, and both lookups, by screen text and by MathML name,
 * are expected to give the lowest row whose arity is at least the one asked for. A miss is
 * NotFound for an identifier and null for an entry. The carrier tests take their identifiers from
 * the same lookups, so a change in the order of rows shows up in all the tests here.
 */
#include <formula/tables/OperatorCarrier.h>
#include <formula/tables/OperatorManager.h>

#include <platform/core/values/Array.h>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace tessaline;

namespace {
constexpr int32_t NotFound = OperatorManager::NotFound;
}

TEST(OperatorManager, IdentifierByScreenTakesTheFirstEntryOfEnoughArity)
{
    // The minus sign has a unary row 1 and a binary row 2, so asking unary gives 1, binary skips
    // row 1 and gives 2, and n-ary finds nothing. The equals sign has one n-ary row, which also
    // answers a binary request.
    const struct
    {
        QString screen;
        OPARITY arity;
        int32_t id;
    } cases[] = {
        {"-", OPUNARY, 1},
        {"-", OPBINARY, 2},
        {"-", OPNARY, NotFound},
        {"", OPUNARY, 0},
        {"+", OPNARY, 3},
        {"=", OPBINARY, 4},
        {">", OPUNARY, 6},
        {QString(QChar(0x00D7)), OPUNARY, 7},
        {QString(QChar(0x22C5)), OPNARY, NotFound},
        {"*", OPUNARY, NotFound},
        {"/", OPUNARY, NotFound},
        {"x", OPUNARY, NotFound},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OperatorManager::operatorIdForScreenMinArity(c.screen, c.arity), c.id)
            << c.screen.toStdString() << " " << c.arity;
    // Without an arity the first row with the text is taken, so the minus sign gives its unary row
    // 1.
    EXPECT_EQ(OperatorManager::operatorIdForScreen("-"), 1);
    EXPECT_EQ(OperatorManager::operatorIdForScreen("*"), NotFound);
    EXPECT_EQ(OperatorManager::operatorIdForScreen("/"), NotFound);
    // The largest int32_t, which can't be mistaken for a row index.
    EXPECT_EQ(NotFound, 2147483647);
}

// The MathML reader asks by the number of operands: one operand unary, two binary, more
// n-ary.
TEST(OperatorManager, OperatorByMathMLTakesTheFirstEntryOfEnoughArity)
{
    const struct
    {
        const char *mathml;
        OPARITY arity;
        int32_t id;
    } cases[] = {
        {"times", OPBINARY, 0},
        {"lt", OPUNARY, 5},
        {"minus", OPUNARY, 1},
        {"minus", OPBINARY, 2},
        {"minus", OPNARY, NotFound},
        {"plus", OPUNARY, 3},
        {"plus", OPBINARY, 3},
        {"plus", OPNARY, 3},
        {"vectorproduct", OPNARY, NotFound},
        {"divide", OPUNARY, NotFound},
    };
    for (const auto &c : cases) {
        // For a NotFound row in the cases operatorForOperatorId gives null, so the same comparison
        // also checks the misses.
        const auto found = OperatorManager::operatorForMathMLMinArity(c.mathml, c.arity);
        EXPECT_EQ(found, OperatorManager::operatorForOperatorId(c.id))
            << c.mathml << " " << c.arity;
    }
    EXPECT_EQ(OperatorManager::operatorForMathMLMinArity("times", OPBINARY)->screen(), "");
    EXPECT_EQ(OperatorManager::operatorForMathMLMinArity("lt", OPUNARY)->screen(), "<");
}

TEST(OperatorManager, TableEntriesAndRelations)
{
    const struct
    {
        QString screen;
        const char *mathml;
        OPARITY arity;
        bool relation;
    } table[] = {
        {"", "times", OPNARY, false},
        {"-", "minus", OPUNARY, false},
        {"-", "minus", OPBINARY, false},
        {"+", "plus", OPNARY, false},
        {"=", "eq", OPNARY, true},
        {"<", "lt", OPNARY, true},
        {">", "gt", OPNARY, true},
        {QString(QChar(0x00D7)), "vectorproduct", OPBINARY, false},
        {QString(QChar(0x22C5)), "scalarproduct", OPBINARY, false},
    };
    // Moving or inserting a row changes the identifiers after it and fails here.
    for (int32_t i = 0; i < int32_t(std::size(table)); ++i) {
        const auto entry = OperatorManager::operatorForOperatorId(i);
        // Stops the test before a null entry is dereferenced below.
        ASSERT_TRUE(entry) << i;
        EXPECT_EQ(entry->screen(), table[i].screen) << i;
        EXPECT_EQ(entry->mathml(), table[i].mathml) << i;
        EXPECT_EQ(entry->arity(), table[i].arity) << i;
        EXPECT_EQ(entry->isRelation(), table[i].relation) << i;
    }
    // The rows run from 0 to 8, so -1 and 9 are the nearest indices outside.
    for (const int32_t outside : {-1, 9, NotFound})
        EXPECT_EQ(OperatorManager::operatorForOperatorId(outside), nullptr) << outside;
}

// Carriers sort by the operator's row in the table: the product binds tightest.
TEST(OperatorCarrier, SortsByOperatorIdentifier)
{
    auto carrier = [](const QString &screen) {
        const int32_t id = OperatorManager::operatorIdForScreen(screen);
        return core::make<OperatorCarrier>(OperatorManager::operatorForOperatorId(id), id);
    };
    const auto plus = carrier("+"), equals = carrier("="), product = carrier(""),
               secondPlus = carrier("+");
    // The identifiers going in are 3, 4, 0, 3 and come out as 0, 3, 3, 4, with the two equal plus
    // carriers in the order they were given.
    const auto sorted = core::Array::with({plus, equals, product, secondPlus})
                            ->sortedArrayUsingFunction([](const core::Id &a, const core::Id &b) {
                                return static_cast<const OperatorCarrier &>(*a).compare(
                                    static_cast<const OperatorCarrier &>(*b));
                            });
    EXPECT_EQ(sorted->items(), (std::vector<core::Id>{product, plus, secondPlus, equals}));
    EXPECT_EQ(plus->compare(*equals), -1);
    EXPECT_EQ(equals->compare(*product), 1);
    EXPECT_EQ(plus->compare(*secondPlus), 0);
    EXPECT_EQ(plus->operator_()->mathml(), "plus");
    EXPECT_EQ(plus->operatorId(), 3);
}
