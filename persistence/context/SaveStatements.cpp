/*
 * Turns the recorded changes of a context into SQL expressions without sending those expressions
 * itself. Inserts walk up the inheritance chain, upgrades add a single sub-entity row, and updates
 * spread the changed keys over the tables that own them. Changes to flattened relationships are
 * read from the context's own record, not from the changed values, and become inserts and deletes
 * on the join entity. Rows pass through external() before they become INSERT or UPDATE
 * expressions. checkFlattenedChanges is meant to run before the first statement is sent, because
 * joinPath raises on a path it cannot write.
 */
#include "SaveStatements_p.h"

#include "FBEditingContext.h"
#include <persistence/objects/FBGlobalID.h>

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBJoin.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/qualifiers/FBAndQualifier.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>
#include <persistence/objects/FBObject.h>
#include <persistence/objects/QualifierGeneration.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Set.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBNull.h>

#include <algorithm>
#include <utility>

namespace keelstone::detail {

namespace {

// The two steps of a flattened relationship through its join entity. Any other path has
// no join row the save could write.
std::pair<core::Ref<FBRelationship>, core::Ref<FBRelationship>>
joinPath(const FBEntity &entity, const FBRelationship &relationship)
{
    // A missing step leaves first or second nil, so a wrong length, an unknown name and a step
    // without a source attribute all end in the one exception below. Callers can use both results
    // without checking them.
    const QStringList &path = relationship.definitionArray();
    core::Ref<FBRelationship> first, second;
    if (path.size() == 2) {
        first = entity.findRelationshipNamed(path.at(0));
        if (first && first->destinationEntity())
            second = first->destinationEntity()->findRelationshipNamed(path.at(1));
    }
    if (!first || !second || !first->sourceAttribute() || !second->sourceAttribute())
        core::Exception::raise(
            core::InternalInconsistencyException,
            QStringLiteral("The flattened relationship %1 of %2 does not lead through one join "
                           "entity: its join rows cannot be saved")
                .arg(relationship.name(), entity.name()));
    return {first, second};
}

core::Ref<core::Set> flattenedSet(const core::Ref<core::Dictionary> &sets, const char *which)
{
    return sets ? core::cast<core::Set>(sets->objectForKey(which)) : nullptr;
}

// Empty sets count as no change. A relationship with nothing to add or remove is thus not held to
// the two-step path rule.
bool holdsJoinRows(const core::Ref<core::Dictionary> &sets)
{
    for (const char *which : {"add", "remove"})
        if (auto set = flattenedSet(sets, which); set && set->count() > 0)
            return true;
    return false;
}

// Keeps a cleared value in the row as an explicit null, so that its column is written.
core::Id orNull(const core::Id &value)
{
    return value ? value : core::Id(dbclient::FBNull::null());
}

} // namespace

// A row in database form, where the context has a channel to convert it.
core::Ref<core::Dictionary> SaveStatements::external(const core::Ref<core::Dictionary> &row,
                                                     const FBEntity &entity) const
{
    const core::Ref<FBDatabaseChannel> &channel = _context.databaseChannel();
    return channel ? channel->convertRowToExternalEntity(row, entity) : row;
}

void SaveStatements::checkFlattenedChanges() const
{
    // Uses the same lookup order as the save, registry first and inserted objects second.
    for (const auto &owner : std::vector(_context._flattenedModifications->entries())) {
        auto object = core::cast<FBObject>(_context._objectDic->objectForKey(owner.key));
        if (!object)
            object = core::cast<FBObject>(_context._insertedObjects->objectForKey(owner.key));
        if (!object)
            continue;
        for (const auto &byName : *core::cast<core::Dictionary>(owner.value)) {
            if (!holdsJoinRows(core::cast<core::Dictionary>(byName.value)))
                continue;
            // The returned pair is dropped on purpose: the call is made for the exception it may
            // raise.
            if (auto r = object->entity()->findRelationshipNamed(core::textOf(byName.key)))
                joinPath(*object->entity(), *r);
        }
    }
}

std::vector<core::Ref<FBSQLExpression>>
SaveStatements::insertStatementsForObject(FBObject &object) const
{
    std::vector<core::Ref<FBSQLExpression>> out;
    // Each level supplies its own attribute names, and the values all come from the same object.
    // An entity with one parent gives two rows, and the loop ends at the level without a parent.
    for (FBEntity *level = object.entity().get(); level; level = level->parentEntity()) {
        core::Ref<core::Dictionary> row = object.keyValueDicForKeys(level->attributeNames());
        row = external(row, *level);
        out.push_back(
            FBSQLExpression::insertStatementForRowEntity(row, core::Ref<FBEntity>(level)));
    }
    return out;
}

std::vector<core::Ref<FBSQLExpression>>
SaveStatements::upgradeStatementsForObjectToEntityNamed(FBObject &object,
                                                        const QString &entityName) const
{
    const auto &subs = object.entity()->subEntities();
    const auto sub = std::find_if(subs.begin(), subs.end(), [&](const core::Ref<FBEntity> &e) {
        return e->name() == entityName;
    });
    // Only direct sub-entities were searched, so the name of a deeper descendant ends here too and
    // the caller sends nothing.
    if (sub == subs.end())
        return {};
    // The new row carries just the primary key, with the value the object already has, which ties
    // it to the existing rows. Other columns of the sub-entity are not named in this INSERT.
    core::Ref<core::Dictionary> row =
        core::Dictionary::with({{(*sub)->primaryKeyAttributeName(), orNull(object.primaryKey())}});
    row = external(row, **sub);
    return {FBSQLExpression::insertStatementForRowEntity(row, *sub)};
}

// Sorts each key into one of three cases: an attribute sets a column, a to-one relationship sets
// its foreign key columns, and a flattened to-many relationship yields join rows. A key the entity
// does not know is skipped.
SaveStatements::UpdateStatements SaveStatements::updateStatementsForChangesKeysObject(
    const core::Ref<core::Dictionary> &changes, const QStringList &keys, FBObject &object) const
{
    const FBEntity &entity = *object.entity();
    const core::Ref<FBQualifier> qualifier = qualifierForObject(entity, object);
    UpdateStatements statements;
    std::vector<core::Ref<FBSQLExpression>> &out = statements.joinRows;
    // One row per table, in the order the tables are first met.
    std::vector<std::pair<FBEntity *, core::Ref<core::MutableDictionary>>> rows;
    // The answered reference is to the dictionary behind the Ref, not to the vector's element, so
    // it stays valid when rows grows.
    const auto rowOf = [&](FBEntity *level) -> core::MutableDictionary & {
        for (auto &[e, row] : rows)
            if (e == level)
                return *row;
        rows.emplace_back(level, core::MutableDictionary::with());
        return *rows.back().second;
    };
    // Answers nil for a key without a value and when there are no changes at all; the callers turn
    // that into a database null.
    const auto change = [&](const QString &key) {
        return changes ? changes->objectForKey(key) : core::Id();
    };
    for (const QString &key : keys) {
        if (const core::Ref<FBAttribute> attribute = entity.findAttributeNamed(key)) {
            // The row is chosen by the entity that declares the attribute. If one changed key
            // belongs to the parent and one to the object's own entity, two rows result and so two
            // UPDATEs.
            rowOf(attribute->entity()).setObjectForKey(orNull(change(key)), key);
            continue;
        }
        const core::Ref<FBRelationship> r = entity.findRelationshipNamed(key);
        if (!r)
            continue;
        if (!r->isToMany()) {
            const core::Id destination = change(key);
            core::MutableDictionary &row = rowOf(r->entity());
            // Each join copies one value of the destination into the matching column of this
            // object. Without a destination all these columns are set to null, which clears the
            // link.
            for (const core::Ref<FBJoin> &join : r->joins())
                row.setObjectForKey(orNull(destination ? destination->valueForKey(
                                                             join->destinationAttribute()->name())
                                                       : core::Id()),
                                    join->sourceAttribute()->name());
            continue;
        }
        // A plain to-many relationship has no column in this object's rows, so there is nothing to
        // write for it here.
        if (!r->isFlattened())
            continue;
        // The record is nested: global ID of the owner, then relationship name, then the sets
        // "add" and "remove".
        const auto byName =
            core::cast<core::Dictionary>(_context._flattenedModifications->objectForKey(
                core::Id(FBGlobalID::globalIDForObject(object))));
        const auto sets =
            byName ? core::cast<core::Dictionary>(byName->objectForKey(key)) : nullptr;
        if (!holdsJoinRows(sets))
            continue;
        const auto [first, second] = joinPath(entity, *r);
        const core::Ref<FBEntity> &joinEntity = first->destinationEntity();
        // The join row sits between the two steps: it is the destination of the first and the
        // source of the second. Linking owner 7 to destination 3 writes 7 into ownerColumn and 3
        // into destinationColumn.
        const QString ownerColumn = first->destinationAttribute()->name();
        const QString destinationColumn = second->sourceAttribute()->name();
        const core::Id ownerValue = object.valueForKey(first->sourceAttribute()->name());
        if (auto added = flattenedSet(sets, "add")) {
            for (const auto &d : *added) {
                // The join object is written, never registered.
                const core::Ref<FBObject> link = FBObject::createObjectForEntity(joinEntity);
                link->takeValueForKey(ownerValue, ownerColumn);
                link->takeValueForKey(d.key->valueForKey(second->destinationAttribute()->name()),
                                      destinationColumn);
                // This can query the database for a key while the statements are still being
                // built, unless the columns just set already gave the link one.
                _context.generatePrimaryKeyForObject(*link);
                for (auto &statement : insertStatementsForObject(*link))
                    out.push_back(std::move(statement));
            }
        }
        // Rows are deleted by the pair of values, so the key of the join row need not be known.
        // The deletes come after the inserts: a destination in both sets would end up without a
        // row.
        if (auto removed = flattenedSet(sets, "remove")) {
            const core::Selector equal("isEqualTo:");
            for (const auto &d : *removed)
                out.push_back(FBSQLExpression::deleteStatementWithQualifierEntity(
                    FBAndQualifier::qualifierWithQualifierArray(
                        {FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
                             ownerColumn, equal, ownerValue),
                         FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
                             destinationColumn, equal,
                             d.key->valueForKey(second->destinationAttribute()->name()))}),
                    joinEntity));
        }
    }
    // One qualifier, made from the object, serves the UPDATE of every table. If the keys touched
    // no column, rows is empty and no UPDATE is made.
    for (auto &[level, row] : rows) {
        statements.rowUpdates.push_back(FBSQLExpression::updateStatementForRowQualifierEntity(
            external(row, *level), qualifier, core::Ref<FBEntity>(level)));
    }
    return statements;
}

} // namespace keelstone::detail
