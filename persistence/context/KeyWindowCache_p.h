#pragma once

#include <persistence/fetching/FBFetchSpecification.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

namespace keelstone {

class FBQualifier;

namespace detail {

// The windows of neighbouring keys that look-ups by primary key fetched, so that a later
// look-up inside a window is answered from the registry. A window is a dictionary:
// "entityName" (the entity fetched), "key" (the key attribute tested), "range" (a range
// value of the keys covered) and "globalIDs" (every object fetched in it).
class KeyWindowCache
{
public:
    // The objects of the first window of the query's entity and key that holds its key,
    // looked up in the registry and filtered by its qualifier; nil when no window holds
    // it, when one of its objects is no longer registered, or when none has the key
    // (another context may have made that row since).
    [[nodiscard]] core::Ref<core::Array>
    alreadyFetchedObjectsForFetchSpecification(const core::Ref<FBFetchSpecification> &fetchSpec,
                                               const core::Ref<core::MutableDictionary> &registry);
    // Widens the first window of the query's entity and key that overlaps or touches the
    // range by the objects and the range; else adds a window.
    void registerObjectsFetchSpecificationRange(const core::Ref<core::Array> &objects,
                                                const core::Ref<FBFetchSpecification> &fetchSpec,
                                                FBFetchSpecification::Range range);
    // The condition that matches the windows of the query's entity name and key.
    [[nodiscard]] core::Ref<FBQualifier>
    entryQualifierForFetchSpecification(const core::Ref<FBFetchSpecification> &fetchSpec) const;
    void removeAll() { _windows->removeAllObjects(); }
    [[nodiscard]] const core::Ref<core::MutableArray> &windows() const { return _windows; }

private:
    core::Ref<core::MutableArray> _windows = core::MutableArray::with();
};

} // namespace detail
} // namespace keelstone
