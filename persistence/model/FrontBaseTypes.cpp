/*
 * Answers questions about column types from one process-wide table, filled with the built-in rows
 * the first time it is asked for. Look-ups go through row(), which upper-cases the name and finds
 * the row or null; each query then turns null into its own answer for unknown names. Rows added
 * later go into the same table and affect the queries that follow. Type equality rests on a
 * separate list of synonym groups, not on the rows.
 */
#include "FrontBaseTypes.h"

#include "FBType.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace keelstone {

namespace {

struct Table
{
    // Keys are stored exactly as inserted while row() searches in upper case, so a name has to be
    // inserted in upper case to be found.
    QHash<QString, core::Ref<FBType>> rows;
    QStringList order;
    std::vector<QStringList> synonyms;
};

// Bare storage, kept apart from table() so that the filling code can reach it without re-entering
// the static initializer it runs in.
Table &rawTable()
{
    static Table t;
    return t;
}

void insertRow(Table &t, const QString &externalName, const QString &valueClass, int internalType,
               bool validQualifier, bool hasWidth, bool hasScale, bool hasPrecision)
{
    auto r =
        FBType::fbTypeExternalNameValueClassInternalTypeValidQualifierHasWidthHasScaleHasPrecision(
            externalName, valueClass, internalType, validQualifier, hasWidth, hasScale,
            hasPrecision);
    // Replacing a row keeps the name's single entry in order, so externalTypes() lists it once.
    if (!t.rows.contains(externalName))
        t.order.append(externalName);
    t.rows.insert(externalName, r);
}

Table &table()
{
    // C++ runs this initializer once, on the first call; the flag exists just to trigger it.
    static const bool filled = [] {
        Table &t = rawTable();
        struct Row
        {
            const char *name;
            const char *valueClass;
            FBColumnType code;
            // Valid qualifier, width, scale, precision: NUMERIC with 1, 0, 1, 1 takes scale and
            // precision but no width.
            bool q, w, s, p;
        };
        static const Row rows[] = {
            {"CHARACTER", "NSString", FBColumnType::Character, 1, 1, 0, 0},
            {"CHAR", "NSString", FBColumnType::Character, 1, 1, 0, 0},
            {"CHARACTER VARYING", "NSString", FBColumnType::CharacterVarying, 1, 1, 0, 0},
            {"CHAR VARYING", "NSString", FBColumnType::CharacterVarying, 1, 1, 0, 0},
            {"VARCHAR", "NSString", FBColumnType::CharacterVarying, 1, 1, 0, 0},
            {"NATIONAL CHARACTER", "NSString", FBColumnType::Character, 1, 1, 0, 0},
            {"NATIONAL CHAR", "NSString", FBColumnType::Character, 1, 1, 0, 0},
            {"NCHAR", "NSString", FBColumnType::Character, 1, 1, 0, 0},
            {"NATIONAL CHARACTER VARYING", "NSString", FBColumnType::CharacterVarying, 1, 1, 0, 0},
            {"NATIONAL CHAR VARYING", "NSString", FBColumnType::CharacterVarying, 1, 1, 0, 0},
            {"NCHAR VARYING", "NSString", FBColumnType::CharacterVarying, 1, 1, 0, 0},
            {"BIT", "NSData", FBColumnType::Bit, 1, 1, 0, 0},
            {"BIT VARYING", "NSData", FBColumnType::BitVarying, 1, 1, 0, 0},
            {"BOOLEAN", "NSNumber", FBColumnType::Boolean, 1, 0, 0, 0},
            {"BYTE", "NSData", FBColumnType::Bit, 1, 1, 0, 0},
            {"BYTE VARYING", "NSData", FBColumnType::BitVarying, 1, 1, 0, 0},
            {"BIT KEY", "NSData", FBColumnType::Bit, 1, 1, 0, 0},
            {"NUMERIC", "NSDecimalNumber", FBColumnType::Numeric, 1, 0, 1, 1},
            {"DECIMAL", "NSDecimalNumber", FBColumnType::Decimal, 1, 0, 1, 1},
            {"DEC", "NSDecimalNumber", FBColumnType::Decimal, 1, 0, 1, 1},
            {"INTEGER", "NSNumber", FBColumnType::Integer, 1, 0, 0, 0},
            {"INT", "NSNumber", FBColumnType::Integer, 1, 0, 0, 0},
            {"SMALLINT", "NSNumber", FBColumnType::SmallInt, 1, 0, 0, 0},
            {"FLOAT", "NSNumber", FBColumnType::Float, 1, 0, 0, 1},
            {"REAL", "NSNumber", FBColumnType::Real, 1, 0, 0, 0},
            {"DOUBLE PRECISION", "NSNumber", FBColumnType::DoublePrecision, 1, 0, 0, 0},
            {"DATE", "NSCalendarDate", FBColumnType::Date, 1, 0, 0, 0},
            {"TIME", "NSString", FBColumnType::Time, 1, 0, 0, 1},
            {"TIME WITH TIME ZONE", "NSString", FBColumnType::TimeWithTimeZone, 1, 0, 0, 1},
            {"TIMESTAMP", "NSCalendarDate", FBColumnType::Timestamp, 1, 0, 0, 1},
            {"TIMESTAMP WITH TIME ZONE", "NSCalendarDate", FBColumnType::TimestampWithTimeZone, 1,
             0, 0, 1},
            {"INTERVAL YEAR TO MONTH", "NSNumber", FBColumnType::IntervalYearToMonth, 1, 0, 0, 0},
            {"INTERVAL DAY TO SECOND", "NSNumber", FBColumnType::IntervalDayToSecond, 1, 1, 0, 1},
            {"CLOB", "NSString", FBColumnType::Clob, 0, 0, 0, 0},
            {"BLOB", "NSData", FBColumnType::Blob, 0, 0, 0, 0},
        };
        for (const Row &r : rows)
            insertRow(t, QString::fromLatin1(r.name), QString::fromLatin1(r.valueClass),
                      int(r.code), r.q, r.w, r.s, r.p);
        // PRIMARY_KEY has no built-in row, so it equals INT here while its type code is -1 unless
        // a row is inserted.
        t.synonyms.push_back(
            {QStringLiteral("INT"), QStringLiteral("INTEGER"), QStringLiteral("PRIMARY_KEY")});
        return true;
    }();
    (void)filled;
    return rawTable();
}

FBType *row(const QString &name)
{
    // The pointer is not owned: the table's reference keeps the row alive, so don't hold it across
    // an insert that may replace the row.
    return table().rows.value(name.toUpper()).get();
}

} // namespace

