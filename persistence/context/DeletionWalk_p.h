#pragma once

#include <platform/core/runtime/Ref.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace keelstone {

class FBEditingContext;
class FBObject;
class FBRelationship;
class FBSQLExpression;

namespace detail {

// The deletions of one editing context: the check of a deletion over its whole cascade,
// the walk that applies the delete rules, and the DELETE statements of an outermost
// deletion, sent only once all of it succeeded. The walk list keeps the walk from going
// back along an inverse relationship; the counter tells a nested deletion from the
// outermost one. Both are back at rest (empty, 0) whenever no deletion runs.
class DeletionWalk
{
public:
    explicit DeletionWalk(FBEditingContext &context) : _context(context) {}

    // The message that refuses deleting the object, or a null text.
    [[nodiscard]] QString messageForDeletingObject(const core::Ref<FBObject> &object);
    bool deleteObject(const core::Ref<FBObject> &object);

    void addDeleteRelationship(const core::Ref<FBRelationship> &relationship);
    void removeDeleteRelationship(const core::Ref<FBRelationship> &relationship);
    void setDeleting(bool deleting) { _deleteCounter += deleting ? 1 : -1; }
    [[nodiscard]] bool isDeleting() const { return _deleteCounter > 0; }

    // Whether the object's deletion is under way in the outermost deletion.
    [[nodiscard]] bool isPending(const FBObject &object) const;
    // The transaction ended: no DELETE of a deletion in progress goes out any more.
    void forgetPending() { _pendingDeletions.clear(); }

private:
    struct PendingDeletion
    {
        core::Ref<FBObject> object;
        std::vector<core::Ref<FBSQLExpression>> statements;
        bool inserted = false;
    };

    [[nodiscard]] bool isWalking(const FBRelationship &relationship) const;
    // Hands `handle` every relationship the walk takes from the object, each on the walk
    // list while it is handled; stops at the first NO and answers it.
    bool walkRelationships(FBObject &object, const std::function<bool(FBRelationship &)> &handle);
    bool applyDeleteRules(FBObject &object);
    void finishDeletions(bool succeeded);

    FBEditingContext &_context;
    std::vector<core::Ref<FBRelationship>> _deleteRelationships;
    std::int32_t _deleteCounter = 0;
    std::vector<PendingDeletion> _pendingDeletions;
    bool _deletionFailed = false;
};

} // namespace detail
} // namespace keelstone
