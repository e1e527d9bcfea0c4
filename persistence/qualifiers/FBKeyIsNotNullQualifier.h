/*
 * Declares the condition that a key has a value, the in-memory opposite of FBKeyIsNullQualifier
 * with the same set of operations.
 */
#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBQualifier.h"

namespace keelstone {

// Whether the object has a value under the key.
class KEELSTONE_EXPORT FBKeyIsNotNullQualifier : public FBQualifier
{
    CORE_OBJECT(FBKeyIsNotNullQualifier)
public:
    explicit FBKeyIsNotNullQualifier(const QString &key);
    static core::Ref<FBKeyIsNotNullQualifier> qualifierWithKey(const QString &key);

    [[nodiscard]] const QString &key() const { return _key; }

    bool evaluateWithObject(const core::Id &object) const override;
    QString sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const override;
    bool isComplexKeyQualifier() const override;

private:
    // Set by the constructor and without a setter, so the condition stays fixed once built.
    QString _key;
};

} // namespace keelstone
