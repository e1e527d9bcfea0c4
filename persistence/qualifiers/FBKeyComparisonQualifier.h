#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBQualifier.h"

#include <platform/core/runtime/Selector.h>

namespace keelstone {

// leftKey <operator> rightKey, both read from the same object. With a nil side, equality
// answers whether both are nil and every other operator answers NO.
class KEELSTONE_EXPORT FBKeyComparisonQualifier : public FBQualifier
{
    CORE_OBJECT(FBKeyComparisonQualifier)
public:
    FBKeyComparisonQualifier(const QString &leftKey, core::Selector selector,
                             const QString &rightKey);
    static core::Ref<FBKeyComparisonQualifier>
    qualifierWithLeftKeyOperatorSelectorRightKey(const QString &leftKey, core::Selector selector,
                                                 const QString &rightKey);

    [[nodiscard]] const QString &leftKey() const { return _leftKey; }
    [[nodiscard]] core::Selector selector() const { return _selector; }
    [[nodiscard]] const QString &rightKey() const { return _rightKey; }

    bool evaluateWithObject(const core::Id &object) const override;
    QString sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const override;
    bool isComplexKeyQualifier() const override;

private:
    core::Selector _selector;
    QString _leftKey;
    QString _rightKey;
};

} // namespace keelstone
