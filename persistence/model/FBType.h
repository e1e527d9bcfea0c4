#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Object.h>

namespace keelstone {

// One row of the column-type table: a FrontBase type name, the class of the values that
// stand for it in memory, its type code and what its declaration takes. Rows are made
// once by FrontBaseTypes and never change.
class KEELSTONE_EXPORT FBType : public core::Object
{
    CORE_OBJECT(FBType)
public:
    FBType() = default;
    // The scale flag comes before the precision flag, as the table's callers pass them.
    FBType(const QString &externalName, const QString &valueClass, int internalType,
           bool validQualifier, bool hasWidth, bool hasScale, bool hasPrecision);
    static core::Ref<FBType>
    fbTypeExternalNameValueClassInternalTypeValidQualifierHasWidthHasScaleHasPrecision(
        const QString &externalName, const QString &valueClass, int internalType,
        bool validQualifier, bool hasWidth, bool hasScale, bool hasPrecision);

    [[nodiscard]] const QString &externalType() const { return _externalName; }
    [[nodiscard]] const QString &valueClass() const { return _valueClass; }
    [[nodiscard]] int internalType() const { return _internalType; }
    [[nodiscard]] bool validQualifier() const { return _validQualifier; }
    [[nodiscard]] bool hasWidth() const { return _hasWidth; }
    [[nodiscard]] bool hasScale() const { return _hasScale; }
    [[nodiscard]] bool hasPrecision() const { return _hasPrecision; }

    QString description() const override;

private:
    QString _externalName;
    QString _valueClass;
    int _internalType = -1;
    bool _validQualifier = false;
    bool _hasWidth = false;
    bool _hasPrecision = false;
    bool _hasScale = false;
};

} // namespace keelstone
