#pragma once

// The bare side of the database benchmarks: a libpq session on a launcher's database, the
// 10,000 rows of the table ITEM (PK, NAME, NOTE, PRICE, RATIO, DAY, STAMP, COUNT), and its
// values converted to the types the client layer makes of them.
#include <platform/core/values/Array.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/DecimalNumber.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/core/values/TimeZone.h>
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/client/FBNull.h>
#include <platform/dbclient/client/FBPasswordDigest.h>

#include <QString>

#include <benchmark/benchmark.h>

#include <libpq-fe.h>

#include <charconv>
#include <vector>

namespace bench {

constexpr int ItemRows = 10000;

// The system user's session on the database, in its schema; nil when it cannot be had.
inline PGconn *connectBare(dbclient::FBExecHandler &launcher, const QString &database)
{
    auto location = launcher.locateDatabase(database, {});
    if (!location)
        return nullptr;
    const QByteArray host = location->host.toUtf8();
    const QByteArray port = QByteArray::number(location->port);
    const QByteArray password =
        dbclient::FBPasswordDigest::emptyToken(QStringLiteral("_SYSTEM")).toUtf8();
    const char *keys[] = {"host", "port", "dbname", "user", "password", nullptr};
    const char *values[] = {host.constData(), port.constData(),     "fbdata",
                            "_SYSTEM",        password.constData(), nullptr};
    PGconn *bare = PQconnectdbParams(keys, values, 0);
    PQclear(PQexec(bare, "SET search_path TO \"_SYSTEM\"; SET DateStyle = ISO, YMD"));
    return bare;
}

// Fills ITEM with rows 1 to `rows`; the server's error, or an empty text.
inline QString fillItems(PGconn *bare, int rows = ItemRows)
{
    const QByteArray count = QByteArray::number(rows);
    const char *parameters[] = {count.constData()};
    PGresult *r = PQexecParams(bare,
                               "INSERT INTO \"ITEM\" SELECT i, 'name ' || i, repeat('note ', "
                               "8) || i, i * 1.25, i / 7.0, "
                               "DATE '2024-01-01' + i % 365, TIMESTAMP '2024-01-01 08:00:00' + "
                               "i * INTERVAL '1 minute', i % 97 "
                               "FROM generate_series(1, $1::integer) AS i",
                               1, nullptr, parameters, nullptr, nullptr, 0);
    QString error;
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        error = QString::fromUtf8(PQerrorMessage(bare));
    PQclear(r);
    return error;
}

template <class T> T numberOf(const char *v, int len)
{
    T out{};
    (void)std::from_chars(v, v + len, out);
    return out;
}

// Reads `count` digits; -1 when they are not all digits.
inline int digits(const char *p, int count)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// Cell `column` of ITEM as the client types it: integers and doubles as numbers, texts,
// the price as an exact decimal, DAY and STAMP as calendar dates in the zone, read at
// fixed positions of "YYYY-MM-DD[ HH:MM:SS]".
inline core::Id itemValue(const PGresult *r, int row, int column,
                          const core::Ref<core::TimeZone> &zone)
{
    if (PQgetisnull(r, row, column))
        return dbclient::FBNull::null();
    const char *v = PQgetvalue(r, row, column);
    const int len = PQgetlength(r, row, column);
    switch (column) {
    case 0:
    case 7:
        return core::Number::withInt(int(numberOf<long long>(v, len)));
    case 1:
    case 2:
        return core::str(QString::fromUtf8(v, len));
    case 3:
        return core::DecimalNumber::decimalNumberWithString(QString::fromLatin1(v, len));
    case 4:
        return core::Number::withDouble(numberOf<double>(v, len));
    default: {
        int h = 0, mi = 0, sec = 0;
        if (len >= 19) {
            h = digits(v + 11, 2);
            mi = digits(v + 14, 2);
            sec = digits(v + 17, 2);
        }
        return core::CalendarDate::dateWithYearMonthDayHourMinuteSecondTimeZone(
            digits(v, 4), digits(v + 5, 2), digits(v + 8, 2), h, mi, sec, zone);
    }
    }
}

// Runs the SELECT of ITEM's columns and converts every value, building rows and dropping
// them a thousand at a time as the client's callers do; answers the number of rows.
inline int fetchItemRows(PGconn *bare, const char *select)
{
    const core::Ref<core::TimeZone> zone = core::TimeZone::defaultTimeZone();
    PGresult *r = PQexec(bare, select);
    const int n = PQntuples(r);
    std::vector<core::Id> rows;
    rows.reserve(1000);
    for (int i = 0; i < n; ++i) {
        if (rows.size() == 1000) {
            benchmark::DoNotOptimize(rows);
            rows.clear();
        }
        std::vector<core::Id> values;
        values.reserve(8);
        for (int c = 0; c < 8; ++c)
            values.push_back(itemValue(r, i, c, zone));
        rows.push_back(core::Array::with(std::move(values)));
    }
    benchmark::DoNotOptimize(rows);
    PQclear(r);
    return n;
}

} // namespace bench
