#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBInQualifier.h"

namespace keelstone {

// Whether the value under the key is none of the array's values; a nil value answers YES,
// and so does every object when the array is empty.
class KEELSTONE_EXPORT FBNotInQualifier : public FBInQualifier
{
    CORE_OBJECT(FBNotInQualifier)
public:
    FBNotInQualifier(const QString &key, const core::Ref<core::Array> &array);
    // Always an FBNotInQualifier, also over a nil or empty array.
    static core::Ref<FBNotInQualifier> qualifierWithKeyArray(const QString &key,
                                                             const core::Ref<core::Array> &array);

    bool evaluateWithObject(const core::Id &object) const override;
    QString sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const override;
};

} // namespace keelstone
