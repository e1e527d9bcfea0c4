/*
 * Writes qualifiers as SQL conditions for one expression. sqlStringForQualifier hands the
 * expression to the qualifier; the methods for keys get the column from columnOperand or a join
 * branch and format the values by attribute, and compound joins finished conditions with AND or
 * OR. Keys are resolved from _entity, and key paths register table aliases that the whole
 * expression shares, so producing a condition also changes the expression. An empty text means "no
 * condition", and compound leaves it out.
 */
#include "FBSQLExpression.h"

#include "FBSQLFormatting.h"
#include "SQLAliases_p.h"
#include "SQLErrors_p.h"

#include <persistence/model/FrontBaseTypes.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBJoin.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/qualifiers/FBInQualifier.h>
#include <persistence/qualifiers/FBIntermediateQualifier.h>
#include <persistence/qualifiers/FBKeyArrayQualifier.h>
#include <persistence/qualifiers/FBKeyComparisonQualifier.h>
#include <persistence/qualifiers/FBKeyIsNotNullQualifier.h>
#include <persistence/qualifiers/FBKeyIsNullQualifier.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>
#include <persistence/qualifiers/FBNotInQualifier.h>
#include <persistence/objects/FBObject.h>
#include <persistence/qualifiers/FBQualifier.h>
#include <persistence/qualifiers/FBSQLQualifier.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/values/String.h>

#include <QStringBuilder>