void FrontBaseTypes::
    insertExternalNameValueClassInternalTypeValidQualifierHasWidthHasScaleHasPrecision(
        const QString &externalName, const QString &valueClass, int internalType,
        bool validQualifier, bool hasWidth, bool hasScale, bool hasPrecision)
{
    // Going through table() puts the built-in rows in first; otherwise the later filling would
    // overwrite a custom row of the same name.
    insertRow(table(), externalName, valueClass, internalType, validQualifier, hasWidth, hasScale,
              hasPrecision);
}

int FrontBaseTypes::internalTypeFor(const QString &name)
{
    FBType *r = row(name);
    // -1 is the value of FBColumnType::Unknown, so columnTypeFor() can cast the result directly.
    return r ? r->internalType() : -1;
}

QString FrontBaseTypes::valueClassForType(const QString &name)
{
    FBType *r = row(name);
    return r ? r->valueClass() : QString();
}

bool FrontBaseTypes::isValidQualifierType(const QString &name)
{
    FBType *r = row(name);
    // Also false for the built-in CLOB and BLOB rows, so false doesn't prove a name unknown.
    return r && r->validQualifier();
}

bool FrontBaseTypes::hasWidth(const QString &name)
{
    FBType *r = row(name);
    return r && r->hasWidth();
}

bool FrontBaseTypes::hasPrecision(const QString &name)
{
    FBType *r = row(name);
    return r && r->hasPrecision();
}

bool FrontBaseTypes::hasScale(const QString &name)
{
    FBType *r = row(name);
    return r && r->hasScale();
}

QStringList FrontBaseTypes::externalTypes()
{
    QStringList names = table().order;
    std::sort(names.begin(), names.end());
    return names;
}

bool FrontBaseTypes::isTypeEqualToType(const QString &type, const QString &otherType)
{
    if (type == otherType)
        return true;
    // CHAR and CHARACTER share code 9 yet are unequal here, as no group holds them; "int" and
    // "INT" differ too, since case is not folded.
    const auto &groups = table().synonyms;
    return std::any_of(groups.begin(), groups.end(), [&](const QStringList &g) {
        return g.contains(type) && g.contains(otherType);
    });
}

} // namespace keelstone
