/*
 * Describes a fetch by entity, condition and sort order, and can widen a look-up of one numeric
 * key into a fetch of the keys around it. Whether widening is possible is settled once, in the
 * constructor, and expandedFetchSpecificationWithMarginRange relies on that result. The union
 * variant simply holds a list of other specifications.
 */
#include "FBFetchSpecification.h"

#include <persistence/qualifiers/FBAndQualifier.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Number.h>

#include <algorithm>

namespace keelstone {

CORE_DEFINE_CLASS(FBFetchSpecification, core::Object, "FBFetchSpecification") {}
CORE_DEFINE_CLASS(FBUnionFetchSpecification, FBFetchSpecification, "FBUnionFetchSpecification") {}

namespace {

// Accepts only a plain, uninverted equality test of a simple key against a number. The expansion
// casts the qualifier and its value without checking them again, so loosening a condition here
// would break it there.
bool qualifiesForWindow(const core::Ref<FBQualifier> &qualifier)
{
    auto *kv = dynamic_cast<const FBKeyValueQualifier *>(qualifier.get());
    return kv && dynamic_cast<const core::Number *>(kv->value().get()) &&
           !kv->isComplexKeyQualifier() && kv->selector() == core::Selector("isEqualTo:") &&
           !kv->invert();
}

} // namespace

// A request to be expandable is dropped without an error when the qualifier does not fit. The sort
// orderings are copied, so later changes to the caller's array have no effect, and nil becomes an
// empty array.
FBFetchSpecification::FBFetchSpecification(const QString &entityName,
                                           const core::Ref<FBQualifier> &qualifier,
                                           const core::Ref<core::Array> &sortOrderings,
                                           const QString &detailKey, bool expandable)
    : _entityName(entityName), _qualifier(qualifier),
      _sortOrderings(
          core::Array::with(sortOrderings ? sortOrderings->items() : std::vector<core::Id>{})),
      _isExpandable(expandable && qualifiesForWindow(qualifier)), _detailKey(detailKey)
{
}

FBFetchSpecification::~FBFetchSpecification() = default;

core::Ref<FBFetchSpecification>
FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
    const QString &entityName, const core::Ref<FBQualifier> &qualifier,
    const core::Ref<core::Array> &sortOrderings)
{
    return core::make<FBFetchSpecification>(entityName, qualifier, sortOrderings);
}

core::Ref<FBFetchSpecification>
FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderingsDetailKey(
    const QString &entityName, const core::Ref<FBQualifier> &qualifier,
    const core::Ref<core::Array> &sortOrderings, const QString &detailKey)
{
    return core::make<FBFetchSpecification>(entityName, qualifier, sortOrderings, detailKey);
}

core::Ref<FBFetchSpecification>
FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderingsDetailKeyExpandable(
    const QString &entityName, const core::Ref<FBQualifier> &qualifier,
    const core::Ref<core::Array> &sortOrderings, const QString &detailKey, bool expandable)
{
    return core::make<FBFetchSpecification>(entityName, qualifier, sortOrderings, detailKey,
                                            expandable);
}

core::Ref<FBFetchSpecification>
FBFetchSpecification::expandedFetchSpecificationWithMarginRange(std::uint32_t margin,
                                                                Range *range) const
{
    // The caller's range is left untouched in this case, so the result has to be checked before
    // the range is used.
    if (!_isExpandable)
        return {};
    auto *kv = static_cast<const FBKeyValueQualifier *>(_qualifier.get());
    const auto v =
        std::int32_t(static_cast<const core::Number *>(kv->value().get())->longLongValue());
    // Key windows live in 32-bit arithmetic; a window reaching below 0 starts at 0.
    const std::int32_t wanted = std::int32_t(std::uint32_t(v) - margin);
    // For key 20 and margin 50 the unsigned subtraction wraps and reads as -30 when signed, which
    // is raised to 0; high is 70. For key 100 the window runs from 50 to 150.
    const std::int32_t low = std::max(wanted, std::int32_t(0));
    const std::int32_t high = std::int32_t(std::uint32_t(v) + margin);
    const auto window = FBAndQualifier::qualifierWithQualifierArray(
        {FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
             kv->key(), core::Selector("isGreaterThanOrEqualTo:"), core::num(low)),
         FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
             kv->key(), core::Selector("isLessThanOrEqualTo:"), core::num(high))});
    // The conditions include both ends, but the length is their difference. For 50 to 150 it is
    // 100, so read as a half-open range it covers 50 to 149, although key 150 is fetched as well.
    if (range) {
        range->location = std::uint32_t(low);
        range->length = std::uint32_t(high) - std::uint32_t(low);
    }
    // The widened fetch keeps the entity and sort order, drops the detail key, and cannot be
    // expanded a second time.
    return core::make<FBFetchSpecification>(_entityName, window, _sortOrderings, QString(), false);
}

// The list is copied, with nil read as empty, and the inherited fields keep their defaults.
FBUnionFetchSpecification::FBUnionFetchSpecification(
    const core::Ref<core::Array> &fetchSpecifications)
    : _fetchSpecifications(core::Array::with(fetchSpecifications ? fetchSpecifications->items()
                                                                 : std::vector<core::Id>{}))
{
}

core::Ref<FBUnionFetchSpecification>
FBUnionFetchSpecification::fetchSpecificationWithFetchSpecifications(
    const core::Ref<core::Array> &fetchSpecifications)
{
    return core::make<FBUnionFetchSpecification>(fetchSpecifications);
}

} // namespace keelstone
