/*
 * Turns one column value from the server's text form into an object, in two stages. First a
 * ValueKind is picked, from the declared type name or from the server's type number and modifier;
 * kindFitsServerType tells whether a declared kind still matches what the server sends. Then
 * buildValue switches on that kind and parses the text, handing decimals and dates to buildDecimal
 * and buildDate. SQL NULL has to be handled before buildValue, which has no case for it.
 */
#include "RowValues_p.h"

#include "FBBlobHandle.h"

#include <platform/core/values/Data.h>
#include <platform/core/values/Encoding.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace dbclient::detail {

namespace {

// Server type numbers of the types the client reads.
enum Oid : unsigned
{
    // PostgreSQL's fixed numbers for its built-in types. serverDeclaration in SchemaExtract.cpp
    // switches on the same numbers as bare literals, so a type added here may need a case there
    // too.
    BoolOid = 16,
    ByteaOid = 17,
    CharOid = 18,
    NameOid = 19,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    TextOid = 25,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    BpcharOid = 1042,
    VarcharOid = 1043,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestamptzOid = 1184,
    IntervalOid = 1186,
    TimetzOid = 1266,
    NumericOid = 1700,
};

} // namespace

bool kindForDeclaredType(const QString &typeIn, ValueKind *kind)
{
    // Case and runs of spaces do not matter: " interval  day to second" becomes "INTERVAL DAY TO
    // SECOND". BIT and BYTE match as prefixes and CHAR matches anywhere, so "CHARACTER VARYING" is
    // Text, while the other names must match whole. An unknown name leaves *kind untouched.
    const QString t = typeIn.simplified().toUpper();
    if (t == QLatin1String("CLOB"))
        *kind = ValueKind::Clob;
    else if (t == QLatin1String("BLOB"))
        *kind = ValueKind::Blob;
    else if (t.startsWith(QLatin1String("BIT")) || t.startsWith(QLatin1String("BYTE")))
        *kind = ValueKind::Bytes;
    else if (t.contains(QLatin1String("CHAR")))
        *kind = ValueKind::Text;
    else if (t == QLatin1String("BOOLEAN"))
        *kind = ValueKind::Bool;
    else if (t == QLatin1String("INTEGER") || t == QLatin1String("INT") ||
             t == QLatin1String("SMALLINT"))
        *kind = ValueKind::Int;
    else if (t == QLatin1String("FLOAT") || t == QLatin1String("REAL") ||
             t == QLatin1String("DOUBLE PRECISION"))
        *kind = ValueKind::Double;
    else if (t == QLatin1String("NUMERIC") || t == QLatin1String("DECIMAL") ||
             t == QLatin1String("DEC"))
        *kind = ValueKind::Decimal;
    else if (t == QLatin1String("DATE"))
        *kind = ValueKind::Date;
    else if (t == QLatin1String("TIME") || t == QLatin1String("TIME WITH TIME ZONE"))
        *kind = ValueKind::Time;
    else if (t == QLatin1String("TIMESTAMP"))
        *kind = ValueKind::Timestamp;
    else if (t == QLatin1String("TIMESTAMP WITH TIME ZONE"))
        *kind = ValueKind::TimestampTz;
    else if (t == QLatin1String("INTERVAL YEAR TO MONTH"))
        *kind = ValueKind::IntervalMonths;
    else if (t == QLatin1String("INTERVAL DAY TO SECOND"))
        *kind = ValueKind::IntervalSeconds;
    else
        return false;
    return true;
}

ValueKind kindForServerType(unsigned oid, int typmod)
{
    switch (oid) {
    case BoolOid:
        return ValueKind::Bool;
    case ByteaOid:
        return ValueKind::Bytes;
    case Int2Oid:
    case Int4Oid:
        return ValueKind::Int;
    case Int8Oid:
    case OidOid:
        return ValueKind::BigInt;
    case Float4Oid:
    case Float8Oid:
        return ValueKind::Double;
    case NumericOid:
        return ValueKind::Decimal;
    case DateOid:
        return ValueKind::Date;
    case TimeOid:
    case TimetzOid:
        return ValueKind::Time;
    case TimestampOid:
        return ValueKind::Timestamp;
    case TimestamptzOid:
        return ValueKind::TimestampTz;
    case IntervalOid: {
        // The range bits of the type modifier: only YEAR (1 << 2) and MONTH (1 << 1).
        if (typmod >= 0) {
            // INTERVAL YEAR TO MONTH has the range 4 + 2 = 6, and 6 & ~6 is 0, so it counts in
            // months. An unrestricted interval has 0x7fff here; its other bits survive the mask
            // and it counts in seconds, as does a negative modifier.
            const int range = (typmod >> 16) & 0x7fff;
            if (range != 0 && (range & ~0x6) == 0)
                return ValueKind::IntervalMonths;
        }
        return ValueKind::IntervalSeconds;
    }
    default:
        return ValueKind::Text;
    }
}

// Int and BigInt accept the three integer widths alike, since buildValue parses both through long
// long. A NUMERIC column does not fit them, nor an integer column Decimal.
bool kindFitsServerType(ValueKind kind, unsigned oid)
{
    switch (kind) {
    case ValueKind::Text:
        return oid == TextOid || oid == VarcharOid || oid == BpcharOid || oid == NameOid ||
               oid == CharOid;
    case ValueKind::Clob:
        return oid == TextOid || oid == VarcharOid;
    case ValueKind::Blob:
    case ValueKind::Bytes:
        return oid == ByteaOid;
    case ValueKind::Bool:
        return oid == BoolOid;
    case ValueKind::Int:
    case ValueKind::BigInt:
        return oid == Int2Oid || oid == Int4Oid || oid == Int8Oid;
    case ValueKind::Double:
        return oid == Float4Oid || oid == Float8Oid;
    case ValueKind::Decimal:
        return oid == NumericOid;
    case ValueKind::Date:
        return oid == DateOid;
    case ValueKind::Time:
        return oid == TimeOid || oid == TimetzOid;
    case ValueKind::Timestamp:
        return oid == TimestampOid;
    case ValueKind::TimestampTz:
        return oid == TimestamptzOid;
    case ValueKind::IntervalMonths:
    case ValueKind::IntervalSeconds:
        return oid == IntervalOid;
    }
    return false;
}

