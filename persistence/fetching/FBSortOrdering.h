#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Object.h>

#include <QString>

namespace keelstone {

// One key and one direction of an order. An array of sort orderings is read front to back:
// the first decides, the later ones only break its ties. The key is an attribute name, a
// dotted key path or the name of a registered operation without arguments; it is read
// through the elements' key-value access. Both fields are fixed at creation.
class KEELSTONE_EXPORT FBSortOrdering : public core::Object
{
    CORE_OBJECT(FBSortOrdering)
public:
    FBSortOrdering() = default;
    FBSortOrdering(const QString &key, bool ascending);
    static core::Ref<FBSortOrdering> sortOrderingWithKey(const QString &key, bool ascending);

    [[nodiscard]] const QString &key() const { return _key; }
    [[nodiscard]] bool ascending() const { return _ascending; }

    QString description() const override;

private:
    bool _ascending = true;
    QString _key;
};

// Null orderings answer the array itself; otherwise a new mutable array of its elements in
// order (a stable insertion sort; the array is not changed). A missing text sorts as the
// empty text, a missing number as 0, a missing date after all others (ascending); a pair
// with both values missing, or a key an element cannot read, counts as in order.
[[nodiscard]] core::Ref<core::Array>
    KEELSTONE_EXPORT sortedArrayUsingSortOrderings(const core::Ref<core::Array> &array,
                                                   const core::Ref<core::Array> &orderings);
// Whether a must come after b under the orderings (a non-empty array of FBSortOrdering).
[[nodiscard]] KEELSTONE_EXPORT bool
exchangeAndKeyOrderArray(const core::Id &a, const core::Id &b,
                         const core::Ref<core::Array> &orderings);

} // namespace keelstone
