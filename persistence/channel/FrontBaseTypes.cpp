/*
 * Answers questions about column types from one table held in function-local statics. The first
 * call to table() fills it with the built-in rows and the synonym group; look-ups then go through
 * row(), and insertions add to or replace what is there. Equality of types rests on the synonym
 * groups, not on the type codes.
 */
#include "FrontBaseTypes.h"

#include "FBType.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace keelstone {

namespace {

// The rows by external name, the names in order of first insertion, and groups of names that count
// as the same type.
struct Table
{
    QHash<QString, core::Ref<FBType>> rows;
    QStringList order;
    std::vector<QStringList> synonyms;
};

// Gives the bare storage without filling it. The fill in table() needs this, because calling
// table() from there would re-enter the initialisation of its own static.
Table &rawTable()
{
    static Table t;
    return t;
}

// The name is the key exactly as given, and row() searches for the upper-cased name, so
// externalName has to be in upper case.
void insertRow(Table &t, const QString &externalName, const QString &valueClass, int internalType,
               bool validQualifier, bool hasWidth, bool hasScale, bool hasPrecision)
{
    auto r =
        FBType::fbTypeExternalNameValueClassInternalTypeValidQualifierHasWidthHasScaleHasPrecision(
            externalName, valueClass, internalType, validQualifier, hasWidth, hasScale,
            hasPrecision);
    // Must be tested before the insert below; replacing a row then keeps the name listed once, at
    // its old place.
    if (!t.rows.contains(externalName))
        t.order.append(externalName);
    t.rows.insert(externalName, r);
}

Table &table()
{
    // The initialiser of a local static runs once, even when several threads arrive together, so
    // the rows are filled in a single time and later calls only return the table.
    static const bool filled = [] {
        Table &t = rawTable();
        struct Row
        {
            const char *name;
            const char *valueClass;
            int code;
            // Valid qualifier, width, scale and precision, in that order. NUMERIC with 1, 0, 1, 1
            // takes a qualifier, a scale and a precision but no width.
            bool q, w, s, p;
        };
        static const Row rows[] = {
            {"CHARACTER", "NSString", 9, 1, 1, 0, 0},
            {"CHAR", "NSString", 9, 1, 1, 0, 0},
            {"CHARACTER VARYING", "NSString", 10, 1, 1, 0, 0},
            {"CHAR VARYING", "NSString", 10, 1, 1, 0, 0},
            {"VARCHAR", "NSString", 10, 1, 1, 0, 0},
            {"NATIONAL CHARACTER", "NSString", 9, 1, 1, 0, 0},
            {"NATIONAL CHAR", "NSString", 9, 1, 1, 0, 0},
            {"NCHAR", "NSString", 9, 1, 1, 0, 0},
            {"NATIONAL CHARACTER VARYING", "NSString", 10, 1, 1, 0, 0},
            {"NATIONAL CHAR VARYING", "NSString", 10, 1, 1, 0, 0},
            {"NCHAR VARYING", "NSString", 10, 1, 1, 0, 0},
            {"BIT", "NSData", 11, 1, 1, 0, 0},
            {"BIT VARYING", "NSData", 12, 1, 1, 0, 0},
            {"BOOLEAN", "NSNumber", 1, 1, 0, 0, 0},
            {"BYTE", "NSData", 11, 1, 1, 0, 0},
            {"BYTE VARYING", "NSData", 12, 1, 1, 0, 0},
            {"BIT KEY", "NSData", 11, 1, 1, 0, 0},
            {"NUMERIC", "NSDecimalNumber", 7, 1, 0, 1, 1},
            {"DECIMAL", "NSDecimalNumber", 8, 1, 0, 1, 1},
            {"DEC", "NSDecimalNumber", 8, 1, 0, 1, 1},
            {"INTEGER", "NSNumber", 2, 1, 0, 0, 0},
            {"INT", "NSNumber", 2, 1, 0, 0, 0},
            {"SMALLINT", "NSNumber", 3, 1, 0, 0, 0},
            {"FLOAT", "NSNumber", 4, 1, 0, 0, 1},
            {"REAL", "NSNumber", 5, 1, 0, 0, 0},
            {"DOUBLE PRECISION", "NSNumber", 6, 1, 0, 0, 0},
            {"DATE", "NSCalendarDate", 13, 1, 0, 0, 0},
            {"TIME", "NSString", 14, 1, 0, 0, 1},
            {"TIME WITH TIME ZONE", "NSString", 15, 1, 0, 0, 1},
            {"TIMESTAMP", "NSCalendarDate", 16, 1, 0, 0, 1},
            {"TIMESTAMP WITH TIME ZONE", "NSCalendarDate", 17, 1, 0, 0, 1},
            {"INTERVAL YEAR TO MONTH", "NSNumber", 18, 1, 0, 0, 0},
            {"INTERVAL DAY TO SECOND", "NSNumber", 19, 1, 1, 0, 1},
            {"CLOB", "NSString", 20, 0, 0, 0, 0},
            {"BLOB", "NSData", 21, 0, 0, 0, 0},
        };
        for (const Row &r : rows)
            insertRow(t, QString::fromLatin1(r.name), QString::fromLatin1(r.valueClass), r.code,
                      r.q, r.w, r.s, r.p);
        // PRIMARY_KEY has no built-in row: it equals INTEGER in isTypeEqualToType(), while
        // internalTypeFor() answers -1 for it unless a row is inserted.
        t.synonyms.push_back(
            {QStringLiteral("INT"), QStringLiteral("INTEGER"), QStringLiteral("PRIMARY_KEY")});
        return true;
    }();
    (void)filled;
    return rawTable();
}

// Null for an unknown name. The pointer is borrowed from the table's entry, so use it at once and
// don't keep it across an insertion that may replace the row.
FBType *row(const QString &name)
{
    return table().rows.value(name.toUpper()).get();
}

} // namespace

void FrontBaseTypes::
    insertExternalNameValueClassInternalTypeValidQualifierHasWidthHasScaleHasPrecision(
        const QString &externalName, const QString &valueClass, int internalType,
        bool validQualifier, bool hasWidth, bool hasScale, bool hasPrecision)
{
    // Going through table() puts the built-in rows in first, so a row given here replaces a
    // built-in one and isn't overwritten by the fill.
    insertRow(table(), externalName, valueClass, internalType, validQualifier, hasWidth, hasScale,
              hasPrecision);
}

int FrontBaseTypes::internalTypeFor(const QString &name)
{
    FBType *r = row(name);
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
    // Sorts a copy; the table keeps its insertion order.
    QStringList names = table().order;
    std::sort(names.begin(), names.end());
    return names;
}

bool FrontBaseTypes::isTypeEqualToType(const QString &type, const QString &otherType)
{
    if (type == otherType)
        return true;
    // INT and INTEGER share a group and are equal. CHAR and CHARACTER are not, although both have
    // code 9, and neither are "int" and INTEGER, since nothing is upper-cased here.
    const auto &groups = table().synonyms;
    return std::any_of(groups.begin(), groups.end(), [&](const QStringList &g) {
        return g.contains(type) && g.contains(otherType);
    });
}

} // namespace keelstone
