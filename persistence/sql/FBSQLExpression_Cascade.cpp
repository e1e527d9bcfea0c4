/*
 * Builds the SQL that deletes an object and what its Cascade relationships reach, working from the
 * model and the object's own values, so that no destination object is fetched. The public entry
 * starts a depth-first walk with an empty path; each Cascade step that has a key extends the path
 * and yields DELETEs plus one SELECT of the destination keys. The order of the returned statements
 * matters and must be kept when they are run: deeper paths come before shallower ones and the
 * object's own rows last, because a nested condition reads the tables nearer to the object.
 */
#include "FBSQLExpression.h"

#include "FBSQLFormatting.h"
#include "SQLErrors_p.h"

#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/objects/FBObject.h>
#include <persistence/qualifiers/FBQualifier.h>
#include <persistence/objects/QualifierGeneration.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <algorithm>

namespace keelstone {

namespace {

using Statements = std::vector<core::Ref<FBSQLExpression>>;
using Path = std::vector<core::Ref<FBRelationship>>;

// Gives the entity at the end of the path, the one whose rows are to go. The pointer is borrowed
// from the last relationship, so it is good only while that relationship lives. An empty path or a
// last step without a destination fails the assertion.
FBEntity *anchorOf(const Path &path)
{
    CORE_ASSERT(!path.empty() && path.back() && path.back()->destinationEntity());
    return path.back()->destinationEntity().get();
}

// Gives the bare, unquoted name, or a null text for an entity without a primary key attribute. The
// key SELECT and the condition for other levels are built on it, so a destination entity needs
// such an attribute.
QString keyColumnOf(const FBEntity &entity)
{
    core::Ref<FBAttribute> key = entity.primaryKeyAttribute();
    return key ? key->columnName() : QString();
}

// The nested condition with its brackets closed.
QString closedCondition(const Path &path, int key)
{
    int brackets = 0;
    const QString condition =
        FBSQLFormatting::whereClauseForPathKeyBracketCounter(path, key, &brackets);
    // The counter tells how many brackets the formatter left open: for 2, "))" is appended, and
    // for 0 nothing is.
    return condition + QString(brackets, u')');
}

// The key of the object's row for a path: an integer, written as digits.
int keyOf(const core::Id &value, const FBRelationship &relationship)
{
    // Both forms are narrowed to int, so these conditions serve only keys within the int range. A
    // value of another type raises, with the relationship's name in the message.
    if (auto number = core::cast<core::Number>(value))
        return number->intValue();
    if (auto text = core::cast<core::String>(value))
        return text->intValue();
    core::Exception::raise(sqlerrors::GeneralAdaptorException,
                           QStringLiteral("Invalid key for ") + relationship.name());
}

} // namespace

namespace detail {

// The cascading deletes of an object, without fetching: one DELETE per table of each
// destination's inheritance tree along every Cascade path, each under the nested condition
// of its path and the object's key, and the SELECT of the destination keys.
class CascadeGenerator
{
public:
    // Keeps a reference to the expression and fills in its where clause and statement, so the
    // expression must outlive the generator. The callers here make a temporary generator for a
    // single call.
    explicit CascadeGenerator(FBSQLExpression &expression) : _e(expression) {}

    static std::vector<core::Ref<FBSQLExpression>>
    deleteStatementsForObjectPathSelectStatementsRecursionsExpression(
        FBObject &object, const std::vector<core::Ref<FBRelationship>> &path,
        const core::Ref<core::MutableDictionary> &selectStatements, std::uint32_t recursions,
        core::Ref<FBSQLExpression> *expression);
    // The DELETE of every level of the tree below `entity` but the anchor's own,
    // sub-entities before their parents.
    static std::vector<core::Ref<FBSQLExpression>>
    deleteStatementsForPathAnchorEntityKey(const std::vector<core::Ref<FBRelationship>> &path,
                                           const core::Ref<FBEntity> &anchor,
                                           const core::Ref<FBEntity> &entity, int key);
    void prepareDeleteExpressionForPathKey(const std::vector<core::Ref<FBRelationship>> &path,
                                           int key);
    void prepareSelectExpressionForPathKey(const std::vector<core::Ref<FBRelationship>> &path,
                                           int key);

private:
    [[nodiscard]] static QString assembleSelectStatementForEntityTableListWhereClause(
        const FBEntity *entity, const QString &tableList, const QString &whereClause);

