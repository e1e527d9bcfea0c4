#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBQualifier.h"

namespace keelstone {

// Whether the object has no value under the key (only a missing value counts as null).
class KEELSTONE_EXPORT FBKeyIsNullQualifier : public FBQualifier
{
    CORE_OBJECT(FBKeyIsNullQualifier)
public:
    explicit FBKeyIsNullQualifier(const QString &key);
    static core::Ref<FBKeyIsNullQualifier> qualifierWithKey(const QString &key);

    [[nodiscard]] const QString &key() const { return _key; }

    bool evaluateWithObject(const core::Id &object) const override;
    QString sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const override;
    bool isComplexKeyQualifier() const override;

private:
    QString _key;
};

} // namespace keelstone
