#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Object.h>

#include <QString>

#include <cstdint>

namespace keelstone {

class FBQualifier;

// One query for stored objects: the entity, a qualifier (nil: every row) and the sort
// orderings of the result (FBSortOrdering; empty for none). A detail key makes the fetch
// answer the distinct values under that key instead of the objects. Expandable: expansion
// was requested and the qualifier tests a plain key (no path) for equality with a number,
// not inverted; such a lookup may be widened into a window of neighbouring keys.
class KEELSTONE_EXPORT FBFetchSpecification : public core::Object
{
    CORE_OBJECT(FBFetchSpecification)
public:
    FBFetchSpecification() = default;
    FBFetchSpecification(const QString &entityName, const core::Ref<FBQualifier> &qualifier,
                         const core::Ref<core::Array> &sortOrderings,
                         const QString &detailKey = QString(), bool expandable = true);
    ~FBFetchSpecification() override;

    static core::Ref<FBFetchSpecification> fetchSpecificationWithEntityNameQualifierSortOrderings(
        const QString &entityName, const core::Ref<FBQualifier> &qualifier,
        const core::Ref<core::Array> &sortOrderings);
    static core::Ref<FBFetchSpecification>
    fetchSpecificationWithEntityNameQualifierSortOrderingsDetailKey(
        const QString &entityName, const core::Ref<FBQualifier> &qualifier,
        const core::Ref<core::Array> &sortOrderings, const QString &detailKey);
    static core::Ref<FBFetchSpecification>
    fetchSpecificationWithEntityNameQualifierSortOrderingsDetailKeyExpandable(
        const QString &entityName, const core::Ref<FBQualifier> &qualifier,
        const core::Ref<core::Array> &sortOrderings, const QString &detailKey, bool expandable);

    [[nodiscard]] const QString &entityName() const { return _entityName; }
    [[nodiscard]] const core::Ref<FBQualifier> &qualifier() const { return _qualifier; }
    [[nodiscard]] const core::Ref<FBQualifier> &originalQualifier() const { return _qualifier; }
    [[nodiscard]] const core::Ref<core::Array> &sortOrderings() const { return _sortOrderings; }
    [[nodiscard]] const QString &detailKey() const { return _detailKey; }
    [[nodiscard]] bool isExpandable() const { return _isExpandable; }

    // A range of key values: location up to, not including, location + length.
    struct Range
    {
        std::uint32_t location = 0;
        std::uint32_t length = 0;
    };
    // For an expandable query testing key = v: a new query of the same
    // entity and orderings (no detail key, not expandable) whose qualifier is
    // key >= max(v - margin, 0) AND key <= v + margin; the range, when given, receives that
    // window. nil, with the range untouched, when the receiver is not expandable.
    [[nodiscard]] core::Ref<FBFetchSpecification>
    expandedFetchSpecificationWithMarginRange(std::uint32_t margin, Range *range = nullptr) const;

protected:
    QString _entityName;
    core::Ref<FBQualifier> _qualifier;
    core::Ref<core::Array> _sortOrderings = core::Array::with({});
    bool _isExpandable = false;
    QString _detailKey;
};

// A query whose result is the union of those of its specifications; its own entity name,
// qualifier and detail key are nil.
class KEELSTONE_EXPORT FBUnionFetchSpecification : public FBFetchSpecification
{
    CORE_OBJECT(FBUnionFetchSpecification)
public:
    FBUnionFetchSpecification() = default;
    explicit FBUnionFetchSpecification(const core::Ref<core::Array> &fetchSpecifications);
    static core::Ref<FBUnionFetchSpecification>
    fetchSpecificationWithFetchSpecifications(const core::Ref<core::Array> &fetchSpecifications);

    [[nodiscard]] const core::Ref<core::Array> &fetchSpecifications() const
    {
        return _fetchSpecifications;
    }

private:
    core::Ref<core::Array> _fetchSpecifications;
};

} // namespace keelstone
