// The SELECT statements: column list and row layout, ordering, condition, joins.
#include "FBSQLExpression.h"

#include "FBSQLFormatting.h"
#include "SQLAliases_p.h"
#include "SQLErrors_p.h"

#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/fetching/FBSortOrdering.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBJoin.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/qualifiers/FBQualifier.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/values/String.h>

#include <QStringBuilder>

#include <algorithm>

namespace keelstone {

namespace detail {

// The SELECT of one expression: its column list and row layout (the fetched entity's
// attributes, then every mandatory to-one destination joined into the row), its
// ordering, its condition, the joins of its tables and the finished text. Column
// references carry aliases while it works.
class SelectGenerator
{
public:
    // The generator keeps only a reference and stores nothing of its own: lists, clauses and row
    // layout gather in the expression. A generator therefore serves one preparation on a fresh
    // expression; a second run would append to the first one's text.
    explicit SelectGenerator(FBSQLExpression &expression) : _e(expression) {}

    // A nil query selects every row, unsorted.
    void prepareSelectExpressionWithFetchSpecification(
        const core::Ref<FBFetchSpecification> &fetchSpecification);
    // Selects exactly the given attributes, in the given order, as a single layout entry; no
    // to-one destinations are joined into the row. The condition and ordering may still bring in
    // further tables.
    void prepareSelectExpressionWithAttributesLockFetchSpecification(
        const std::vector<core::Ref<FBAttribute>> &attributes, bool lock,
        const core::Ref<FBFetchSpecification> &fetchSpecification);

private:
    // The position in the row where the next layout entry begins. Entries lie end to end, so it
    // must be asked before the new entry is appended.
    [[nodiscard]] qsizetype startIndexForNextAttributes() const;
    void addLayoutEntry(const core::Ref<FBEntity> &entity,
                        std::vector<core::Ref<FBAttribute>> attributes, int ownerIndex,
                        const QString &detailKey);
    // Starts the recursive walk with an empty chain of owners. An ownerIndex below zero stands for
    // the fetched entity itself, which has no owner.
    void addSelectListAttributesForEntityKeyPathOwnerIndexDetailKey(
        const core::Ref<FBEntity> &entity, const QString &keyPath, int ownerIndex,
        const QString &detailKey);
    // The recursive step. The owners are the entities on the way from the fetched one down to this
    // one; each call leaves the vector as it found it.
    void addSelectListAttributes(const core::Ref<FBEntity> &entity, const QString &keyPath,
                                 int ownerIndex, const QString &detailKey,
                                 std::vector<const FBEntity *> &owners);
    void addSelectListAttribute(const core::Ref<FBAttribute> &attribute);
    void addSortOrderings(const core::Ref<core::Array> &sortOrderings);
    // Must come last: it reads the column list, the ordering and every alias branch that the
    // earlier steps registered.
    void finishSelect(const core::Ref<FBQualifier> &qualifier,
                      const std::vector<core::Ref<FBAttribute>> &attributes, bool lock);
    // "SELECT columns FROM tables[ WHERE joins AND condition][ ordering];". The other
    // arguments do not enter the text: no locking clause is ever written.
    [[nodiscard]] static QString
    assembleSelectStatementWithAttributesLockQualifierFetchOrderSelectStringColumnListTableListWhereClauseJoinClauseOrderByClauseLockClause(
        const std::vector<core::Ref<FBAttribute>> &attributes, bool lock,
        const core::Ref<FBQualifier> &qualifier, const core::Ref<core::Array> &fetchOrder,
        const QString &selectString, const QString &columnList, const QString &tableList,
        const QString &whereClause, const QString &joinClause, const QString &orderByClause,
        const QString &lockClause);
    // The join conditions of every branch: each relationship path's joins, then each
    // inheritance level's key equality.
    void joinExpression();
    // Appends one equality to the expression's join text and puts AND before it when the text
    // already holds one.
    void addJoinClauseWithLeftNameRightNameJoinSemantic(const QString &leftName,
                                                        const QString &rightName,
                                                        FBJoinSemantic semantic);
    // Every semantic is written as an equality among the conditions.
    [[nodiscard]] static QString assembleJoinClauseWithLeftNameRightNameJoinSemantic(
        const QString &leftName, const QString &rightName, FBJoinSemantic semantic);