    FBSQLExpression &_e;
};

} // namespace detail

Statements FBSQLExpression::deleteStatementsForObjectSelectStatementsRecursionsExpression(
    FBObject &object, const core::Ref<core::MutableDictionary> &selectStatements,
    std::uint32_t recursions, core::Ref<FBSQLExpression> *expression)
{
    // The empty path marks the outermost call, the only one that adds the object's own rows.
    return detail::CascadeGenerator::
        deleteStatementsForObjectPathSelectStatementsRecursionsExpression(
            object, {}, selectStatements, recursions, expression);
}

Statements
detail::CascadeGenerator::deleteStatementsForObjectPathSelectStatementsRecursionsExpression(
    FBObject &object, const Path &path, const core::Ref<core::MutableDictionary> &selectStatements,
    std::uint32_t recursions, core::Ref<FBSQLExpression> *expression)
{
    const core::Ref<FBEntity> entity =
        path.empty() ? object.entity() : path.back()->destinationEntity();
    CORE_ASSERT(entity);
    if (expression)
        *expression = nullptr;
    Statements out;
    for (const auto &r : entity->allRelationshipsVisitChildren()) {
        // A flattened relationship is defined as a chain of other relationships, so it is no
        // single step that could extend a path.
        if (r->isFlattened())
            continue;
        Path extended = path;
        extended.push_back(r);
        // Counts how often this relationship is already in the path, which is what ends the walk
        // on cyclic models. With recursions 0, a self-relationship r is followed once, and at the
        // path r, r the count 1 exceeds 0 and the limit is reached. A path thus holds the same
        // relationship at most recursions + 2 times.
        const auto occurrences =
            std::count_if(path.begin(), path.end(), [&](const core::Ref<FBRelationship> &step) {
                return core::isEqual(step.get(), r.get());
            });
        const bool limitReached = std::uint64_t(occurrences) > recursions;
        // The key is taken from the first step, not from r: the objects further along are not
        // loaded, and the nested condition leads from the far table back to this one value.
        const core::Ref<FBAttribute> source = extended.front()->sourceAttribute();
        const core::Id value = source ? object.valueForKey(source->name()) : core::Id();
        // Without a key value the relationship is passed over before its delete rule is looked at,
        // so even Deny does not raise then.
        if (!value)
            continue;
        switch (r->deleteRule()) {
        case FBDeleteRuleCascade: {
            const int key = keyOf(value, *r);
            const Statements deletes = FBSQLExpression::deleteStatementsForPathKey(extended, key);
            const core::Ref<FBSQLExpression> select =
                FBSQLExpression::selectStatementForPathKey(extended, key);
            // At the limit the path still gets its own DELETEs below but is not extended any
            // further. Its SELECT, which gives the keys of the rows where the walk stopped, is put
            // into `expression`.
            if (limitReached) {
                if (expression)
                    *expression = select;
            } else {
                const Statements below =
                    deleteStatementsForObjectPathSelectStatementsRecursionsExpression(
                        object, extended, selectStatements, recursions, expression);
                out.insert(out.end(), below.begin(), below.end());
            }
            // These follow the deeper statements. On a path from A over B to C, the C rows are
            // found through B, so deleting the B rows first would leave C rows that no condition
            // reaches.
            out.insert(out.end(), deletes.begin(), deletes.end());
            // Collected under the destination entity's name: paths that end at the same entity
            // share one array, which is made on first use.
            if (selectStatements) {
                const QString name = r->destinationEntity()->name();
                auto list = core::cast<core::MutableArray>(selectStatements->objectForKey(name));
                if (!list) {
                    list = core::make<core::MutableArray>();
                    selectStatements->setObjectForKey(list, name);
                }
                list->addObject(select);
            }
            break;
        }
        // Raises on the model and the key value alone; no query is made to see whether destination
        // rows exist. The exception abandons all statements gathered so far.
        case FBDeleteRuleDeny:
            core::Exception::raise(sqlerrors::DeleteFailureException,
                                   QStringLiteral("Deletion denied (") + entity->name() +
                                       QStringLiteral("::") + r->name() + u')');
        // These rules add no SQL, and the path is not extended past them, so a Cascade rule
        // further along it is not reached this way.
        case FBDeleteRuleNullify:
        case FBDeleteRuleNoAction:
            break;
        }
    }
    if (path.empty()) {
        // The object's own rows come last, one per level, most derived first.
        const Statements own = FBSQLExpression::deleteStatementsWithQualifierEntity(
            qualifierForObject(*object.entity()->rootEntity(), object), object.entity());
        out.insert(out.end(), own.begin(), own.end());
    }
    return out;
}

Statements FBSQLExpression::deleteStatementsForPathKey(const Path &path, int key)
{
    FBEntity *anchor = anchorOf(path);
    // Starts at the root of the inheritance tree, not at the anchor, so that the tables above the
    // anchor are covered as well as those below it.
    Statements out = detail::CascadeGenerator::deleteStatementsForPathAnchorEntityKey(
        path, core::Ref<FBEntity>(anchor), core::Ref<FBEntity>(anchor->rootEntity()), key);
    // The anchor's own rows go last: the other levels' conditions read its table.
    auto own = core::make<FBSQLExpression>(core::Ref<FBEntity>(anchor));
    detail::CascadeGenerator(*own).prepareDeleteExpressionForPathKey(path, key);
    out.push_back(own);
    return out;
}

Statements detail::CascadeGenerator::deleteStatementsForPathAnchorEntityKey(
    const Path &path, const core::Ref<FBEntity> &anchor, const core::Ref<FBEntity> &entity, int key)
{
    CORE_ASSERT(entity);
    Statements out;
    // The anchor is left out of the result, but its sub-entities are still visited. For a tree
    // Root, Mid, Leaf with Mid as anchor this gives Leaf, then Root, and
    // deleteStatementsForPathKey adds Mid at the end.
    for (const auto &sub : entity->subEntities()) {
        Statements below = deleteStatementsForPathAnchorEntityKey(path, anchor, sub, key);
        out.insert(out.end(), below.begin(), below.end());
    }
    if (entity != anchor) {
        auto level = core::make<FBSQLExpression>(entity);
        CascadeGenerator(*level).prepareDeleteExpressionForPathKey(path, key);
        out.push_back(level);
    }
    return out;
}

core::Ref<FBSQLExpression> FBSQLExpression::selectStatementForPathKey(const Path &path, int key)
{
    auto select = core::make<FBSQLExpression>(core::Ref<FBEntity>(anchorOf(path)));
    detail::CascadeGenerator(*select).prepareSelectExpressionForPathKey(path, key);
    return select;
}

void detail::CascadeGenerator::prepareDeleteExpressionForPathKey(const Path &path, int key)
{
    CORE_ASSERT(_e._entity);
    const FBEntity *anchor = anchorOf(path);
    QString condition = closedCondition(path, key);
    // With a key column id, the condition becomes: id in (SELECT "id" FROM the anchor's table
    // WHERE the path's condition). The anchor's column name is applied to this level's table, so
    // the levels of one tree must name their key column alike.
    if (_e._entity.get() != anchor) {
        // Another level of the anchor's tree: its rows are those with the anchor's keys.
        condition = keyColumnOf(*anchor) + QStringLiteral(" in (") +
                    assembleSelectStatementForEntityTableListWhereClause(
                        anchor, tableNameOfEntity(*anchor), condition) +
                    u')';
    }
    _e._whereClauseString = condition;
    _e._statement = QStringLiteral("DELETE FROM ") + tableNameOfEntity(*_e._entity) +
                    QStringLiteral(" WHERE ") + condition;
}

void detail::CascadeGenerator::prepareSelectExpressionForPathKey(const Path &path, int key)
{
    CORE_ASSERT(_e._entity);
    const FBEntity *anchor = anchorOf(path);
    // This is the same condition as in the anchor's own DELETE, so the SELECT yields the keys of
    // the rows that DELETE removes, provided it is run first.
    _e._whereClauseString = closedCondition(path, key);
    _e._statement = assembleSelectStatementForEntityTableListWhereClause(
        anchor, tableNameOfEntity(*anchor), _e._whereClauseString);
}

QString detail::CascadeGenerator::assembleSelectStatementForEntityTableListWhereClause(
    const FBEntity *entity, const QString &tableList, const QString &whereClause)
{
    CORE_ASSERT(entity);
    return QStringLiteral("SELECT \"") + keyColumnOf(*entity) + QStringLiteral("\" FROM ") +
           tableList + QStringLiteral(" WHERE ") + whereClause;
}

} // namespace keelstone
