/*
 * Checks the table of column types: the lookups by type name, the equality of two names and the
 * sorted list of names. The lookups ignore case, while the equality test compares exact spelling
 * apart from one group of integer synonyms. The last test builds a single row by hand to fix the
 * argument order of its factory. Everything is reached through static calls, so the tests need no
 * model.
 */
#include <persistence/model/FBType.h>
#include <persistence/model/FrontBaseTypes.h>

#include <QStringList>

#include <gtest/gtest.h>

using keelstone::FrontBaseTypes;

TEST(FrontBaseTypes, LookUpsIgnoreCase)
{
    // One row holds the expected answer of every lookup for a name. An unknown name has the code
    // -1, a null value class and all flags false.
    struct Case
    {
        const char *name;
        int code;
        const char *valueClass;
        bool qualifier, width, precision, scale;
    };
    // A known type need not be valid in a qualifier: CLOB and BLOB have codes and value classes,
    // but the qualifier flag is false. PRIMARY_KEY is unknown to these lookups, although
    // isTypeEqualToType accepts it as an integer.
    const Case cases[] = {
        {"varchar", 10, "NSString", true, true, false, false},
        {"Character", 9, "NSString", true, true, false, false},
        {"BIT", 11, "NSData", true, true, false, false},
        {"INTERVAL DAY TO SECOND", 19, "NSNumber", true, true, true, false},
        {"NUMERIC", 7, "NSDecimalNumber", true, false, true, true},
        {"dec", 8, "NSDecimalNumber", true, false, true, true},
        {"FLOAT", 4, "NSNumber", true, false, true, false},
        {"TIME", 14, "NSString", true, false, true, false},
        {"timestamp with time zone", 17, "NSCalendarDate", true, false, true, false},
        {"DATE", 13, "NSCalendarDate", true, false, false, false},
        {"BOOLEAN", 1, "NSNumber", true, false, false, false},
        {"CLOB", 20, "NSString", false, false, false, false},
        {"BLOB", 21, "NSData", false, false, false, false},
        {"PRIMARY_KEY", -1, nullptr, false, false, false, false},
        {"TEXT", -1, nullptr, false, false, false, false},
        {"", -1, nullptr, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrontBaseTypes::internalTypeFor(c.name), c.code);
        EXPECT_EQ(FrontBaseTypes::valueClassForType(c.name),
                  c.valueClass ? QString(c.valueClass) : QString());
        // A null QString compares equal to an empty one, so the comparison above cannot tell them
        // apart; this line requires null for unknown types.
        EXPECT_EQ(FrontBaseTypes::valueClassForType(c.name).isNull(), c.valueClass == nullptr);
        EXPECT_EQ(FrontBaseTypes::isValidQualifierType(c.name), c.qualifier);
        EXPECT_EQ(FrontBaseTypes::hasWidth(c.name), c.width);
        EXPECT_EQ(FrontBaseTypes::hasPrecision(c.name), c.precision);
        EXPECT_EQ(FrontBaseTypes::hasScale(c.name), c.scale);
    }
}

TEST(FrontBaseTypes, SynonymsAndExactNames)
{
    struct Case
    {
        const char *a, *b;
        bool equal;
    };
    // INT, INTEGER and PRIMARY_KEY are interchangeable in any pairing. Other names match only
    // themselves, so CHAR differs from CHARACTER, and "int" in lower case is not in the group.
    const Case cases[] = {
        {"INT", "INTEGER", true},
        {"INTEGER", "PRIMARY_KEY", true},
        {"PRIMARY_KEY", "INT", true},
        {"VARCHAR", "VARCHAR", true},
        {"varchar", "VARCHAR", false},
        {"CHAR", "CHARACTER", false},
        {"VARCHAR", "CHARACTER VARYING", false},
        {"int", "INTEGER", false},
        {"INT", "SMALLINT", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FrontBaseTypes::isTypeEqualToType(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(FrontBaseTypes, ExternalTypesAreSorted)
{
    QStringList names = FrontBaseTypes::externalTypes();
    // Stops the test on a wrong size, since first and last need a list that is not empty.
    ASSERT_EQ(names.size(), 35);
    EXPECT_EQ(names.first(), "BIT");
    EXPECT_EQ(names.last(), "VARCHAR");
    QStringList sorted = names;
    // QString's own ordering goes by character code, not by locale, and a space sorts before
    // letters.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    EXPECT_EQ(names.indexOf("BIT"), 0);
    EXPECT_LT(names.indexOf("BIT KEY"), names.indexOf("BIT VARYING"));
}

TEST(FrontBaseTypes, RowsTakeTheScaleFlagBeforeThePrecisionFlag)
{
    // The last two flags are scale, then precision, the reverse of the order in the Case struct
    // above. True followed by false therefore means a scale and no precision.
    auto row = keelstone::FBType::
        fbTypeExternalNameValueClassInternalTypeValidQualifierHasWidthHasScaleHasPrecision(
            "X", "NSString", 99, true, false, true, false);
    EXPECT_TRUE(row->hasScale());
    EXPECT_FALSE(row->hasPrecision());
    EXPECT_EQ(row->externalType(), "X");
}
