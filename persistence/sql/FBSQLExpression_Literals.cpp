/*
 * Turns values into SQL literals according to an attribute's external type.
 * formatValueForAttribute maps that type to a column type and passes the value to the matching
 * helper, which gives a complete literal or raises. Texts that enter the statement ready-made,
 * such as numbers, intervals and large object handles, are first checked against the form of their
 * type. Character values are not escaped here: they must arrive prepared, and formatStringValue
 * raises if they are not. The helpers share no state beyond the compiled patterns.
 */
#include "FBSQLExpression.h"

#include "FBSQLFormatting.h"
#include "SQLErrors_p.h"

#include <persistence/model/FrontBaseTypes.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>

#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Data.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/core/values/TimeZone.h>
#include <platform/dbclient/client/FBBlobHandle.h>
#include <platform/dbclient/client/FBNull.h>

#include <QRegularExpression>
#include <QStringBuilder>

#include <cmath>

namespace keelstone {

namespace {

// Bare SQL text must be exactly what its column type allows: a value of another form is
// refused here rather than written into the statement.

bool isDigit(QChar c)
{
    // Only ASCII digits count. QChar::isDigit would also take the decimal digits of other scripts,
    // which are no SQL number.
    return c >= u'0' && c <= u'9';
}

// [+-] digits [. digits] [e [+-] digits], with at least one digit before the exponent.
bool isNumericLiteral(QStringView s)
{
    // One pass from left to right, with i as the read position. "-12.5e3", "5." and ".5" pass;
    // ".", "1e" and the empty text fail because a required digit is missing.
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == u'-' || s[i] == u'+'))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(s[i]))
        ++i, ++digits;
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && isDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'-' || s[i] == u'+'))
            ++i;
        qsizetype exponent = 0;
        while (i < n && isDigit(s[i]))
            ++i, ++exponent;
        if (exponent == 0)
            return false;
    }
    // Anything left over, such as a space or a second sign, refuses the whole text.
    return i == n;
}

bool matches(const QRegularExpression &re, const QString &text)
{
    return re.match(text).hasMatch();
}

const QRegularExpression &yearToMonthText()
{
    // Matches the form that yearToMonthLiteral writes, with the sign outside the quotes, as in
    // INTERVAL -'1-02' YEAR TO MONTH.
    static const QRegularExpression re(QStringLiteral("^INTERVAL -?'\\d+-\\d{2}' YEAR TO MONTH$"));
    return re;
}

const QRegularExpression &dayToSecondText()
{
    // Matches the form that dayToSecondLiteral writes. The fraction is optional because none is
    // written at precision 0.
    static const QRegularExpression re(QStringLiteral(
        "^INTERVAL -?'\\d+ \\d{2}:\\d{2}:\\d{2}(\\.\\d+)?' DAY\\(\\d+\\) TO SECOND\\(\\d+\\)$"));
    return re;
}

