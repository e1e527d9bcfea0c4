#include "FBSQLExpression.h"

#include "FBSQLFormatting.h"

#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBRelationship.h>

#include <platform/core/Exception.h>

namespace keelstone {

namespace {

using Statements = std::vector<core::Ref<FBSQLExpression>>;
using Path = std::vector<core::Ref<FBRelationship>>;

FBEntity *anchorOf(const Path &path)
{
    CORE_ASSERT(!path.empty() && path.back() && path.back()->destinationEntity());
    return path.back()->destinationEntity().get();
}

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
    return condition + QString(brackets, u')');
}

} // namespace

Statements FBSQLExpression::deleteStatementsForPathKey(const Path &path, int key)
{
    FBEntity *anchor = anchorOf(path);
    Statements out = deleteStatementsForPathAnchorEntityKey(
        path, core::Ref<FBEntity>(anchor), core::Ref<FBEntity>(anchor->rootEntity()), key);
    // The anchor's own rows go last: the other levels' conditions read its table.
    auto own = core::make<FBSQLExpression>(core::Ref<FBEntity>(anchor));
    own->prepareDeleteExpressionForPathKey(path, key);
    out.push_back(own);
    return out;
}

Statements FBSQLExpression::deleteStatementsForPathAnchorEntityKey(
    const Path &path, const core::Ref<FBEntity> &anchor, const core::Ref<FBEntity> &entity, int key)
{
    CORE_ASSERT(entity);
    Statements out;
    for (const auto &sub : entity->subEntities()) {
        Statements below = deleteStatementsForPathAnchorEntityKey(path, anchor, sub, key);
        out.insert(out.end(), below.begin(), below.end());
    }
    if (entity != anchor) {
        auto level = core::make<FBSQLExpression>(entity);
        level->prepareDeleteExpressionForPathKey(path, key);
        out.push_back(level);
    }
    return out;
}

core::Ref<FBSQLExpression> FBSQLExpression::selectStatementForPathKey(const Path &path, int key)
{
    auto select = core::make<FBSQLExpression>(core::Ref<FBEntity>(anchorOf(path)));
    select->prepareSelectExpressionForPathKey(path, key);
    return select;
}

void FBSQLExpression::prepareDeleteExpressionForPathKey(const Path &path, int key)
{
    CORE_ASSERT(_entity);
    const FBEntity *anchor = anchorOf(path);
    QString condition = closedCondition(path, key);
    if (_entity.get() != anchor) {
        // Another level of the anchor's tree: its rows are those with the anchor's keys.
        condition = keyColumnOf(*anchor) + QStringLiteral(" in (") +
                    assembleSelectStatementForEntityTableListWhereClause(
                        anchor, tableNameOfEntity(*anchor), condition) +
                    u')';
    }
    _whereClauseString = condition;
    _statement = QStringLiteral("DELETE FROM ") + tableNameOfEntity(*_entity) +
                 QStringLiteral(" WHERE ") + condition;
}

void FBSQLExpression::prepareSelectExpressionForPathKey(const Path &path, int key)
{
    CORE_ASSERT(_entity);
    const FBEntity *anchor = anchorOf(path);
    _whereClauseString = closedCondition(path, key);
    _statement = assembleSelectStatementForEntityTableListWhereClause(
        anchor, tableNameOfEntity(*anchor), _whereClauseString);
}

QString FBSQLExpression::assembleSelectStatementForEntityTableListWhereClause(
    const FBEntity *entity, const QString &tableList, const QString &whereClause)
{
    CORE_ASSERT(entity);
    return QStringLiteral("SELECT \"") + keyColumnOf(*entity) + QStringLiteral("\" FROM ") +
           tableList + QStringLiteral(" WHERE ") + whereClause;
}

} // namespace keelstone