QByteArray decodeBytea(const char *text, int length)
{
    // The hex form "\x4142" has length 6, so (6 - 2) / 2 = 2 bytes come out, "AB". A last digit
    // without a partner is dropped, and text without the "\x" prefix is returned byte for byte.
    if (length >= 2 && text[0] == '\\' && text[1] == 'x') {
        QByteArray out;
        out.resize((length - 2) / 2);
        char *o = out.data();
        for (int i = 2; i + 1 < length; i += 2)
            *o++ = char((core::hexDigitValue(text[i]) << 4) | core::hexDigitValue(text[i + 1]));
        return out;
    }
    return QByteArray(text, length);
}

bool parseInterval(const QByteArray &text, double *months, double *seconds)
{
    *months = 0;
    *seconds = 0;
    // The leading minus applies to the whole interval at the end, on top of any sign a single
    // field has. "-P1DT2H3M4.5S" sums 86400 + 7200 + 180 + 4.5 and gives -93784.5 seconds;
    // "P-1Y2M" gives -12 + 2 = -10 months.
    const char *p = text.constData();
    const char *end = p + text.size();
    double sign = 1;
    if (p < end && *p == '-') {
        sign = -1;
        ++p;
    }
    if (p >= end || *p != 'P')
        return false;
    ++p;
    // The letter M means months before the T and minutes after it, so this flag must be set before
    // the time fields are read.
    bool timePart = false;
    while (p < end) {
        if (*p == 'T') {
            timePart = true;
            ++p;
            continue;
        }
        double v = 0;
        auto [stop, ec] = std::from_chars(p, end, v);
        // A number must be followed by a unit letter. On this and later failures the outputs keep
        // the fields summed so far, without the leading sign.
        if (ec != std::errc() || stop >= end)
            return false;
        switch (*stop) {
        case 'Y':
            *months += v * 12;
            break;
        case 'M':
            if (timePart)
                *seconds += v * 60;
            else
                *months += v;
            break;
        case 'W':
            *seconds += v * 7 * 86400;
            break;
        case 'D':
            *seconds += v * 86400;
            break;
        case 'H':
            *seconds += v * 3600;
            break;
        case 'S':
            *seconds += v;
            break;
        default:
            return false;
        }
        p = stop + 1;
    }
    *months *= sign;
    *seconds *= sign;
    return true;
}

// Numbers as the server writes them, whatever the process's locale ("1.5", "-Infinity",
// "NaN"); a text that is no number reads as 0.
template <class T> T numberOf(const char *text, int length)
{
    // from_chars leaves v alone when it fails, also on overflow, so the zero set here is what the
    // caller gets. It stops at the first character that does not fit and needs no terminating zero
    // byte.
    T v{};
    (void)std::from_chars(text, text + length, v);
    return v;
}

core::Id buildValue(ValueKind kind, const char *text, int length)
{
    switch (kind) {
    case ValueKind::Text:
        return core::str(QString::fromUtf8(text, length));
    case ValueKind::Clob:
        return FBBlobHandle::withText(QString::fromUtf8(text, length));
    case ValueKind::Blob:
        return FBBlobHandle::withData(decodeBytea(text, length));
    case ValueKind::Bytes:
        return core::Data::with(decodeBytea(text, length));
    case ValueKind::Bool:
        // The server writes booleans as "t" and "f"; an empty text reads as false.
        return core::boolean(length > 0 && text[0] == 't');
    case ValueKind::Int:
        return core::Number::withInt(int(numberOf<long long>(text, length)));
    case ValueKind::BigInt:
        return core::Number::withLongLong(numberOf<long long>(text, length));
    case ValueKind::Double:
        return core::Number::withDouble(numberOf<double>(text, length));
    case ValueKind::Decimal:
        return buildDecimal(text, length);
    case ValueKind::Date:
    case ValueKind::Timestamp:
    case ValueKind::TimestampTz:
        return buildDate(kind, text, length);
    case ValueKind::Time: {
        // "HH:MM:SS[.ffffff][+zz[:zz]]": the zone is not part of the value.
        int n = 0;
        // "14:30:00+02" stops at the plus sign and gives "14:30:00"; the fraction, if there is
        // one, stays.
        while (n < length && text[n] != '+' && text[n] != '-')
            ++n;
        return core::str(QString::fromLatin1(text, n));
    }
    case ValueKind::IntervalMonths:
    case ValueKind::IntervalSeconds: {
        double months = 0;
        double seconds = 0;
        // The result is not checked: a text that does not start as an interval leaves both values
        // at 0. fromRawData does not copy, which is enough because the array is gone before text
        // is.
        parseInterval(QByteArray::fromRawData(text, length), &months, &seconds);
        // Only the months count here; days and times in the same value are left out.
        if (kind == ValueKind::IntervalMonths)
            return core::Number::withInt(int(std::lround(months)));
        // A month has no fixed length in seconds and is taken as 30 days, so "P1M" gives 2592000.
        return core::Number::withDouble(seconds + months * 30 * 86400);
    }
    }
    // The cases above cover each ValueKind; a value outside the enum comes back as plain text.
    return core::str(QString::fromUtf8(text, length));
}

} // namespace dbclient::detail
