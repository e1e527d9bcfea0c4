#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBQualifier.h"

#include <platform/core/values/Array.h>

namespace keelstone {

// Whether the value under the key is one of the array's values; a nil value answers NO.
class KEELSTONE_EXPORT FBInQualifier : public FBQualifier
{
    CORE_OBJECT(FBInQualifier)
public:
    FBInQualifier(const QString &key, const core::Ref<core::Array> &array);
    // For a nil or empty array, in place of an FBInQualifier, the key comparison
    // key isNotEqualTo: key, which no row and no object satisfies.
    static core::Ref<FBQualifier> qualifierWithKeyArray(const QString &key,
                                                        const core::Ref<core::Array> &array);

    [[nodiscard]] const QString &key() const { return _key; }
    // Never nil: an empty array for none.
    [[nodiscard]] const core::Ref<core::Array> &array() const { return _array; }

    bool evaluateWithObject(const core::Id &object) const override;
    QString sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const override;
    bool isComplexKeyQualifier() const override;

protected:
    // Whether the object's value is in the array.
    [[nodiscard]] bool holdsValueOf(const core::Id &object) const;

private:
    QString _key;
    core::Ref<core::Array> _array;
};

} // namespace keelstone