namespace keelstone {

namespace {

// Conditions that hold for no row and for every row, for lists without members.
const QString NeverTrue = QStringLiteral("1 = 0");
const QString AlwaysTrue = QStringLiteral("1 = 1");

bool isLikeSelector(core::Selector selector)
{
    static const core::Selector like("isLike:");
    return selector == like;
}

// A missing attribute gives a null text instead of raising, so callers that need the column test
// the attribute themselves.
QString columnOf(const core::Ref<FBAttribute> &attribute)
{
    return attribute ? attribute->columnName() : QString();
}

[[noreturn]] void raiseMultiJoin()
{
    core::Exception::raise(
        core::InternalInconsistencyException,
        QStringLiteral("Flattened relationships must not contain multi join relationships"));
}

} // namespace

QString FBSQLExpression::sqlStringForQualifier(const core::Ref<FBQualifier> &qualifier)
{
    // No qualifier gives a null text, which callers read as "no condition".
    return qualifier ? qualifier->sqlStringForSQLExpression(*this) : QString();
}

QString FBSQLExpression::sqlStringForSelectorValue(core::Selector selector, const core::Id &)
{
    static const std::pair<core::Selector, QString> table[] = {
        {core::Selector("isEqualTo:"), QStringLiteral("=")},
        {core::Selector("isNotEqualTo:"), QStringLiteral("<>")},
        {core::Selector("isLessThan:"), QStringLiteral("<")},
        {core::Selector("isGreaterThan:"), QStringLiteral(">")},
        {core::Selector("isLessThanOrEqualTo:"), QStringLiteral("<=")},
        {core::Selector("isGreaterThanOrEqualTo:"), QStringLiteral(">=")},
        {core::Selector("doesContain:"), QStringLiteral("contains")},
        {core::Selector("isLike:"), QStringLiteral("like")},
    };
    for (const auto &[s, sql] : table)
        if (s == selector)
            return sql;
    // A null text marks an unsupported selector; the callers test for it with isNull and raise.
    // The value argument plays no part in the choice, which is why the key comparison can pass a
    // null one.
    return {};
}

// The column of a key, inside the attribute's read format. The column comes first, so
// that a key path registers its aliases before any literal is made. A key path finds its
// attribute (and read format) only where paths are allowed.
QString FBSQLExpression::columnOperand(const QString &key, bool allowPaths,
                                       core::Ref<FBAttribute> *attribute)
{
    core::Ref<FBAttribute> reached;
    const QString column = columnReference(key, &reached);
    // The column text stays valid for a dotted key, but its attribute is dropped, so the column is
    // written without a read format.
    if (!allowPaths && key.contains(u'.'))
        reached = nullptr;
    if (attribute)
        *attribute = reached;
    return formatSQLStringFormat(column, reached ? reached->readFormat() : QString());
}

// The literal of a condition value for the key's attribute. A text is prepared here, the
// one place for condition values, where it becomes a character literal.
QString FBSQLExpression::literalForAttribute(const core::Id &value,
                                             const core::Ref<FBAttribute> &attribute)
{
    CORE_ASSERT(attribute);
    if (auto text = core::cast<core::String>(value)) {
        // Large object columns are included because formatValueForAttribute takes only handles for
        // them; a condition compares with ordinary text, so that is written as a character
        // literal. Texts for other types, such as "12" for an integer column, go on to the form
        // checks there.
        const FBColumnType type = FrontBaseTypes::columnTypeFor(attribute->externalType());
        if (type == FBColumnType::Character || type == FBColumnType::CharacterVarying ||
            type == FBColumnType::Clob || type == FBColumnType::Blob)
            return formatStringValue(FBSQLFormatting::preparedSQLString(text->string()));
    }
    return formatValueForAttribute(value, attribute.get());
}

QString FBSQLExpression::sqlStringForKeyValueQualifier(const FBKeyValueQualifier &qualifier)
{
    core::Ref<FBAttribute> attribute;
    QString column = columnOperand(qualifier.key(), true, &attribute);
    // The operator is looked up even when the value is null, so an unsupported selector raises in
    // either case.
    const QString op = sqlStringForSelectorValue(qualifier.selector(), qualifier.value());
    if (op.isNull())
        core::Exception::raise(core::InvalidArgumentException,
                               QStringLiteral("Unsupported operator ") +
                                   qualifier.selector().string());
    QString text;
    if (!qualifier.value()) {
        text = column + QStringLiteral(" IS NULL");
    } else {
        QString literal = literalForAttribute(qualifier.value(), attribute);
        // The wildcards are translated in the finished literal: * becomes % and ? becomes _. When
        // case is to be ignored, both sides are put in upper case, so the pattern Ab* gives
        // UPPER(column) like 'AB%'. Changing only one side would lose matches.
        if (isLikeSelector(qualifier.selector())) {
            literal.replace(u'*', u'%').replace(u'?', u'_');
            if (!qualifier.isCasesensitive()) {
                column = QStringLiteral("UPPER(") % column % u')';
                literal = literal.toUpper();
            }
        }
        text = column % u' ' % op % u' ' % literal;
    }
    // The brackets make NOT apply to the whole comparison, whichever form was built above.
    if (qualifier.invert())
        return QStringLiteral("NOT (") % text % u')';
    return text;
}

QString
FBSQLExpression::sqlStringForKeyComparisonQualifier(const FBKeyComparisonQualifier &qualifier)
{
    // Neither side is a literal: both operands are columns, so no value is formatted here. The
    // left one is resolved first, which fixes the order in which the two keys can register
    // aliases.
    const QString left = columnOperand(qualifier.leftKey(), false);
    const QString op = sqlStringForSelectorValue(qualifier.selector(), nullptr);
    if (op.isNull())
        core::Exception::raise(core::InvalidArgumentException,
                               QStringLiteral("Unsupported operator ") +
                                   qualifier.selector().string());
    const QString right = columnOperand(qualifier.rightKey(), false);
    return left + u' ' + op + u' ' + right;
}

QString FBSQLExpression::sqlStringForKeyIsNullQualifier(const FBKeyIsNullQualifier &qualifier)
{
    return columnOperand(qualifier.key(), false) + QStringLiteral(" IS NULL");
}

QString FBSQLExpression::sqlStringForKeyIsNotNullQualifier(const FBKeyIsNotNullQualifier &qualifier)
{
    return columnOperand(qualifier.key(), false) + QStringLiteral(" IS NOT NULL");
}

QString FBSQLExpression::sqlStringForInQualifier(const FBInQualifier &qualifier)
{
    core::Ref<FBAttribute> attribute;
    const QString column = columnOperand(qualifier.key(), true, &attribute);
    // SQL has no empty IN list, so a condition that holds for no row takes its place. The column
    // has been made by then, so a key path registers its aliases even when its column is not used.
    if (!qualifier.array() || qualifier.array()->isEmpty())
        return NeverTrue;
    QString list;
    for (const core::Id &value : *qualifier.array())
        appendItemToListString(literalForAttribute(value, attribute), list);
    return column + QStringLiteral(" IN (") + list + u')';
}

QString FBSQLExpression::sqlStringForNotInQualifier(const FBNotInQualifier &qualifier)
{
    core::Ref<FBAttribute> attribute;
    const QString column = columnOperand(qualifier.key(), true, &attribute);
    // The counterpart of the empty IN list: nothing is excluded, so the condition holds for every
    // row.
    if (!qualifier.array() || qualifier.array()->isEmpty())
        return AlwaysTrue;
    QString list;
    for (const core::Id &value : *qualifier.array())
        appendItemToListString(literalForAttribute(value, attribute), list);
    // By SQL's rules for NULL, a row whose column is NULL meets neither this condition nor the
    // plain IN. With an empty list it is kept, because 1 = 1 does not look at the column.
    return QStringLiteral("NOT (") + column + QStringLiteral(" IN (") + list + QStringLiteral("))");
}

QString FBSQLExpression::sqlStringForKeyArrayQualifier(const FBKeyArrayQualifier &qualifier)
{
    const QString &key = qualifier.key();
    // The relationship must be flattened with a definition of exactly two steps, the first into a
    // join table and the second out of it. The object matches if the join table links it to any of
    // the listed elements, or to all of them if the qualifier says so.
    core::Ref<FBRelationship> r = _entity->findRelationshipNamed(key, true);
    if (!r)
        sqlerrors::raiseInvalidPath(key);
    // The key's columns belong to the object its to-one steps reach.
    const auto [branch, object] = branchOfToOneSteps(key);
    core::Ref<FBRelationship> toJoinTable;
    core::Ref<FBRelationship> fromJoinTable;
    if (r->isFlattened() && r->definitionArray().size() == 2 && r->entity()) {
        toJoinTable = r->entity()->findRelationshipNamed(r->definitionArray().first());
        if (toJoinTable && toJoinTable->destinationEntity())
            fromJoinTable = toJoinTable->destinationEntity()->findRelationshipNamed(
                r->definitionArray().last());
    }
    // fromJoinTable is only set once toJoinTable has been found, so testing it first makes the use
    // of toJoinTable in the same condition valid.
    if (!fromJoinTable || !fromJoinTable->entity() || !toJoinTable->sourceAttribute() ||
        !fromJoinTable->destinationAttribute())
        core::Exception::raise(core::InternalInconsistencyException,
                               key + QStringLiteral(" is no relationship through a join table"));
    // Comes after the checks on the relationship, so a wrong key raises even for an empty list.
    // "All of none" holds for every row, "any of none" for no row.
    if (!qualifier.array() || qualifier.array()->isEmpty())
        return qualifier.all() ? AlwaysTrue : NeverTrue;

    // Every column of both joins takes part: a key of two columns is compared as a pair.
    QStringList left, selected;
    for (const auto &join : toJoinTable->joins()) {
        if (!join->sourceAttribute() || !join->destinationAttribute())
            sqlerrors::raiseInvalidPath(key);
        // The two lists grow in step: the object's column on the left and the join table's column
        // for it in the SELECT must stay at the same position, or a key of several columns would
        // be compared crosswise.
        left << columnInBranch(branch, object, *join->sourceAttribute());
        selected << FBSQLFormatting::quotedName(columnOf(join->destinationAttribute()));
    }
    const bool pair = left.size() > 1;
    // The common start of each subquery, left open after WHERE. With one column it reads: id IN
    // (SELECT "a" FROM "j" WHERE; with more, the columns on the left are put in brackets as a row
    // value.
    const QString select = (pair ? u'(' + left.join(u',') + u')' : left.first()) +
                           QStringLiteral(" IN (SELECT ") + selected.join(u',') +
                           QStringLiteral(" FROM ") +
                           FBSQLFormatting::quotedName(fromJoinTable->entity()->externalName()) +
                           QStringLiteral(" WHERE ");
    const auto &keyJoins = fromJoinTable->joins();
    QStringList items;
    // Each element gets a subquery of its own. One join row holds one element's key, so asking for
    // 3 AND 5 inside a single subquery would match nothing; id IN (... = 3) AND id IN (... = 5)
    // finds objects linked to both.
    for (const core::Id &element : *qualifier.array()) {
        QStringList conditions;
        for (const auto &join : keyJoins) {
            const core::Ref<FBAttribute> &keyAttribute = join->destinationAttribute();
            if (!join->sourceAttribute() || !keyAttribute)
                sqlerrors::raiseInvalidPath(key);
            // A stored object's primary key; another object (a row) answers by the key's name.
            const auto stored = core::cast<FBObject>(element);
            // With a key of one column a stored object answers with its primary key. With several
            // columns each join needs its own part, so the value is then read by the attribute's
            // name.
            const core::Id value = stored && keyJoins.size() == 1
                                       ? stored->primaryKey()
                                       : element->valueForKey(keyAttribute->name());
            conditions << FBSQLFormatting::quotedName(columnOf(join->sourceAttribute())) +
                              QStringLiteral(" = ") +
                              formatValueForAttribute(value, keyAttribute.get());
        }
        // The parts of one element's key are tied by AND within the same subquery, so they must be
        // met by the same join row; the bracket closes that subquery.
        items << select + conditions.join(QStringLiteral(" AND ")) + u')';
    }
    return u'(' + items.join(qualifier.all() ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) +
           u')';
}

// Follows the leading to-one relationships of a key path and stops at the first component that is
// to-many, unknown or no relationship. For a.b.items with a and b to-one, it returns the alias
// branch of a.b and the entity b leads to. Asking for the branch registers the path, which is the
// effect registerKeyPath is after.
std::pair<size_t, const FBEntity *> FBSQLExpression::branchOfToOneSteps(const QString &key)
{
    std::vector<core::Ref<FBRelationship>> steps;
    const FBEntity *e = _entity.get();
    for (const QString &component : key.split(u'.')) {
        core::Ref<FBRelationship> r = e ? e->findRelationshipNamed(component) : nullptr;
        if (!r || r->isToMany() || !r->destinationEntity())
            break;
        // The entity has to be read before the push, because std::move leaves r empty. The steps
        // vector keeps the relationships alive meanwhile.
        e = r->destinationEntity().get();
        steps.push_back(std::move(r));
    }
    // Without any to-one step the key belongs to the expression's own entity, which is branch 0.
    if (steps.empty())
        return {0, _entity.get()};
    return {aliases().branchOfPath(steps, steps.size()), e};
}

void FBSQLExpression::registerKeyPath(const QString &key)
{
    (void)branchOfToOneSteps(key);
}

QString FBSQLExpression::sqlStringForSQLQualifier(const FBSQLQualifier &qualifier)
{
    // The text goes in verbatim: no column in it is resolved and no alias is registered, so it has
    // to fit the aliases of the statement around it.
    return qualifier.sql();
}

QString FBSQLExpression::sqlStringForIntermediateQualifier(const FBIntermediateQualifier &qualifier)
{
    const core::Ref<FBRelationship> &flattened = qualifier.relationship();
    CORE_ASSERT(flattened);
    std::vector<core::Ref<FBRelationship>> steps;
    const FBEntity *e = flattened->entity();
    for (const QString &name : flattened->definitionArray()) {
        core::Ref<FBRelationship> r = e ? e->findRelationshipNamed(name) : nullptr;
        if (!r)
            sqlerrors::raiseInvalidPath(flattened->definition());
        // Each step is written below as a comparison of one column with one column, so a
        // relationship with several joins cannot be expressed and raises.
        if (r->joins().size() != 1)
            raiseMultiJoin();
        e = r->destinationEntity().get();
        steps.push_back(std::move(r));
    }
    if (steps.empty())
        sqlerrors::raiseInvalidPath(flattened->name());

    // Built from the last step back to the first; the subqueries' aliases are their own.
    const int n = int(steps.size());
    // For two steps from A over J to B and the value 7 this gives: B's id IN (SELECT t0.id from B
    // as t0, J as t1 WHERE t0.id = t1.b AND t1.a = 7). Each further step puts another subquery
    // inside the last one.
    QString text;
    for (int i = n - 1; i >= 0; --i) {
        // The steps run backwards while the alias number k counts up from 0, so the alias called
        // `next` in one round is `t` in the following round. That link ties each subquery to the
        // one around it.
        const int k = n - 1 - i;
        const FBRelationship &r = *steps[size_t(i)];
        const FBJoin &join = *r.joins().front();
        const QString t = QStringLiteral("t") + QString::number(k);
        const QString destinationColumn = columnOf(join.destinationAttribute());
        if (i == n - 1) {
            // The destinations are the fetched objects: their column is in the first branch.
            if (!join.destinationAttribute())
                sqlerrors::raiseInvalidPath(flattened->definition());
            text += columnInBranch(0, _entity.get(), *join.destinationAttribute()) +
                    QStringLiteral(" IN");
        } else if (i > 0) {
            text += QStringLiteral(" AND ") + t + u'.' + destinationColumn + QStringLiteral(" IN");
        } else {
            const core::Ref<FBAttribute> &source = join.sourceAttribute();
            // At the first step the chain reaches the object whose values are known. Its value for
            // the join's source attribute is compared directly, so its table is not read and no
            // subquery is opened.
            const core::Id value =
                qualifier.valueDic()->objectForKey(source ? source->name() : QString());
            text += QStringLiteral(" AND ") + t + u'.' + destinationColumn + QStringLiteral(" = ") +
                    formatValueForAttribute(value, source.get());
            continue;
        }
        if (i > 0) {
            const QString next = QStringLiteral("t") + QString::number(k + 1);
            text += QStringLiteral(" (SELECT ") + t + u'.' + destinationColumn +
                    QStringLiteral(" from ") + tableNameOfEntity(*r.destinationEntity()) +
                    QStringLiteral(" as ") + t + QStringLiteral(", ") +
                    tableNameOfEntity(*r.entity()) + QStringLiteral(" as ") + next +
                    QStringLiteral(" WHERE ") + t + u'.' + destinationColumn +
                    QStringLiteral(" = ") + next + u'.' + columnOf(join.sourceAttribute());
        }
    }
    // Every step but the first opened one bracket, which makes n - 1 to close here.
    text += QString(n - 1, u')');
    return text;
}

QString FBSQLExpression::compound(const std::vector<core::Ref<FBQualifier>> &qualifiers,
                                  const QString &connective)
{
    QStringList texts;
    for (const auto &q : qualifiers) {
        // Empty texts are dropped before joining, so a part without a condition leaves no stray
        // connective behind. The texts a = 1, nothing and b = 2 give (a = 1 AND b = 2).
        const QString text = sqlStringForQualifier(q);
        if (!text.isEmpty())
            texts << text;
    }
    if (texts.isEmpty())
        return {};
    // A single condition needs no brackets. Several get them, so that an OR group keeps its
    // meaning inside an AND group and under NOT.
    if (texts.size() == 1)
        return texts.first();
    return u'(' + texts.join(connective) + u')';
}

QString FBSQLExpression::sqlStringForConjoinedQualifiers(
    const std::vector<core::Ref<FBQualifier>> &qualifiers)
{
    return compound(qualifiers, QStringLiteral(" AND "));
}

QString FBSQLExpression::sqlStringForDisjoinedQualifiers(
    const std::vector<core::Ref<FBQualifier>> &qualifiers)
{
    // An OR without any conditions yields no text, just like an AND; it does not become 1 = 0 as
    // an empty IN list does.
    return compound(qualifiers, QStringLiteral(" OR "));
}

} // namespace keelstone
