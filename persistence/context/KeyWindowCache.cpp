/*
 * Answers look-ups by a numeric key from objects that an earlier, wider fetch already brought in.
 * Registering a fetch stores its key range and the global IDs of its objects, merged into a
 * neighbouring window where there is one. A later look-up finds the window that covers its key,
 * resolves the IDs through the registry and filters the objects by its own qualifier. Both sides
 * select windows by the same entity name and key name, so they must be given the same kind of
 * query.
 */
#include "KeyWindowCache_p.h"

#include <persistence/objects/FBGlobalID.h>

#include <persistence/foundation/FBArrayExtension.h>
#include <persistence/foundation/FBDictionaryExtension.h>
#include <persistence/qualifiers/FBAndQualifier.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>
#include <persistence/objects/FBObject.h>

#include <platform/core/values/Set.h>
#include <platform/core/values/String.h>
#include <platform/core/values/Value.h>

#include <algorithm>

namespace keelstone::detail {

namespace {

core::Range rangeOf(const core::Id &window)
{
    return core::cast<core::Value>(static_cast<core::Dictionary &>(*window).objectForKey("range"))
        ->rangeValue();
}

// A qualifier that is not a plain key test gives a null string. A fetch should therefore be
// registered with the original look-up: the expanded one joins two conditions, and its window
// would not be found under the key's name.
QString keyOf(const FBFetchSpecification &fetchSpec)
{
    auto *keyQualifier = dynamic_cast<const FBKeyValueQualifier *>(fetchSpec.qualifier().get());
    return keyQualifier ? keyQualifier->key() : QString();
}

} // namespace

core::Ref<FBQualifier> KeyWindowCache::entryQualifierForFetchSpecification(
    const core::Ref<FBFetchSpecification> &fetchSpec) const
{
    const core::Selector equal("isEqualTo:");
    return FBAndQualifier::qualifierWithQualifierArray(
        {FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
             QStringLiteral("entityName"), equal, core::str(fetchSpec->entityName())),
         FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(QStringLiteral("key"), equal,
                                                                    core::str(keyOf(*fetchSpec)))});
}

core::Ref<core::Array> KeyWindowCache::alreadyFetchedObjectsForFetchSpecification(
    const core::Ref<FBFetchSpecification> &fetchSpec,
    const core::Ref<core::MutableDictionary> &registry)
{
    auto *keyQualifier = dynamic_cast<const FBKeyValueQualifier *>(fetchSpec->qualifier().get());
    if (!keyQualifier)
        return {};
    const auto v = std::uint32_t(FBGlobalID::intValueOfKey(keyQualifier->value()));
    const core::Ref<core::Array> windows =
        filteredArrayUsingQualifier(_windows, entryQualifierForFetchSpecification(fetchSpec));
    for (const core::Id &item : windows->items()) {
        const core::Range range = rangeOf(item);
        // One unsigned comparison tests both ends of a half-open range. For location 10 and length
        // 5, key 12 gives 2 and is inside, key 15 gives 5 and is outside, and key 7 wraps round to
        // a huge number and is outside too.
        if (v - std::uint32_t(range.location) >= std::uint32_t(range.length))
            continue;
        const core::Ref<core::Array> objects = objectsForKeys(
            registry, core::cast<core::Array>(
                          static_cast<core::Dictionary &>(*item).objectForKey("globalIDs")));
        // The first window that covers the key decides. If it cannot be resolved, later windows
        // are not tried and the caller gets nil.
        if (!objects)
            return {};
        const core::Ref<core::Array> found =
            filteredArrayUsingQualifier(objects, fetchSpec->qualifier());
        // No object of the window has the key: another context may have made that row
        // since, so the database is asked.
        if (found->isEmpty())
            return {};
        return found;
    }
    return {};
}

void KeyWindowCache::registerObjectsFetchSpecificationRange(
    const core::Ref<core::Array> &objects, const core::Ref<FBFetchSpecification> &fetchSpec,
    FBFetchSpecification::Range range)
{
    std::vector<core::Id> ids;
    for (const core::Id &o : objects->items())
        ids.push_back(static_cast<FBObject &>(*o).globalID());
    // The ends are computed in 64 bits, so that a location near the 32-bit limit plus its length
    // does not wrap. The high end is exclusive.
    const qint64 low = range.location;
    const qint64 high = qint64(range.location) + range.length;
    const core::Ref<core::Array> windows =
        filteredArrayUsingQualifier(_windows, entryQualifierForFetchSpecification(fetchSpec));
    for (const core::Id &item : windows->items()) {
        const core::Range known = rangeOf(item);
        const qint64 knownLow = known.location;
        const qint64 knownHigh = known.location + known.length;
        const bool overlaps = std::max(low, knownLow) < std::min(high, knownHigh);
        // Ranges that merely meet can be merged because no key lies between them: 0 to 10 and 10
        // to 20 become 0 to 20. A range from 12 gets its own window, since keys 10 and 11 were not
        // covered.
        const bool touches = high == knownLow || knownHigh == low;
        if (!overlaps && !touches)
            continue;
        // The window is changed in place and not added again, which counts on the filtered list
        // sharing its dictionaries with _windows.
        auto window = core::cast<core::MutableDictionary>(item);
        // A set, because overlapping fetches bring in the same IDs twice.
        auto all = core::make<core::MutableSet>();
        all->addObjectsFromArray(core::cast<core::Array>(window->objectForKey("globalIDs")));
        all->addObjectsFromArray(core::Array::with(ids));
        window->setObjectForKey(all->allObjects(), QStringLiteral("globalIDs"));
        const qint64 from = std::min(low, knownLow);
        window->setObjectForKey(
            core::Value::valueWithRange(core::Range(from, std::max(high, knownHigh) - from)),
            QStringLiteral("range"));
        // Only one window is widened. With 0 to 10 and 20 to 30 known, registering 5 to 25 makes
        // the first 0 to 25 and leaves the second as it is, so windows may overlap.
        return;
    }
    _windows->addObject(core::MutableDictionary::with(
        {{QStringLiteral("entityName"), core::str(fetchSpec->entityName())},
         {QStringLiteral("key"), core::str(keyOf(*fetchSpec))},
         {QStringLiteral("range"), core::Value::valueWithRange(core::Range(low, high - low))},
         {QStringLiteral("globalIDs"), core::Array::with(std::move(ids))}}));
}

} // namespace keelstone::detail