const QRegularExpression &timeText()
{
    static const QRegularExpression re(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?$"));
    return re;
}

// The handle texts that writing a large object answers: a character literal or X'hex'.
bool isLargeObjectHandle(const QString &text)
{
    static const QRegularExpression hex(QStringLiteral("^X'[0-9A-F]*'$"));
    if (matches(hex, text))
        return true;
    // The length test comes first: a text that is one single quote would otherwise count as both
    // its opening and closing quote.
    return text.size() >= 2 && text.front() == u'\'' && text.back() == u'\'' &&
           FBSQLFormatting::isPreparedSQLString(text.mid(1, text.size() - 2));
}

QString padded(long long value, int width)
{
    // Fills with zeros on the left but never cuts: 7 at width 2 gives 07, and 123 at width 2 stays
    // 123.
    return QString::number(value).rightJustified(width, u'0');
}

const FBAttribute &checked(const FBAttribute *attribute)
{
    CORE_ASSERT(attribute);
    return *attribute;
}

// It does not return, and the code relies on that: branches and switch cases that end in this call
// need no return or break after it.
[[noreturn]] void invalid(const FBAttribute &attribute)
{
    sqlerrors::raiseInvalidValue(attribute.name(), attribute.externalType());
}

QString numberLiteral(const core::Id &value, const FBAttribute &attribute)
{
    QString text;
    if (auto number = core::cast<core::Number>(value))
        text = number->description();
    else if (auto string = core::cast<core::String>(value))
        text = string->string();
    else
        invalid(attribute);
    // Both sources pass the same check, so a Number whose description is not in plain numeric form
    // is refused just like a bad text.
    if (!isNumericLiteral(text))
        invalid(attribute);
    return text;
}

QString booleanLiteral(const core::Id &value, const FBAttribute &attribute)
{
    int v = 0;
    if (auto number = core::cast<core::Number>(value))
        v = number->intValue();
    else if (auto string = core::cast<core::String>(value))
        v = string->intValue();
    else
        invalid(attribute);
    // Only 0 and 1 are truth values; other numbers, such as 2 or -1, become UNKNOWN and do not
    // raise.
    return v == 0   ? QStringLiteral("FALSE")
           : v == 1 ? QStringLiteral("TRUE")
                    : QStringLiteral("UNKNOWN");
}

double intervalNumber(const core::Id &value, const FBAttribute &attribute)
{
    auto number = core::cast<core::Number>(value);
    if (!number)
        invalid(attribute);
    // The finiteness test is needed beside the range test, because NaN compares false with any
    // limit and would slip past it.
    const double d = number->doubleValue();
    // Beyond this the fields no longer fit their integers.
    if (!std::isfinite(d) || std::fabs(d) >= 1e15)
        invalid(attribute);
    return d;
}

QString yearToMonthLiteral(const core::Id &value, const FBAttribute &attribute)
{
    if (auto text = core::cast<core::String>(value)) {
        if (!matches(yearToMonthText(), text->string()))
            invalid(attribute);
        return text->string();
    }
    const double m = intervalNumber(value, attribute);
    // The split works on the absolute value and the sign is written in front. For -14 months: a is
    // 14, years 1, months 2, giving INTERVAL -'1-02' YEAR TO MONTH. A fraction of a month is
    // dropped, so 14.9 also gives 2 months.
    const double a = std::fabs(m);
    long long years = (long long)std::floor(a / 12);
    long long months = (long long)(a - 12.0 * double(years));
    if (months > 11) {
        months -= 12;
        years += 1;
    }
    return QStringLiteral("INTERVAL ") + (m >= 0 ? QString() : QStringLiteral("-")) + u'\'' +
           QString::number(years) + u'-' + padded(months, 2) + QStringLiteral("' YEAR TO MONTH");
}

QString dayToSecondLiteral(const core::Id &value, const FBAttribute &attribute)
{
    if (auto text = core::cast<core::String>(value)) {
        if (!matches(dayToSecondText(), text->string()))
            invalid(attribute);
        return text->string();
    }
    const double s = intervalNumber(value, attribute);
    // Both settings are capped while still unsigned: a huge value turned straight into an int
    // could become negative and pass the limits below. The cap of 100 is itself above both limits,
    // so such a value is still refused. A width of 0 stands for the default of 2 day digits.
    const int p = int(std::min<std::uint32_t>(attribute.precision(), 100));
    const int w = attribute.width() == 0 ? 2 : int(std::min<std::uint32_t>(attribute.width(), 100));
    // The fraction is an integer of p digits; wider fields are no interval FrontBase keeps.
    if (p > 9 || w > 18)
        invalid(attribute);
    const double f = std::pow(10.0, p);
    // Each unit is taken off the remainder in turn. For 93784.5 at precision 1: 1 day leaves
    // 7384.5, 2 hours leave 184.5 and 3 minutes leave 4.5. The result is INTERVAL '01 02:03:04.5'
    // DAY(2) TO SECOND(1).
    double a = std::fabs(s);
    long long days = (long long)std::floor(a / 86400);
    a -= double(days) * 24 * 60 * 60;
    long long hours = (long long)std::floor(a / 3600);
    a -= double(hours) * 60 * 60;
    long long minutes = (long long)std::floor(a / 60);
    a -= double(minutes) * 60;
    // Rounds seconds and fraction together, as one count of the smallest unit, half up. With 4.5
    // left and f = 10, t is 45, which splits into 4 seconds and fraction 5.
    const double t = std::floor(a * f + 0.5);
    long long seconds = (long long)std::floor(t / f);
    long long fraction = (long long)std::floor(t - double(seconds) * f);
    if (double(fraction) >= f) {
        fraction -= (long long)f;
        seconds += 1;
    }
    // Rounding can fill up a minute, so the carries run from the smallest unit upwards, and their
    // order matters. For 86399.96 at precision 1, t is 600 and seconds 60; that carries through
    // minutes and hours and ends as 1 day, 00:00:00.0.
    if (seconds > 59) {
        seconds -= 60;
        minutes += 1;
    }
    if (minutes > 59) {
        minutes -= 60;
        hours += 1;
    }
    if (hours > 23) {
        hours -= 24;
        days += 1;
    }
    QString out = QStringLiteral("INTERVAL ") + (s >= 0 ? QString() : QStringLiteral("-")) + u'\'' +
                  padded(days, w) + u' ' + padded(hours, 2) + u':' + padded(minutes, 2) + u':' +
                  padded(seconds, 2);
    // At precision 0 neither the point nor the fraction is written.
    if (p != 0)
        out += u'.' + padded(fraction, p);
    out += QStringLiteral("' DAY(") + QString::number(w) + QStringLiteral(") TO SECOND(") +
           QString::number(p) + QStringLiteral(")");
    return out;
}

core::Ref<core::CalendarDate> calendarDateOf(const core::Id &value)
{
    // Tested first, so that a calendar date is returned as it is and keeps its own time zone;
    // another Date is converted.
    if (auto calendar = core::cast<core::CalendarDate>(value))
        return calendar;
    if (auto date = core::cast<core::Date>(value))
        return core::CalendarDate::dateWithDate(date);
    return nullptr;
}

QString dateFields(const core::CalendarDate::Fields &f)
{
    return padded(f.year, 4) + u'-' + padded(f.month, 2) + u'-' + padded(f.day, 2);
}

QString timeFields(const core::CalendarDate::Fields &f)
{
    return padded(f.hour, 2) + u':' + padded(f.minute, 2) + u':' + padded(f.second, 2);
}

} // namespace

