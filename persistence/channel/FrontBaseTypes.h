#pragma once

#include <persistence/KeelstoneExport.h>

#include <QString>
#include <QStringList>

namespace keelstone {

// The process-wide table of FrontBase column types, built on first use. Every look-up
// upper-cases the name first; an unknown name answers -1, nil or NO.
class KEELSTONE_EXPORT FrontBaseTypes
{
public:
    FrontBaseTypes() = delete;

    // The type code (1 to 21), -1 for an unknown name.
    [[nodiscard]] static int internalTypeFor(const QString &name);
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
