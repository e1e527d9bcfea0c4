/*
 * Checks how a value becomes an SQL literal for the external type of its column, without a
 * database. Most tests go through literal(), which builds a throwaway attribute and hands it to
 * formatValueForAttribute, so no entity is needed. Character texts must arrive with their quotes
 * already doubled, while values written bare are checked for the form of their type and raise when
 * they do not fit. The default time zone is state shared by the whole process, so the test that
 * changes it puts it back.
 */
#include <persistence/testing/SQLTestModel.h>

#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/DecimalNumber.h>
#include <platform/core/values/TimeZone.h>
#include <platform/dbclient/client/FBBlobHandle.h>
#include <platform/dbclient/client/FBNull.h>

#include <tests/support/LogCapture.h>

#include <cmath>
#include <limits>

using namespace sqltest;

namespace {

// The attribute's name appears in the expected errors: in "Invalid value for value (INTEGER)" the
// second "value" is this name.
Ref<FBAttribute> typedAttribute(const QString &type, unsigned width = 0, unsigned precision = 0)
{
    auto a = core::make<FBAttribute>();
    a->setName("value");
    a->setColumnName("VALUE");
    a->setExternalType(type);
    a->setWidth(width);
    a->setPrecision(precision);
    return a;
}

// The attribute is a temporary that lives until the call returns, so the pointer must not be kept
// beyond it.
QString literal(const Id &value, const QString &type, unsigned width = 0, unsigned precision = 0)
{
    return FBSQLExpression::formatValueForAttribute(value,
                                                    typedAttribute(type, width, precision).get());
}

// Leaving out the zone suits the cases whose literal shows no offset; the date and time fields are
// then expected back as given.
Ref<core::CalendarDate> date(int y, int mo, int d, int h, int mi, int s,
                             Ref<core::TimeZone> zone = {})
{
    return core::CalendarDate::dateWithYearMonthDayHourMinuteSecondTimeZone(y, mo, d, h, mi, s,
                                                                            zone);
}

// Width and precision matter to the day intervals, as the digits of the day and of the second's
// fraction. A width of 0 gives DAY(2), and a precision of 0 gives SECOND(0).
struct LiteralCase
{
    Id value;
    QString type;
    unsigned width;
    unsigned precision;
    QString expected;
};

// A null value is written as NULL before the type is considered, so even an unknown type accepts
// it. Type names match in either case, as "int" shows. A number is quoted for a character column,
// and a numeric text goes bare into a numeric one.
TEST(FBSQLExpression, LiteralsByColumnType)
{
    // The offset is -19800 seconds, written as -05:30. The half hour shows that the minutes are
    // kept and the sign stands once in front. TIME literals drop the offset, even for TIME WITH
    // TIME ZONE.
    const auto westOfGMT = core::TimeZone::timeZoneForSecondsFromGMT(-(5 * 3600 + 30 * 60));
    const auto eastOfGMT = core::TimeZone::timeZoneForSecondsFromGMT(2 * 3600);
    // Intervals are split after rounding. 90061.5 seconds are 86400 + 3600 + 60 + 1.5, thus '01
    // 01:01:01.5'. With one fraction digit 59.96 becomes 60.0 and carries into the minutes; with
    // none, 86399.6 becomes 86400 and carries through to a full day. 14 months are one year and
    // two months, '1-02'. A minus sign stands before the quote, not inside it.
    const std::vector<LiteralCase> cases = {
        {dbclient::FBNull::null(), "INTEGER", 0, 0, "NULL"},
        {dbclient::FBNull::null(), "NO SUCH TYPE", 0, 0, "NULL"},
        {core::num(0), "BOOLEAN", 0, 0, "FALSE"},
        {core::boolean(true), "BOOLEAN", 0, 0, "TRUE"},
        {core::num(2), "BOOLEAN", 0, 0, "UNKNOWN"},
        {core::num(-7), "INTEGER", 0, 0, "-7"},
        {core::num(3), "int", 0, 0, "3"},
        {core::num(2.5), "FLOAT", 0, 0, "2.5"},
        {core::num(1e20), "DOUBLE PRECISION", 0, 0, "1e+20"},
        {core::DecimalNumber::decimalNumberWithString(u"12345678.90"), "NUMERIC", 0, 0,
         "12345678.9"},
        {core::str("42"), "SMALLINT", 0, 0, "42"},
        {core::str("it''s"), "VARCHAR", 0, 0, "'it''s'"},
        {core::str(""), "CHAR", 0, 0, "''"},
        {core::str("''quoted''"), "CHARACTER VARYING", 0, 0, "'''quoted'''"},
        {core::num(12), "VARCHAR", 0, 0, "'12'"},
        {core::Data::with(QByteArray("\x0a\x1f\xff", 3)), "BIT", 0, 0, "X'0A1FFF'"},
        {core::Data::with(QByteArray()), "BYTE VARYING", 0, 0, "X''"},
        {date(2024, 2, 29, 13, 45, 10), "DATE", 0, 0, "DATE '2024-02-29'"},
        {date(2024, 2, 29, 13, 45, 10), "TIME", 0, 0, "TIME '13:45:10'"},
        {date(2024, 2, 29, 13, 45, 10, westOfGMT), "TIME WITH TIME ZONE", 0, 0, "TIME '13:45:10'"},
        {core::str("13:45:10"), "TIME", 0, 0, "TIME '13:45:10'"},
        {date(2024, 2, 29, 13, 45, 10), "TIMESTAMP", 0, 0, "TIMESTAMP '2024-02-29 13:45:10'"},
        {date(2024, 2, 29, 13, 45, 10, westOfGMT), "TIMESTAMP WITH TIME ZONE", 0, 0,
         "TIMESTAMP '2024-02-29 13:45:10-05:30'"},
        {date(2024, 2, 29, 13, 45, 10, eastOfGMT), "TIMESTAMP WITH TIME ZONE", 0, 0,
         "TIMESTAMP '2024-02-29 13:45:10+02:00'"},
        {core::num(14), "INTERVAL YEAR TO MONTH", 0, 0, "INTERVAL '1-02' YEAR TO MONTH"},
        {core::num(-14), "INTERVAL YEAR TO MONTH", 0, 0, "INTERVAL -'1-02' YEAR TO MONTH"},
        {core::num(0), "INTERVAL YEAR TO MONTH", 0, 0, "INTERVAL '0-00' YEAR TO MONTH"},
        {core::str("INTERVAL -'3-11' YEAR TO MONTH"), "INTERVAL YEAR TO MONTH", 0, 0,
         "INTERVAL -'3-11' YEAR TO MONTH"},
        {core::num(90061.5), "INTERVAL DAY TO SECOND", 0, 1,
         "INTERVAL '01 01:01:01.5' DAY(2) TO SECOND(1)"},
        {core::num(59.96), "INTERVAL DAY TO SECOND", 0, 1,
         "INTERVAL '00 00:01:00.0' DAY(2) TO SECOND(1)"},
        {core::num(-60.0), "INTERVAL DAY TO SECOND", 0, 1,
         "INTERVAL -'00 00:01:00.0' DAY(2) TO SECOND(1)"},
        {core::num(86399.6), "INTERVAL DAY TO SECOND", 3, 0,
         "INTERVAL '001 00:00:00' DAY(3) TO SECOND(0)"},
        {core::str("INTERVAL '01 01:01:01.5' DAY(2) TO SECOND(1)"), "INTERVAL DAY TO SECOND", 0, 0,
         "INTERVAL '01 01:01:01.5' DAY(2) TO SECOND(1)"},
        {core::str("'a ''clob'''"), "CLOB", 0, 0, "'a ''clob'''"},
        {dbclient::FBBlobHandle::withData(QByteArray("\x01", 1)), "BLOB", 0, 0, "X'01'"},
        {core::str("X'0A'"), "BLOB", 0, 0, "X'0A'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.type + " " + core::describe(c.value)).toStdString());
        EXPECT_EQ(literal(c.value, c.type, c.width, c.precision), c.expected);
    }
}

// A plain date is written in the default time zone.
TEST(FBSQLExpression, TimestampOfAPlainDate)
{
    // The old zone is kept for the last line. EXPECT rather than ASSERT lets that line run even
    // when a text differs. Second 0 of 1970 in GMT is 01:00:00 at an offset of 3600 seconds.
    const auto zone = core::TimeZone::defaultTimeZone();
    core::TimeZone::setDefaultTimeZone(core::TimeZone::timeZoneForSecondsFromGMT(3600));
    const auto moment = core::Date::dateWithTimeIntervalSince1970(0);
    EXPECT_EQ(literal(moment, "TIMESTAMP"), "TIMESTAMP '1970-01-01 01:00:00'");
    EXPECT_EQ(literal(moment, "TIMESTAMP WITH TIME ZONE"), "TIMESTAMP '1970-01-01 01:00:00+01:00'");
    core::TimeZone::setDefaultTimeZone(zone);
}

// What stands bare in the statement is checked to be of its type's form; anything else
// raises instead of reaching the text.
TEST(FBSQLExpression, BareLiteralsOfTheWrongFormRaise)
{
    const QString adaptor = QStringLiteral("FBGeneralAdaptorException: ");
    // The refused values are texts with something after a valid start, incomplete texts, numbers
    // that are not finite, and values of the wrong kind. A DATE refuses even a well-formed text,
    // although TIME accepts one. In a CLOB literal the inner quotes must be doubled, so 'it's' is
    // refused.
    const std::vector<std::pair<Id, QString>> refused = {
        {core::str("1; DROP TABLE \"E\""), "INTEGER"},
        {core::str("1e"), "FLOAT"},
        {core::str(""), "NUMERIC"},
        {core::num(std::numeric_limits<double>::quiet_NaN()), "DOUBLE PRECISION"},
        {core::num(std::numeric_limits<double>::infinity()), "REAL"},
        {core::DecimalNumber::notANumber(), "DECIMAL"},
        {core::Data::with("1"), "INTEGER"},
        {core::Data::with("1"), "BOOLEAN"},
        {core::str("INTERVAL '1-02' YEAR TO MONTH; DELETE FROM \"E\""), "INTERVAL YEAR TO MONTH"},
        {core::str("1-02"), "INTERVAL YEAR TO MONTH"},
        {core::str("INTERVAL '1' DAY(2) TO SECOND(0)"), "INTERVAL DAY TO SECOND"},
        {core::num(std::numeric_limits<double>::infinity()), "INTERVAL DAY TO SECOND"},
        {core::str("'x' OR 1=1"), "CLOB"},
        {core::str("'it's'"), "CLOB"},
        {core::num(1), "BLOB"},
        {core::str("2024-02-29"), "DATE"},
        {core::str("13:45:10' OR '1"), "TIME"},
        {core::str("x"), "BIT"},
    };
    for (const auto &[value, type] : refused) {
        SCOPED_TRACE((type + " " + core::describe(value)).toStdString());
        EXPECT_EQ(raised([&] { (void)literal(value, type); }),
                  adaptor + QStringLiteral("Invalid value for value (%1)").arg(type));
    }
    // TIMESTAMP reports a value it cannot use with a message of its own, which is why it is not in
    // the table.
    EXPECT_EQ(raised([&] { (void)literal(core::str("x"), "TIMESTAMP"); }),
              adaptor + "Unsupported internal type for TIMESTAMP.");
    // The value 1.5 is fine here; the precision of 12 is what is refused.
    EXPECT_EQ(raised([&] { (void)literal(core::num(1.5), "INTERVAL DAY TO SECOND", 0, 12); }),
              adaptor + "Invalid value for value (INTERVAL DAY TO SECOND)");
}

// An empty text is a valid literal, but a null string raises. Two leading quotes are one prepared
// quote, not a sign that the text is already a literal, so ''x becomes '''x'.
TEST(FBSQLExpression, CharacterLiteralsTakePreparedTextOnly)
{
    EXPECT_EQ(FBSQLExpression::formatStringValue("it''s"), "'it''s'");
    EXPECT_EQ(FBSQLExpression::formatStringValue("''x"), "'''x'")
        << "a text that begins with a quote";
    EXPECT_EQ(raised([] { (void)FBSQLExpression::formatStringValue(QString()); }),
              "NSInternalInconsistencyException: String should not be nil!");
    // An unprepared text could end the literal early: it is refused, never doubled here.
    EXPECT_EQ(raised([] { (void)FBSQLExpression::formatStringValue("it's"); }),
              "FBGeneralAdaptorException: String value is not prepared for SQL");
    EXPECT_EQ(raised([] { (void)literal(core::str("O'Neil"), "VARCHAR"); }),
              "FBGeneralAdaptorException: String value is not prepared for SQL");
    // A null reference is not the same as FBNull: the latter is written as NULL, the former raises
    // for a character column.
    EXPECT_EQ(raised([] { (void)literal(nullptr, "VARCHAR"); }),
              "NSInternalInconsistencyException: String should not be nil!");
}

// The capture has to exist before the call, since the log line is written on the way to the
// exception.
TEST(FBSQLExpression, UnknownColumnTypeIsLoggedAndRaises)
{
    LogCapture log;
    EXPECT_EQ(raised([] { (void)literal(core::num(1), "MONEY"); }),
              "FBGeneralAdaptorException: Unsupported external type MONEY");
    EXPECT_TRUE(log.lines().contains("attribute value externalType MONEY internalType -1"))
        << log.lines().join("|").toStdString();
}

// Only the first %P is replaced. A format without %P stands in for the value altogether, and a
// null format leaves the value as it is. Bits are written as two upper-case hex digits per byte,
// so 0x01 keeps its leading zero.
TEST(FBSQLExpression, FormatsAndBits)
{
    EXPECT_EQ(FBSQLExpression::formatSQLStringFormat("'a'", "UPPER(%P)"), "UPPER('a')");
    EXPECT_EQ(FBSQLExpression::formatSQLStringFormat("'a'", "CURRENT_DATE"), "CURRENT_DATE");
    EXPECT_EQ(FBSQLExpression::formatSQLStringFormat("'a'", QString()), "'a'");
    EXPECT_EQ(FBSQLExpression::formatSQLStringFormat("'a'", "%P||%P"), "'a'||%P");
    EXPECT_EQ(FBSQLExpression::formatBit(QByteArray("\xab\x01", 2)), "X'AB01'");
}

// The name is resolved from the statement's entity and may be a path, so owner.pk is formatted by
// the attribute at its end. A name that E lacks raises, even though another entity of the models
// has a size.
TEST(FBSQLExpression, ValueForAnAttributeName)
{
    const Models m;
    FBSQLExpression s(m.e);
    EXPECT_EQ(s.sqlStringForValueAttributeNamed(core::num(4), "owner.pk"), "4");
    EXPECT_EQ(s.sqlStringForValueAttributeNamed(core::str("a"), "name"), "'a'");
    EXPECT_EQ(raised([&] { (void)s.sqlStringForValueAttributeNamed(core::num(1), "size"); }),
              "NSInternalInconsistencyException: Invalid path size!");
}

} // namespace
