#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBQualifier.h"

#include <platform/core/values/Array.h>

namespace keelstone {

// Whether the to-many value under the key holds all (all flag) or at least one of the
// objects of the array. A nil value answers NO.
class KEELSTONE_EXPORT FBKeyArrayQualifier : public FBQualifier
{
    CORE_OBJECT(FBKeyArrayQualifier)
public:
    FBKeyArrayQualifier(const QString &key, bool all, const core::Ref<core::Array> &array);
    // nil for a nil or empty array.
    static core::Ref<FBKeyArrayQualifier>
    qualifierWithKeyAndArray(const QString &key, bool all, const core::Ref<core::Array> &array);

    [[nodiscard]] const QString &key() const { return _key; }
    [[nodiscard]] bool all() const { return _all; }
    [[nodiscard]] const core::Ref<core::Array> &array() const { return _array; }

    bool evaluateWithObject(const core::Id &object) const override;
    QString sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const override;
    bool isComplexKeyQualifier() const override;

private:
    bool _all = false;
    QString _key;
    core::Ref<core::Array> _array;
};

} // namespace keelstone