QString FBSQLExpression::formatValueForAttribute(const core::Id &value,
                                                 const FBAttribute *attribute)
{
    // Only an FBNull object gives NULL, and it does so before the attribute is looked at. For
    // other values a null attribute fails the assertion in checked.
    if (value && value->isMemberOfClass(dbclient::FBNull::staticClass()))
        return QStringLiteral("NULL");
    const FBAttribute &a = checked(attribute);
    const FBColumnType code = FrontBaseTypes::columnTypeFor(a.externalType());
    switch (code) {
    case FBColumnType::Boolean:
        return booleanLiteral(value, a);
    case FBColumnType::Integer:
    case FBColumnType::SmallInt:
    case FBColumnType::Float:
    case FBColumnType::Real:
    case FBColumnType::DoublePrecision:
    case FBColumnType::Numeric:
    case FBColumnType::Decimal:
        return numberLiteral(value, a);
    case FBColumnType::Character:
    case FBColumnType::CharacterVarying:
        // A null reference is not the same as FBNull: it is passed on as a null text, for which
        // formatStringValue raises.
        if (!value)
            return formatStringValue(QString());
        if (auto text = core::cast<core::String>(value))
            return formatStringValue(text->string());
        // A number in a character column is written as a quoted text, so 42 becomes '42'.
        if (core::cast<core::Number>(value))
            return formatStringValue(numberLiteral(value, a));
        invalid(a);
    case FBColumnType::Bit:
    case FBColumnType::BitVarying:
        if (auto data = core::cast<core::Data>(value))
            return formatBit(data->bytes());
        invalid(a);
    case FBColumnType::Date:
        // Only a CalendarDate is accepted here, as it has the fields; a plain Date is converted
        // for the TIMESTAMP types alone.
        if (auto date = core::cast<core::CalendarDate>(value))
            return QStringLiteral("DATE '") + dateFields(date->fields()) + u'\'';
        invalid(a);
    case FBColumnType::Time:
    case FBColumnType::TimeWithTimeZone:
        if (auto date = core::cast<core::CalendarDate>(value))
            return QStringLiteral("TIME '") + timeFields(date->fields()) + u'\'';
        // TIME values are read back as texts; one of the same form is written as it is.
        if (auto text = core::cast<core::String>(value);
            text && matches(timeText(), text->string()))
            return QStringLiteral("TIME '") + text->string() + u'\'';
        invalid(a);
    case FBColumnType::Timestamp:
    case FBColumnType::TimestampWithTimeZone: {
        auto date = calendarDateOf(value);
        if (!date)
            sqlerrors::raiseAdaptor(QStringLiteral("Unsupported internal type for TIMESTAMP."));
        const core::CalendarDate::Fields f = date->fields();
        QString out = QStringLiteral("TIMESTAMP '") + dateFields(f) + u' ' + timeFields(f);
        if (code == FBColumnType::TimestampWithTimeZone) {
            // The offset is asked for this very date, since a zone's offset can change over the
            // year. The sign is split off first so that the divisions work on a positive number:
            // -12600 gives 12600, then 3 hours and 1800 / 60 = 30 minutes, written as -03:30.
            const int offset = date->timeZone()->secondsFromGMTForDate(date);
            const int absolute = std::abs(offset);
            out += (offset >= 0 ? u'+' : u'-') + padded(absolute / 3600, 2) + u':' +
                   padded((absolute % 3600) / 60, 2);
        }
        return out + u'\'';
    }
    case FBColumnType::IntervalYearToMonth:
        return yearToMonthLiteral(value, a);
    case FBColumnType::IntervalDayToSecond:
        return dayToSecondLiteral(value, a);
    case FBColumnType::Clob:
    case FBColumnType::Blob:
        // Large object columns take a handle, not content: either a handle object or its text
        // form. Ordinary text is refused here; for conditions, literalForAttribute deals with it
        // before this method is called.
        if (auto handle = core::cast<dbclient::FBBlobHandle>(value))
            return handle->handle();
        if (auto text = core::cast<core::String>(value);
            text && isLargeObjectHandle(text->string()))
            return text->string();
        invalid(a);
    case FBColumnType::Unknown:
        break;
    }
    // The log entry names the attribute, which the exception text does not; it carries only the
    // external type.
    core::Log::error(QStringLiteral("attribute %1 externalType %2 internalType %3")
                         .arg(a.name(), a.externalType(), QString::number(int(code))));
    sqlerrors::raiseAdaptor(QStringLiteral("Unsupported external type ") + a.externalType());
}

