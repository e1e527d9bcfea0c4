#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QString>

#include <vector>

namespace keelstone {

class FBQualifier;
class FBKeyValueQualifier;
class FBKeyArrayQualifier;
class FBSQLQualifier;
class FBInQualifier;
class FBNotInQualifier;
class FBKeyComparisonQualifier;
class FBKeyIsNullQualifier;
class FBKeyIsNotNullQualifier;
class FBIntermediateQualifier;

// What a qualifier hands itself to when it is turned into an SQL condition: each qualifier's
// sqlStringForSQLExpression calls the operation for its kind (conjunctions and disjunctions
// pass their members). The SQL expression implements it; an operation left as it is here
// answers no text (a null QString), and compound conditions leave such members out.
class KEELSTONE_EXPORT FBQualifierSQLRenderer
{
public:
    virtual ~FBQualifierSQLRenderer() = default;

    virtual QString sqlStringForKeyValueQualifier(const FBKeyValueQualifier &) { return {}; }
    virtual QString sqlStringForKeyArrayQualifier(const FBKeyArrayQualifier &) { return {}; }
    virtual QString sqlStringForSQLQualifier(const FBSQLQualifier &) { return {}; }
    virtual QString sqlStringForInQualifier(const FBInQualifier &) { return {}; }
    virtual QString sqlStringForNotInQualifier(const FBNotInQualifier &) { return {}; }
    virtual QString sqlStringForKeyComparisonQualifier(const FBKeyComparisonQualifier &)
    {
        return {};
    }
    // Also for FBFalseQualifier.
    virtual QString sqlStringForKeyIsNullQualifier(const FBKeyIsNullQualifier &) { return {}; }
    virtual QString sqlStringForKeyIsNotNullQualifier(const FBKeyIsNotNullQualifier &)
    {
        return {};
    }
    virtual QString sqlStringForIntermediateQualifier(const FBIntermediateQualifier &)
    {
        return {};
    }
    virtual QString sqlStringForConjoinedQualifiers(const std::vector<core::Ref<FBQualifier>> &)
    {
        return {};
    }
    // Also for FBKeyIsNullOrZeroQualifier.
    virtual QString sqlStringForDisjoinedQualifiers(const std::vector<core::Ref<FBQualifier>> &)
    {
        return {};
    }
};

} // namespace keelstone
