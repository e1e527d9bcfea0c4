#pragma once

#include <platform/core/runtime/Object.h>

#include <QByteArray>
#include <QString>

namespace dbclient::detail {

// How a column's values become objects: chosen from the declared FrontBase type when the
// column is a plain table column, else from the server's type.
enum class ValueKind
{
    Text,
    Clob,
    Blob,
    Bytes,
    Bool,
    Int,
    BigInt,
    Double,
    Decimal,
    Date,
    Time,
    Timestamp,
    TimestampTz,
    IntervalMonths,
    IntervalSeconds,
};

// From a declared type such as "VARCHAR" or "interval day to second"; false when unknown.
bool kindForDeclaredType(const QString &type, ValueKind *kind);
ValueKind kindForServerType(unsigned oid, int typmod);
// Whether a server type can carry values of the declared kind (a stale declaration
// after a type change does not).
bool kindFitsServerType(ValueKind kind, unsigned oid);

// The object for one non-null value in the server's text form.
core::Id buildValue(ValueKind kind, const char *text, int length);

// Decimal numbers from their exact text; dates and timestamps in the process's zone
// (a timestamp with zone keeps the offset the server answered).
core::Id buildDecimal(const char *text, int length);
core::Id buildDate(ValueKind kind, const char *text, int length);

QByteArray decodeBytea(const char *text, int length);
// ISO 8601 intervals ("P1Y2M", "-P1DT2H3M4.5S") as months and seconds.
bool parseInterval(const QByteArray &text, double *months, double *seconds);

} // namespace dbclient::detail
