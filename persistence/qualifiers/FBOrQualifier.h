#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBQualifier.h"

#include <vector>

namespace keelstone {

// Some member holds. Members are kept flat: a disjunction given as a member (an
// FBKeyIsNullOrZeroQualifier too) contributes its own members in their order. Evaluation
// stops at the first member that answers YES.
class KEELSTONE_EXPORT FBOrQualifier : public FBQualifier
{
    CORE_OBJECT(FBOrQualifier)
public:
    explicit FBOrQualifier(const std::vector<core::Ref<FBQualifier>> &qualifiers);
    // nil for no member (nil entries do not count), the member itself for one, otherwise a
    // new disjunction.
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
