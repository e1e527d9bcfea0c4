#pragma once

#include <persistence/KeelstoneExport.h>

#include <QString>
#include <QStringList>

namespace keelstone {

// FrontBase's type codes of columns; Unknown for a name the table does not know.
enum class FBColumnType : int
{
    Unknown = -1,
    Boolean = 1,
    Integer = 2,
    SmallInt = 3,
    Float = 4,
    Real = 5,
    DoublePrecision = 6,
    Numeric = 7,
    Decimal = 8,
    Character = 9,
    CharacterVarying = 10,
    Bit = 11,
    BitVarying = 12,
    Date = 13,
    Time = 14,
    TimeWithTimeZone = 15,
    Timestamp = 16,
    TimestampWithTimeZone = 17,
    IntervalYearToMonth = 18,
    IntervalDayToSecond = 19,
    Clob = 20,
    Blob = 21,
};

// The process-wide table of FrontBase column types, built on first use. Every look-up
// upper-cases the name first; an unknown name answers -1, nil or NO.
class KEELSTONE_EXPORT FrontBaseTypes
{
public:
    FrontBaseTypes() = delete;

    // The type code (1 to 21), -1 for an unknown name.
    [[nodiscard]] static int internalTypeFor(const QString &name);
    [[nodiscard]] static FBColumnType columnTypeFor(const QString &name)
    {
        return FBColumnType(internalTypeFor(name));
    }
    // The value class name ("NSString" ...); a null text for an unknown name.
    [[nodiscard]] static QString valueClassForType(const QString &name);
    [[nodiscard]] static bool isValidQualifierType(const QString &name);
    [[nodiscard]] static bool hasWidth(const QString &name);
    [[nodiscard]] static bool hasPrecision(const QString &name);
    [[nodiscard]] static bool hasScale(const QString &name);
    // Every external name, sorted by UTF-16 units.
    [[nodiscard]] static QStringList externalTypes();
    // Exact equality (case counts), or both names in one synonym group.
    [[nodiscard]] static bool isTypeEqualToType(const QString &type, const QString &otherType);

    // Adds (or replaces) the row of a name; the table's own set-up uses it.
    static void insertExternalNameValueClassInternalTypeValidQualifierHasWidthHasScaleHasPrecision(
        const QString &externalName, const QString &valueClass, int internalType,
        bool validQualifier, bool hasWidth, bool hasScale, bool hasPrecision);
};

} // namespace keelstone
