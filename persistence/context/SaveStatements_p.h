#pragma once

#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Dictionary.h>

#include <QStringList>

#include <vector>

namespace keelstone {

class FBEditingContext;
class FBEntity;
class FBObject;
class FBSQLExpression;

namespace detail {

// The statements a save of an editing context sends for its records. Rows are converted
// to their database form by the context's channel (a context without a database writes
// them as they are).
class SaveStatements
{
public:
    explicit SaveStatements(FBEditingContext &context) : _context(context) {}

    // One INSERT per inheritance level, the most derived first.
    [[nodiscard]] std::vector<core::Ref<FBSQLExpression>>
    insertStatementsForObject(FBObject &object) const;
    // The INSERT of the direct sub-entity's row; empty when there is no such sub-entity.
    [[nodiscard]] std::vector<core::Ref<FBSQLExpression>>
    upgradeStatementsForObjectToEntityNamed(FBObject &object, const QString &entityName) const;
    // The join rows of flattened relationships among the keys, and one UPDATE per table of
    // the object's rows, sent in that order.
    struct UpdateStatements
    {
        std::vector<core::Ref<FBSQLExpression>> joinRows;
        std::vector<core::Ref<FBSQLExpression>> rowUpdates;
    };
    // Raises the internal-inconsistency exception for join rows of a flattened relationship
    // whose path is not exactly two relationships.
    [[nodiscard]] UpdateStatements
    updateStatementsForChangesKeysObject(const core::Ref<core::Dictionary> &changes,
                                         const QStringList &keys, FBObject &object) const;
    // Raises as updateStatementsForChangesKeysObject would, before anything is sent.
    void checkFlattenedChanges() const;

private:
    core::Ref<core::Dictionary> external(const core::Ref<core::Dictionary> &row,
                                         const FBEntity &entity) const;

    FBEditingContext &_context;
};

} // namespace detail
} // namespace keelstone