QString FBSQLExpression::formatStringValue(const QString &text)
{
    // Tests for null, not for empty: an empty text that is not null goes on to the next check.
    if (text.isNull())
        core::Exception::raise(core::InternalInconsistencyException,
                               QStringLiteral("String should not be nil!"));
    if (!FBSQLFormatting::isPreparedSQLString(text))
        sqlerrors::raiseAdaptor(QStringLiteral("String value is not prepared for SQL"));
    return u'\'' % text % u'\'';
}

QString FBSQLExpression::formatBit(const QByteArray &data)
{
    // Two upper-case hex digits per byte: the bytes 0A FF give X'0AFF', and no bytes give X''.
    return QStringLiteral("X'") + QString::fromLatin1(data.toHex().toUpper()) + u'\'';
}

QString FBSQLExpression::formatSQLStringFormat(const QString &text, const QString &format)
{
    if (format.isEmpty())
        return text;
    // Only the first %P is replaced: the column name with the format UPPER(%P) gives UPPER(name).
    // A format without %P takes the place of the text altogether.
    const qsizetype at = format.indexOf(QStringLiteral("%P"));
    if (at < 0)
        return format;
    return format.left(at) + text + format.mid(at + 2);
}

QString FBSQLExpression::sqlStringForValueAttributeNamed(const core::Id &value,
                                                         const QString &name) const
{
    // An expression without an entity ends in the same exception as an unknown name.
    core::Ref<FBAttribute> attribute = _entity ? _entity->findAttributeNamed(name, true) : nullptr;
    if (!attribute)
        sqlerrors::raiseInvalidPath(name);
    return formatValueForAttribute(value, attribute.get());
}

} // namespace keelstone