    FBSQLExpression &_e;
};

} // namespace detail

namespace {

// A missing attribute and an attribute without a column name both end as an empty string, so
// callers need a single isEmpty test for either.
QString columnOf(const core::Ref<FBAttribute> &attribute)
{
    return attribute ? attribute->columnName() : QString();
}

// Where the root's key attributes stand among an object's attributes, found by name in
// the root's key order: the columns need not begin with the keys in that order.
std::vector<qsizetype> keyColumnsOf(const FBEntity &entity,
                                    const std::vector<core::Ref<FBAttribute>> &attributes)
{
    // Positions count from the first of the given attributes, not from the start of the row. With
    // root key "id" and attributes "name", "id", "age" the result is {1}.
    std::vector<qsizetype> keys;
    const core::Ref<core::Array> rootKeys = entity.rootEntity()->primaryKeyAttributes();
    for (const core::Id &k : rootKeys->items()) {
        const auto key = core::cast<FBAttribute>(k);
        // All or nothing: if one root key can't be found, the result is empty rather than a
        // partial key that could pass for a whole one.
        if (!key)
            return {};
        const QString &name = key->name();
        // Names are compared, not objects, so an attribute that a lower level declares under the
        // root key's name also matches.
        const auto it =
            std::find_if(attributes.begin(), attributes.end(),
                         [&](const core::Ref<FBAttribute> &a) { return a && a->name() == name; });
        if (it == attributes.end())
            return {};
        keys.push_back(it - attributes.begin());
    }
    return keys;
}

// Raises the aliases' use count for the preparation of one SELECT and lowers it again,
// also when the preparation raises.
class AliasScope
{
public:
    // A count rather than a flag lets scopes nest: the rendering code tests for a value above
    // zero, and an inner scope's end doesn't switch aliases off for the outer one.
    explicit AliasScope(std::int32_t &count) : _count(count) { ++_count; }
    ~AliasScope() { --_count; }
    // A copy would lower the count a second time when it is destroyed, so copying is ruled out.
    AliasScope(const AliasScope &) = delete;
    AliasScope &operator=(const AliasScope &) = delete;

private:
    std::int32_t &_count;
};

} // namespace

// Each call builds a new expression, and the temporary generator is gone before the expression is
// returned. An exception during preparation leaves the caller with no half-built statement.
core::Ref<FBSQLExpression> FBSQLExpression::selectStatementForFetchSpecificationEntity(
    const core::Ref<FBFetchSpecification> &fetchSpecification, const core::Ref<FBEntity> &entity)
{
    auto expression = core::make<FBSQLExpression>(entity);
    detail::SelectGenerator(*expression)
        .prepareSelectExpressionWithFetchSpecification(fetchSpecification);
    return expression;
}

core::Ref<FBSQLExpression>
FBSQLExpression::selectStatementForAttributesLockFetchSpecificationEntity(
    const std::vector<core::Ref<FBAttribute>> &attributes, bool lock,
    const core::Ref<FBFetchSpecification> &fetchSpecification, const core::Ref<FBEntity> &entity)
{
    auto expression = core::make<FBSQLExpression>(entity);
    detail::SelectGenerator(*expression)
        .prepareSelectExpressionWithAttributesLockFetchSpecification(attributes, lock,
                                                                     fetchSpecification);
    return expression;
}

namespace detail {

// Column list and row layout

qsizetype SelectGenerator::startIndexForNextAttributes() const
{
    // The first entry starts at column 0; each later one starts where the entry before it ends.
    return _e._rowLayout.empty() ? 0 : _e._rowLayout.back().end();
}

void SelectGenerator::addLayoutEntry(const core::Ref<FBEntity> &entity,
                                     std::vector<core::Ref<FBAttribute>> attributes, int ownerIndex,
                                     const QString &detailKey)
{
    FBRowLayoutEntry entry;
    entry.entity = entity;
    // Read while the new entry is still outside the layout, so that the last entry is the
    // preceding object's.
    entry.location = startIndexForNextAttributes();
    // The key positions have to be worked out before the next line moves the attributes away;
    // afterwards the vector can't be relied on to hold them.
    entry.keyColumns = keyColumnsOf(*entity, attributes);
    entry.attributes = std::move(attributes);
    // For the fetched entity the owner fields keep the defaults of FBRowLayoutEntry.
    if (ownerIndex >= 0) {
        entry.ownerIndex = ownerIndex;
        entry.detailKey = detailKey;
    }
    _e._rowLayout.push_back(std::move(entry));
}

void SelectGenerator::addSelectListAttributesForEntityKeyPathOwnerIndexDetailKey(
    const core::Ref<FBEntity> &entity, const QString &keyPath, int ownerIndex,
    const QString &detailKey)
{
    std::vector<const FBEntity *> owners;
    addSelectListAttributes(entity, keyPath, ownerIndex, detailKey, owners);
}

void SelectGenerator::addSelectListAttributes(const core::Ref<FBEntity> &entity,
                                              const QString &keyPath, int ownerIndex,
                                              const QString &detailKey,
                                              std::vector<const FBEntity *> &owners)
{
    CORE_ASSERT(entity);
    SQLAliases &aliases = _e.aliases();
    const std::vector<core::Ref<FBAttribute>> attributes = entity->allAttributes();
    const QString prefix = keyPath.isEmpty() ? QString() : keyPath + u'.';
    const auto relationships =
        entity->allMandatoryToOneClassRelationshipsToEntitiesWithoutSubEntities();
    // Taken before the entry is appended, so it is the index this object's entry is about to get.
    // The destinations below receive it as their ownerIndex.
    const int index = int(_e._rowLayout.size());
    // The entry and the column list must agree: the loops below append one item per attribute in
    // this same order. If the fetched entity has 3 attributes and a joined destination 2, the
    // destination's columns are numbers 3 and 4 of the row, and its ownerIndex is 0.
    addLayoutEntry(entity, attributes, ownerIndex, detailKey);

    if (prefix.isEmpty()) {
        for (const auto &a : attributes) {
            // An attribute of the entity's own level is what its name finds; a parent's may
            // be hidden by a level below, so its name is looked up.
            if (a->entity() == _e._entity.get() && !a->isFlattened() && _e._useAliases > 0) {
                // The direct route skips the name lookup, so it has to check the column name
                // itself; otherwise an item with an empty quoted name would enter the list.
                if (a->columnName().isEmpty())
                    sqlerrors::raiseInvalidPath(a->name());
                // Index 0 is the branch of the fetched object, and the alias is that of the level
                // declaring the attribute.
                FBSQLExpression::appendItemToListString(
                    aliases.aliasForEntityAtIndex(a->entity(), 0) % QStringLiteral(".\"") %
                        a->columnName() % u'"',
                    _e._listString);
            } else {
                // Takes inherited and flattened attributes, and everything else when aliases are
                // off.
                FBSQLExpression::appendItemToListString(_e.sqlStringForAttributeNamed(a->name()),
                                                        _e._listString);
            }
        }
    } else if (!attributes.empty()) {
        // The path is resolved once, with the first attribute. The others hang off the same
        // prefix, so the loop only exchanges the path's last element instead of resolving it anew
        // for each column.
        AttributePath path = aliases.resolveKeyPath(prefix + attributes.front()->name());
        for (const auto &a : attributes) {
            // An attribute declared by this entity is used as it stands. An inherited one is
            // looked up by name from this entity, so that a lower level's attribute of the same
            // name is the one selected.
            path.attribute =
                a->entity() == entity.get() ? a : aliases.findAttribute(entity.get(), a->name());
            if (!path.attribute)
                sqlerrors::raiseInvalidPath(prefix + a->name());
            FBSQLExpression::appendItemToListString(_e.sqlStringForAttributePath(path),
                                                    _e._listString);
        }
    }

    // Mandatory to-one relationships that lead back to an entity already joined on this
    // chain would be followed without end; such an object is left to be fetched later.
    owners.push_back(entity.get());
    // The walk goes depth first: a destination's columns, and those of everything joined beneath
    // it, are listed before the next relationship's. Layout entries are appended in the same
    // order.
    for (const auto &r : relationships) {
        const FBEntity *destination = r->destinationEntity().get();
        // Only the current chain is searched, so one entity may be joined several times in a row.
        // With A to B and A to C to B, B appears twice, under different paths; with A to B to A,
        // the second A is skipped.
        if (std::find(owners.begin(), owners.end(), destination) != owners.end())
            continue;
        // The full path from the fetched object names the join, while the relationship's own name
        // becomes the detailKey under which the owner knows this object.
        addSelectListAttributes(r->destinationEntity(), prefix + r->name(), index, r->name(),
                                owners);
    }
    // Takes this entity off the chain again, so that a sibling branch can still join it.
    owners.pop_back();
}

void SelectGenerator::addSelectListAttribute(const core::Ref<FBAttribute> &attribute)
{
    CORE_ASSERT(attribute);
    QString column = attribute->columnName();
    // Only a null column name leads to the lookup by name in the declaring entity. A name that is
    // empty but not null goes straight to the error below.
    if (column.isNull() && attribute->entity())
        column = columnOf(attribute->entity()->findAttributeNamed(attribute->name()));
    if (column.isEmpty())
        sqlerrors::raiseInvalidPath(attribute->name());
    QString item;
    // With aliases on, the item is qualified by the alias of the attribute's own entity, which may
    // be a parent level with a table of its own.
    if (_e._useAliases > 0)
        item = _e.aliases().aliasForEntity(attribute->entity()) + u'.';
    item += u'"' + column + u'"';
    FBSQLExpression::appendItemToListString(item, _e._listString);
}

// SELECT

void SelectGenerator::prepareSelectExpressionWithFetchSpecification(
    const core::Ref<FBFetchSpecification> &fetchSpecification)
{
    CORE_ASSERT(_e._entity);
    const core::Ref<FBQualifier> qualifier =
        fetchSpecification ? fetchSpecification->qualifier() : nullptr;
    const core::Ref<core::Array> sortOrderings =
        fetchSpecification ? fetchSpecification->sortOrderings() : nullptr;
    // Has to be open before the first column is rendered and to last through finishSelect, because
    // columns, ordering and condition must all use the same aliases.
    AliasScope scope(_e._useAliases);
    // Room for a typical statement's lists, grown in one step rather than many.
    _e._listString.reserve(512);
    _e._joinClauseString.reserve(256);
    // Comes before any column: the select list looks up the fetched entity's alias in branch 0,
    // and one-step relationship paths are joined from that branch.
    _e.aliases().registerEntityWithSuper(_e._entity.get());
    addSelectListAttributesForEntityKeyPathOwnerIndexDetailKey(_e._entity, QString(), -1,
                                                               QString());
    // The sort columns follow the objects' columns in the list, so this must not run before the
    // layout is complete, or the recorded positions would no longer fit the row.
    addSortOrderings(sortOrderings);
    finishSelect(qualifier, {}, false);
}

void SelectGenerator::prepareSelectExpressionWithAttributesLockFetchSpecification(
    const std::vector<core::Ref<FBAttribute>> &attributes, bool lock,
    const core::Ref<FBFetchSpecification> &fetchSpecification)
{
    CORE_ASSERT(_e._entity);
    const core::Ref<FBQualifier> qualifier =
        fetchSpecification ? fetchSpecification->qualifier() : nullptr;
    const core::Ref<core::Array> sortOrderings =
        fetchSpecification ? fetchSpecification->sortOrderings() : nullptr;
    AliasScope scope(_e._useAliases);
    _e.aliases().registerEntityWithSuper(_e._entity.get());
    // The layout takes the attributes in the order in which the loop below lists them. If they
    // lack a root key attribute, the entry's keyColumns stays empty.
    addLayoutEntry(_e._entity, attributes, -1, QString());
    for (const auto &a : attributes)
        addSelectListAttribute(a);
    addSortOrderings(sortOrderings);
    finishSelect(qualifier, attributes, lock);
}

void SelectGenerator::addSortOrderings(const core::Ref<core::Array> &sortOrderings)
{
    // Without orderings the ORDER BY text stays empty, and the assembly then leaves the clause
    // out.
    if (!sortOrderings || sortOrderings->isEmpty())
        return;
    QStringList items;
    for (const core::Id &o : *sortOrderings) {
        auto ordering = core::cast<FBSortOrdering>(o);
        CORE_ASSERT(ordering);
        // A sort path that the joined objects or an earlier key use reuses its branch.
        const QString column = _e.sqlStringForAttributeNamed(ordering->key());
        items << column +
                     (ordering->ascending() ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
        // The sort column is also selected. It lies behind the last layout entry, so the positions
        // of the objects' columns don't change.
        FBSQLExpression::appendItemToListString(column, _e._listString);
    }
    // For two keys, the first ascending and the second descending, the text is ORDER BY first ASC,
    // second DESC. The blank in front of it is added by the assembly.
    _e._orderByString += QStringLiteral("ORDER BY ") + items.join(QStringLiteral(", "));
}

void SelectGenerator::finishSelect(const core::Ref<FBQualifier> &qualifier,
                                   const std::vector<core::Ref<FBAttribute>> &attributes, bool lock)
{
    // The condition's key paths are registered after the ordering's.
    _e._whereClauseString = qualifier ? _e.sqlStringForQualifier(qualifier) : QString();
    // Needs the finished condition: rendering it can register further branches, and a branch
    // registered after this point would get no join condition.
    joinExpression();
    // The table list is likewise taken after the columns, ordering and condition, so that it
    // covers the tables they brought in.
    const QString tableList = _e.tableListWithRootEntityAllowJoins(_e._entity.get(), true);
    _e._statement =
        assembleSelectStatementWithAttributesLockQualifierFetchOrderSelectStringColumnListTableListWhereClauseJoinClauseOrderByClauseLockClause(
            attributes, lock, qualifier, nullptr, QString(), _e._listString, tableList,
            _e._whereClauseString, _e._joinClauseString, _e._orderByString, QString());
}

QString SelectGenerator::
    assembleSelectStatementWithAttributesLockQualifierFetchOrderSelectStringColumnListTableListWhereClauseJoinClauseOrderByClauseLockClause(
        const std::vector<core::Ref<FBAttribute>> &, bool, const core::Ref<FBQualifier> &,
        const core::Ref<core::Array> &, const QString &, const QString &columnList,
        const QString &tableList, const QString &whereClause, const QString &joinClause,
        const QString &orderByClause, const QString &)
{
    QString out;
    // The 32 covers the fixed words: SELECT, FROM, WHERE, AND, the blanks and the semicolon come
    // to 27 characters, so the text is built without growing the buffer.
    out.reserve(columnList.size() + tableList.size() + joinClause.size() + whereClause.size() +
                orderByClause.size() + 32);
    out += QStringLiteral("SELECT ") % columnList % QStringLiteral(" FROM ") % tableList;
    // WHERE appears if either part has text, AND only if both do. Joins alone give "WHERE joins",
    // a condition alone gives "WHERE condition".
    if (!joinClause.isEmpty() || !whereClause.isEmpty()) {
        out += QStringLiteral(" WHERE ");
        out += joinClause;
        if (!joinClause.isEmpty() && !whereClause.isEmpty())
            out += QStringLiteral(" AND ");
        out += whereClause;
    }
    if (!orderByClause.isEmpty())
        out += u' ' + orderByClause;
    out += u';';
    return out;
}

// Joins

void SelectGenerator::joinExpression()
{
    const SQLAliases &aliases = _e.aliases();
    // A column's level in a branch; the fallback where that level was never registered.
    auto levelAlias = [&aliases](const core::Ref<FBAttribute> &attribute, int branch,
                                 const QString &fallback) {
        // The attribute's declaring entity picks the alias, since an inherited key column belongs
        // to a parent level's table and not to that of the entity the path reached.
        const QString alias =
            attribute ? aliases.aliasForEntityAtIndex(attribute->entity(), branch) : QString();
        return alias.isNull() ? fallback : alias;
    };
    // A reference into the aliases, held through the whole loop. It stays valid because the loop
    // only makes lookups on a const object and registers no new branch.
    const std::vector<SQLAliases::Branch> &branches = aliases.branches();
    for (size_t i = 0; i < branches.size(); ++i) {
        for (size_t p = 0; p < branches[i].aliasesByRelationshipPath.size(); ++p) {
            const QString path = branches[i].aliasesByRelationshipPath[p].first;
            const QString rightAlias = branches[i].aliasesByRelationshipPath[p].second;
            const SQLAliases::ResolvedPath &resolved = aliases.resolvedPath(path);
            const FBRelationship *r = resolved.relationship;
            // A path that resolved to no relationship has nothing to join.
            if (!r)
                continue;
            // The join leaves from the object its prefix reached (the fetched object for
            // a path of one step), in the prefix's own branch.
            const qsizetype dot = path.lastIndexOf(u'.');
            // For the path "a.b" the join leaves from the branch that "a" reached and enters
            // branch i, where "b" is registered. For "a" alone it leaves from branch 0.
            int source = dot < 0 ? 0 : aliases.indexForRelationshipPath(path.left(dot));
            // A prefix without a branch of its own is taken to lie in the same branch as the path.
            if (source == SQLAliases::NoBranch)
                source = int(i);
            const QString declaringAlias = aliases.aliasForEntityAtIndex(r->entity(), source);
            // A relationship over a compound key has several joins; each becomes its own equality,
            // and all of them must hold.
            for (const auto &join : r->joins()) {
                // Either side without a column name raises with the whole path, before an
                // incomplete equality can reach the text.
                if (columnOf(join->sourceAttribute()).isEmpty() ||
                    columnOf(join->destinationAttribute()).isEmpty())
                    sqlerrors::raiseInvalidPath(path);
                addJoinClauseWithLeftNameRightNameJoinSemantic(
                    levelAlias(join->sourceAttribute(), source, declaringAlias) % u'.' %
                        columnOf(join->sourceAttribute()),
                    levelAlias(join->destinationAttribute(), int(i), rightAlias) % u'.' %
                        columnOf(join->destinationAttribute()),
                    r->joinSemantic());
            }
        }
        // The levels of one object sit in separate aliases and are tied by equal primary keys. If
        // C, its parent B and B's parent A are registered here, this adds C = B and B = A.
        for (size_t k = 0; k < branches[i].inheritanceEntities.size(); ++k) {
            const FBEntity *e = branches[i].inheritanceEntities[k].get();
            const FBEntity *parent = e->parentEntity();
            // The root has no parent; its link was already written from the level below.
            if (!parent)
                continue;
            if (columnOf(e->primaryKeyAttribute()).isEmpty() ||
                columnOf(parent->primaryKeyAttribute()).isEmpty())
                sqlerrors::raiseInvalidPath(e->name());
            addJoinClauseWithLeftNameRightNameJoinSemantic(
                aliases.aliasForEntityAtIndex(e, int(i)) % u'.' %
                    columnOf(e->primaryKeyAttribute()),
                aliases.aliasForEntityAtIndex(parent, int(i)) % u'.' %
                    columnOf(parent->primaryKeyAttribute()),
                FBInnerJoin);
        }
    }
}

void SelectGenerator::addJoinClauseWithLeftNameRightNameJoinSemantic(const QString &leftName,
                                                                     const QString &rightName,
                                                                     FBJoinSemantic semantic)
{
    if (!_e._joinClauseString.isEmpty())
        _e._joinClauseString += QStringLiteral(" AND ");
    _e._joinClauseString +=
        assembleJoinClauseWithLeftNameRightNameJoinSemantic(leftName, rightName, semantic);
}

QString SelectGenerator::assembleJoinClauseWithLeftNameRightNameJoinSemantic(
    const QString &leftName, const QString &rightName, FBJoinSemantic)
{
    return leftName % QStringLiteral(" = ") % rightName;
}

} // namespace detail
} // namespace keelstone
