/*
 * Deletes an object from an editing context together with what its delete rules reach. A first
 * pass only checks and may refuse with a message; a second applies the rules and collects pending
 * deletions. Cascades can nest further deletions inside the outermost one, which alone sends the
 * collected statements and tells the editors, and only if no part failed. The delete counter, the
 * failure flag and the pending list are shared by all nested calls.
 */
#include "DeletionWalk_p.h"

#include "FBEditingContext.h"
#include "FBEditingContextEditor.h"
#include <persistence/objects/FBGlobalID.h>

#include <persistence/foundation/FBErrorManager.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/objects/FBObject.h>
#include <persistence/qualifiers/FBQualifier.h>
#include <persistence/objects/QualifierGeneration.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

#include <algorithm>

namespace keelstone::detail {

namespace {

const QString project = QStringLiteral("Keelstone");

// Keeps the delete counter balanced however a deletion ends.
class DeletingScope
{
public:
    explicit DeletingScope(DeletionWalk &walk) : _walk(walk) { _walk.setDeleting(true); }
    ~DeletingScope() { _walk.setDeleting(false); }
    DeletingScope(const DeletingScope &) = delete;
    DeletingScope &operator=(const DeletingScope &) = delete;

private:
    DeletionWalk &_walk;
};

// The destinations a relationship's value holds.
std::vector<core::Ref<FBObject>> destinationsOf(FBObject &object, const FBRelationship &r)
{
    std::vector<core::Ref<FBObject>> out;
    const core::Id value = object.valueForKey(r.name());
    if (auto many = core::cast<core::Array>(value)) {
        for (const core::Id &d : many->items())
            if (auto destination = core::cast<FBObject>(d))
                out.push_back(destination);
    } else if (auto one = core::cast<FBObject>(value)) {
        out.push_back(one);
    }
    return out;
}

} // namespace

// Compares by identity, so another object that stands for the same row doesn't count as pending.
bool DeletionWalk::isPending(const FBObject &object) const
{
    return std::any_of(_pendingDeletions.begin(), _pendingDeletions.end(),
                       [&](const PendingDeletion &p) { return p.object.get() == &object; });
}

bool DeletionWalk::isWalking(const FBRelationship &relationship) const
{
    return std::any_of(
        _deleteRelationships.begin(), _deleteRelationships.end(),
        [&](const core::Ref<FBRelationship> &r) { return r.get() == &relationship; });
}

// Calls handle for each relationship that isn't flattened, doesn't lead to a view entity and isn't
// the inverse of one being walked. The first false from handle ends the walk and is returned; true
// means none objected. The check pass and the apply pass share this, so both follow the same
// relationships.
bool DeletionWalk::walkRelationships(FBObject &object,
                                     const std::function<bool(FBRelationship &)> &handle)
{
    for (const core::Ref<FBRelationship> &r : object.entity()->allRelationships()) {
        if (r->isFlattened())
            continue;
        if (const core::Ref<FBEntity> &destination = r->destinationEntity();
            destination && destination->isViewEntity())
            continue;
        // Never back to the object the walk came from.
        if (const core::Ref<FBRelationship> inverse = r->inverseRelationship();
            inverse && isWalking(*inverse))
            continue;
        // Spans the handler call alone: walks nested in it must see r as being walked, and the
        // next relationship must not.
        FBEditingContext::DeleteRelationshipScope walking(_context, r);
        if (!handle(*r))
            return false;
    }
    return true;
}

// A null text means no objection, which covers a null object and one already deleted or pending;
// callers test isNull(), so an empty text that isn't null would still refuse. It changes no
// relationship, so a refusal deep in a cascade leaves the object graph as it was.
QString DeletionWalk::messageForDeletingObject(const core::Ref<FBObject> &object)
{
    if (!object)
        return {};
    if (!_context.shouldDeleteObject(*object))
        return FBErrorManager::messageForErrorCodeProject(1, project);
    if (_context.isDeletedOrPending(*object))
        return {};
    if (object->editingContext().get() != &_context)
        return core::format(QStringLiteral("%@ does not know %@"), core::Id(&_context), object);
    _context.suppressAutoRollbackAtEndOfEventLoop();
    // Cascades are checked all the way down, so that no DELETE goes out for a deletion a
    // rule deeper in the walk refuses.
    QString message;
    // The walk's result can be ignored, because a handler that stops it has set message first.
    walkRelationships(*object, [&](FBRelationship &r) {
        switch (r.deleteRule()) {
        case FBDeleteRuleCascade:
            for (const core::Ref<FBObject> &destination : destinationsOf(*object, r)) {
                message = messageForDeletingObject(destination);
                if (!message.isNull())
                    return false;
            }
            return true;
        case FBDeleteRuleDeny: {
            const core::Id value = object->valueForKey(r.name());
            // An array counts all its items, any other value counts as 1 and nil as 0. With three
            // items the message names the entity, the relationship and 3.
            qsizetype count = 0;
            if (auto many = core::cast<core::Array>(value))
                count = many->count();
            else if (value)
                count = 1;
            if (count == 0)
                return true;
            message = core::format(FBErrorManager::messageForErrorCodeProject(4, project),
                                   object->entity()->name(), r.name(), count);
            return false;
        }
        case FBDeleteRuleNullify:
        case FBDeleteRuleNoAction:
            return true;
        }
        return true;
    });
    if (!message.isNull())
        return message;
    // Asked last, after the destinations of every cascade have been checked, and so validated,
    // themselves.
    if (const core::Ref<core::Exception> refusal = object->validateForDelete())
        return refusal->description();
    return {};
}

// Changes the objects, so it runs only after messageForDeletingObject() raised no objection. That
// is why Deny passes here: the check has already refused a relationship that still held something.
// False means a cascade failed and the remaining relationships were not handled.
bool DeletionWalk::applyDeleteRules(FBObject &object)
{
    return walkRelationships(object, [&](FBRelationship &r) {
        switch (r.deleteRule()) {
        case FBDeleteRuleNullify:
            if (r.isToMany()) {
                // The last argument, true, asks that the destinations be unlinked without being
                // deleted; the cascade below passes false.
                object.removeAllObjectsFromBothSidesOfRelationshipWithKeyPreventDeletion(r.name(),
                                                                                         true);
            } else if (auto destination = core::cast<FBObject>(object.valueForKey(r.name()))) {
                // With an inverse, the link is cut from the destination's side. Without one there
                // is no key to remove the object under, so the destination is invalidated instead.
                if (const core::Ref<FBRelationship> inverse = r.inverseRelationship())
                    destination->removeObjectFromBothSidesOfRelationshipWithKeyPreventDeletion(
                        core::Ref<FBObject>(&object), inverse->name(), true);
                else
                    destination->invalidate();
            }
            return true;
        case FBDeleteRuleCascade:
            if (r.isToMany())
                return object.removeAllObjectsFromBothSidesOfRelationshipWithKeyPreventDeletion(
                    r.name(), false);
            if (auto destination = core::cast<FBObject>(object.valueForKey(r.name())))
                return _context.deleteObject(destination);
            return true;
        case FBDeleteRuleDeny:
        case FBDeleteRuleNoAction:
            return true;
        }
        return true;
    });
}

bool DeletionWalk::deleteObject(const core::Ref<FBObject> &object)
{
    const QString message = messageForDeletingObject(object);
    if (!message.isNull()) {
        FBErrorManager::outputMessage(message);
        // Records the failure for the outermost deletion, so that it sends nothing even if a
        // caller in between drops this false.
        if (isDeleting())
            _deletionFailed = true;
        return false;
    }
    // A null object raised no message above, so it is turned away here, without output and without
    // marking a failure.
    if (!object)
        return false;
    // Reaching an object a second time, for instance over two cascade paths, counts as success and
    // adds no second pending entry.
    if (_context.isDeletedOrPending(*object))
        return true;
    // Has to be read before DeletingScope raises the counter; afterwards no call would look like
    // the outermost.
    const bool outermost = _deleteCounter == 0;
    if (outermost)
        _deletionFailed = false;
    bool done = false;
    {
        DeletingScope deleting(*this);
        const core::Id globalID(object->globalID());
        _context._upgradedObjects->removeObjectForKey(globalID);
        _context.suppressAutoRollbackAtEndOfEventLoop();
        try {
            done = applyDeleteRules(*object);
        } catch (...) {
            // Entries left behind would be carried out by the next deletion. A nested call leaves
            // the list alone, as the exception may still be caught on the way out.
            if (outermost)
                _pendingDeletions.clear();
            throw;
        }
        if (done) {
            // Added after the rules have run, so cascaded destinations stand before their owner:
            // if A cascades to B, the list is B, A and the DELETE for B goes out first. An object
            // still among the inserted ones gets no statements.
            PendingDeletion deletion;
            deletion.object = object;
            deletion.inserted = bool(_context._insertedObjects->objectForKey(globalID));
            if (!deletion.inserted && _context._connection)
                deletion.statements = FBSQLExpression::deleteStatementsWithQualifierEntity(
                    qualifierForObject(*object->entity()->rootEntity(), *object), object->entity());
            _pendingDeletions.push_back(std::move(deletion));
        } else {
            _deletionFailed = true;
        }
    }
    // A nested deletion stops here; its entry waits in the list for the outermost call.
    if (!outermost)
        return done;
    // A cascade that failed anywhere sends none of its DELETEs.
    done = done && !_deletionFailed;
    finishDeletions(done);
    _context.notifyObserversAboutChanges();
    return done;
}

void DeletionWalk::finishDeletions(bool succeeded)
{
    std::vector<PendingDeletion> pending;
    // Empties the member before statements are sent or editors called, so a deletion started from
    // there begins with a list of its own, and an exception leaves no entries behind.
    pending.swap(_pendingDeletions);
    _deletionFailed = false;
    if (!succeeded)
        return;
    for (const PendingDeletion &deletion : pending) {
        if (deletion.inserted) {
            // Forgetting an inserted object is enough; it gets no DELETE and isn't recorded among
            // the deleted objects.
            _context._insertedObjects->removeObjectForKey(core::Id(deletion.object->globalID()));
            continue;
        }
        _context.sendRowStatements(deletion.statements, *deletion.object);
        _context._deletedObjects->addObject(deletion.object);
    }
    // A copy: an editor may leave the context when it hears of a deletion.
    const std::vector<core::Id> editors = _context._editors->items();
    // A second loop, so that editors hear of the first deletion only when every entry has been
    // dealt with. Inserted objects are reported as well.
    for (const PendingDeletion &deletion : pending)
        for (const core::Id &editor : editors)
            if (auto *e = dynamic_cast<FBEditingContextEditor *>(editor.get()))
                e->editingContextDidDeleteObject(_context, deletion.object);
}

void DeletionWalk::addDeleteRelationship(const core::Ref<FBRelationship> &relationship)
{
    _deleteRelationships.push_back(relationship);
}

void DeletionWalk::removeDeleteRelationship(const core::Ref<FBRelationship> &relationship)
{
    // Takes out one entry only. Nested walks can add the same relationship more than once, and
    // each removal must undo a single addition.
    auto it = std::find(_deleteRelationships.begin(), _deleteRelationships.end(), relationship);
    if (it != _deleteRelationships.end())
        _deleteRelationships.erase(it);
}

} // namespace keelstone::detail
