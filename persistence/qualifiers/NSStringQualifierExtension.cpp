/*
 * Cuts a written comparison into key, operator and value, and turns the value's text into an
 * object that fits a column. operatorSelectorForLeftRight comes first; its right side then goes to
 * valueForAttribute together with the attribute its left side names. A nil value is no error
 * there: it says that the text is no literal of that type, and the qualifier reader then takes it
 * as a second key. The functions keep no state beyond their compiled patterns.
 */
#include "NSStringQualifierExtension.h"

#include "FBQualifier.h"

#include <persistence/model/FrontBaseTypes.h>
#include <persistence/model/FBAttribute.h>

#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/DecimalNumber.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QRegularExpression>

#include <cmath>

namespace keelstone {

bool isBalanced(const QString &text)
{
    qsizetype depth = 0;
    for (QChar c : text) {
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
    }
    return depth == 0;
}

QString stringAfterRemovingLeadingAndTailingSpaces(const QString &text)
{
    // Only the space character counts, so tabs and line breaks stay in the text.
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from) == u' ')
        ++from;
    while (to > from && text.at(to - 1) == u' ')
        --to;
    return text.mid(from, to - from);
}

namespace {

// Whether the "(" at `open` is closed by the ")" at `close`.
bool enclosed(const QString &text, qsizetype open, qsizetype close)
{
    // In "(a) AND (b)" the depth is back at zero at position 2 while close is 10, so the outer two
    // are no pair.
    qsizetype depth = 0;
    for (qsizetype i = open; i <= close; ++i) {
        if (text.at(i) == u'(')
            ++depth;
        else if (text.at(i) == u')' && --depth == 0)
            return i == close;
    }
    return false;
}

} // namespace

QString stringAfterRemovingLeadingAndTailingBrackets(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    // Only a pair whose brackets belong together goes: "(a) AND (b)" keeps both of its own.
    while (to - from >= 2 && text.at(from) == u'(' && text.at(to - 1) == u')' &&
           enclosed(text, from, to - 1)) {
        // Each round drops one pair by moving the bounds, so "((a))" becomes "a" with a single
        // copy at the end.
        ++from;
        --to;
    }
    return text.mid(from, to - from);
}

QString cleanedString(const QString &text)
{
    // Spaces must go first, since a pair is recognised only at the very ends: " (a) " becomes "a".
    // Spaces inside the brackets remain, so "( a )" becomes " a ".
    return stringAfterRemovingLeadingAndTailingBrackets(
        stringAfterRemovingLeadingAndTailingSpaces(text));
}

core::Selector operatorSelectorForLeftRight(const QString &text, QString *left, QString *right)
{
    for (const auto &entry : *FBQualifier::selectorDic()) {
        const QString op = core::textOf(entry.key);
        // The spaces keep operators apart that share characters: " < " is not found in "a <= b".
        const QString cut = u' ' + op + u' ';
        const qsizetype at = text.indexOf(cut);
        // An operator must occur exactly once to be the split. "a = b = c" holds " = " at 1 and 5,
        // so it is passed over, and with no other operator the answer is a null selector.
        if (at < 0 || text.indexOf(cut, at + 1) >= 0)
            continue;
        // Either output may be null if the caller does not want it; both are left untouched when
        // no operator fits.
        if (left)
            *left = stringAfterRemovingLeadingAndTailingSpaces(text.left(at));
        if (right)
            *right = stringAfterRemovingLeadingAndTailingSpaces(text.mid(at + cut.size()));
        return FBQualifier::operatorSelectorForString(op);
    }
    return {};
}

namespace {

core::Id integerValue(const QString &text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(text).hasMatch())
        return {};
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    // The pattern has no limit on digits, so overflow shows up here: 9223372036854775808 is one
    // too large and gives nil.
    if (!ok)
        return {};
    return core::num(v);
}

// A finite floating-point number written the usual way ("1.5", "-2e3"); nil otherwise.
bool readDouble(const QString &text, double *out)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!number.match(text).hasMatch())
        return false;
    bool ok = false;
    *out = text.toDouble(&ok);
    // "1e999" fits the pattern but is too large for a double, so it is refused here.
    return ok && std::isfinite(*out);
}

core::Id dateValue(const QString &text, const char *format)
{
    return core::CalendarDate::dateWithStringCalendarFormat(text, QString::fromLatin1(format));
}

} // namespace

core::Id valueForAttribute(const QString &text, const FBAttribute &attribute)
{
    switch (FrontBaseTypes::columnTypeFor(attribute.externalType())) {
    case FBColumnType::Boolean:
        // Only the exact upper-case words count; "true" gives nil.
        if (text == QLatin1String("TRUE"))
            return core::num(1);
        if (text == QLatin1String("FALSE"))
            return core::num(0);
        return {};
    case FBColumnType::Integer:
    case FBColumnType::SmallInt:
        return integerValue(text);
    case FBColumnType::Float:
    case FBColumnType::Real: {
        double v = 0;
        if (!readDouble(text, &v))
            return {};
        // Rounding through float gives the value single precision: 0.1 becomes about 0.100000001.
        return core::num(double(float(v)));
    }
    case FBColumnType::DoublePrecision: {
        double v = 0;
        if (!readDouble(text, &v))
            return {};
        return core::num(v);
    }
    case FBColumnType::Numeric:
    case FBColumnType::Decimal: {
        // The double serves only as a check of form and range. The decimal is made from the text
        // itself, so it does not take on the double's rounding.
        double ignored = 0;
        if (!readDouble(text, &ignored))
            return {};
        auto v = core::DecimalNumber::decimalNumberWithString(text);
        return v->isNotANumber() ? core::Id() : core::Id(v);
    }
    case FBColumnType::Character:
    case FBColumnType::CharacterVarying:
        // The size check keeps a lone quote from serving as both opening and closing one. Five
        // characters "abc" with quotes give mid(1, 3), and quotes further inside stay as written.
        if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
            return core::str(text.mid(1, text.size() - 2));
        return {};
    case FBColumnType::Date:
        return dateValue(text, "%Y-%m-%d");
    case FBColumnType::Time:
    case FBColumnType::TimeWithTimeZone:
        return dateValue(text, "%H:%M:%S");
    case FBColumnType::Timestamp:
        return dateValue(text, "%Y-%m-%d %H:%M:%S");
    case FBColumnType::Unknown:
    case FBColumnType::Bit:
    case FBColumnType::BitVarying:
    case FBColumnType::TimestampWithTimeZone:
    case FBColumnType::IntervalYearToMonth:
    case FBColumnType::IntervalDayToSecond:
    case FBColumnType::Clob:
    case FBColumnType::Blob:
        // These types have no literal form here, so any text for them gives nil. Naming each one
        // instead of using a default lets compilers that check enum switches report a newly added
        // type.
        return {};
    }
    return {};
}

} // namespace keelstone
