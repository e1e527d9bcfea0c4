#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBQualifier.h"

#include <vector>

namespace keelstone {

// All members hold. Members are kept flat: a conjunction given as a member contributes its
// own members in their order. Evaluation stops at the first member that answers NO.
class KEELSTONE_EXPORT FBAndQualifier : public FBQualifier
{
    CORE_OBJECT(FBAndQualifier)
public:
    explicit FBAndQualifier(const std::vector<core::Ref<FBQualifier>> &qualifiers);
    // nil for no member (nil entries do not count), the member itself for one, otherwise a
    // new conjunction.
    static core::Ref<FBQualifier>
    qualifierWithQualifierArray(const std::vector<core::Ref<FBQualifier>> &qualifiers);

    [[nodiscard]] const std::vector<core::Ref<FBQualifier>> &qualifiers() const
    {
        return _qualifiers;
    }

    bool evaluateWithObject(const core::Id &object) const override;
    QString sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const override;
    bool isComplexKeyQualifier() const override;
    QString description() const override;

private:
    std::vector<core::Ref<FBQualifier>> _qualifiers;
};

} // namespace keelstone
