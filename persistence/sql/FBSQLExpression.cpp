#include "FBSQLExpression.h"

#include "FBSQLFormatting.h"
#include "SQLErrors_p.h"

#include <persistence/context/FBFetchSpecification.h>
#include <persistence/foundation/FBSortOrdering.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBJoin.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/objects/FBQualifier.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/core/values/Value.h>

#include <QStringBuilder>

#include <algorithm>

namespace keelstone {

CORE_DEFINE_CLASS(FBSQLExpression, core::Object, "FBSQLExpression") {}

namespace {

const QString *find(const FBSQLExpression::AliasTable &table, const QString &name)
{
    for (const auto &entry : table)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

QString tableOf(const FBEntity *entity)
{
    return entity ? tableNameOfEntity(*entity) : QString();
}

QString columnOf(const core::Ref<FBAttribute> &attribute)
{
    return attribute ? attribute->columnName() : QString();
}

// Where the root's key attributes stand among an object's attributes, found by name in
// the root's key order: the columns need not begin with the keys in that order.
std::vector<qsizetype> keyColumnsOf(const FBEntity &entity,
                                    const std::vector<core::Ref<FBAttribute>> &attributes)
{
    std::vector<qsizetype> keys;
    const core::Ref<core::Array> rootKeys = entity.rootEntity()->primaryKeyAttributes();
    for (const core::Id &k : rootKeys->items()) {
        const auto key = core::cast<FBAttribute>(k);
        if (!key)
            return {};
        const QString &name = key->name();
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
    explicit AliasScope(std::int32_t &count) : _count(count) { ++_count; }
    ~AliasScope() { --_count; }
    AliasScope(const AliasScope &) = delete;
    AliasScope &operator=(const AliasScope &) = delete;

private:
    std::int32_t &_count;
};

} // namespace

FBSQLExpression::FBSQLExpression(const core::Ref<FBEntity> &entity) : _entity(entity) {}

FBSQLExpression::~FBSQLExpression() = default;

core::Ref<FBSQLExpression> FBSQLExpression::expressionForString(const QString &statement)
{
    auto expression = core::make<FBSQLExpression>();
    expression->setStatement(statement);
    return expression;
}

core::Ref<FBSQLExpression> FBSQLExpression::selectStatementForFetchSpecificationEntity(
    const core::Ref<FBFetchSpecification> &fetchSpecification, const core::Ref<FBEntity> &entity)
{
    auto expression = core::make<FBSQLExpression>(entity);
    expression->prepareSelectExpressionWithFetchSpecification(fetchSpecification);
    return expression;
}

core::Ref<FBSQLExpression>
FBSQLExpression::selectStatementForAttributesLockFetchSpecificationEntity(
    const std::vector<core::Ref<FBAttribute>> &attributes, bool lock,
    const core::Ref<FBFetchSpecification> &fetchSpecification, const core::Ref<FBEntity> &entity)
{
    auto expression = core::make<FBSQLExpression>(entity);
    expression->prepareSelectExpressionWithAttributesLockFetchSpecification(attributes, lock,
                                                                            fetchSpecification);
    return expression;
}

void FBSQLExpression::appendItemToListString(const QString &item, QString &list)
{
    if (!list.isEmpty())
        list += u',';
    list += item;
}

// The quoted table names of the entities met, made once per expression.
const QString &FBSQLExpression::tableNameOf(const FBEntity *entity) const
{
    for (const auto &[e, name] : _tableNames)
        if (e == entity)
            return name;
    _tableNames.emplace_back(entity, tableOf(entity));
    return _tableNames.back().second;
}

// What findAttributeNamed answers for the entity and name, looked up once per expression:
// the select list and the condition often name the same columns.
core::Ref<FBAttribute> FBSQLExpression::findAttribute(const FBEntity *entity,
                                                      const QString &name) const
{
    if (!entity)
        return {};
    for (const auto &known : _foundAttributes)
        if (known.entity == entity && known.name == name)
            return known.attribute;
    core::Ref<FBAttribute> found = entity->findAttributeNamed(name);
    _foundAttributes.push_back({entity, name, found});
    return found;
}

// Branches

const FBSQLExpression::Branch *FBSQLExpression::selectedBranch() const
{
    if (_branchIndex >= 0 && size_t(_branchIndex) < _branches.size())
        return &_branches[size_t(_branchIndex)];
    return nullptr;
}

FBSQLExpression::Branch &FBSQLExpression::currentBranch()
{
    if (_branches.empty())
        _branches.emplace_back();
    if (_branchIndex >= 0 && size_t(_branchIndex) < _branches.size())
        return _branches[size_t(_branchIndex)];
    return _branches.back();
}

FBSQLExpression::AliasTable &FBSQLExpression::aliasesByTableNameDic()
{
    return currentBranch().aliasesByTableName;
}

FBSQLExpression::AliasTable &FBSQLExpression::aliasesByRelationshipPath()
{
    return currentBranch().aliasesByRelationshipPath;
}

// The set of the branch whose tables are being registered: were it always the last
// branch, a sort path resolved in an earlier branch would join tables that branch lacks.
std::vector<core::Ref<FBEntity>> &FBSQLExpression::inheritanceSet()
{
    return currentBranch().inheritanceEntities;
}

void FBSQLExpression::newBranch()
{
    _branches.emplace_back();
}

int FBSQLExpression::indexForRelationshipPath(const QString &path) const
{
    for (size_t i = 0; i < _branches.size(); ++i)
        if (find(_branches[i].aliasesByRelationshipPath, path))
            return int(i);
    return NoBranch;
}

void FBSQLExpression::registerTableName(const QString &tableName)
{
    AliasTable &table = aliasesByTableNameDic();
    if (find(table, tableName))
        return;
    table.emplace_back(tableName, u't' % QString::number(_aliasCounter));
    ++_aliasCounter;
}

void FBSQLExpression::registerEntity(const FBEntity *entity)
{
    registerTableName(tableNameOf(entity));
}

void FBSQLExpression::registerEntityWithSuper(const FBEntity *entity)
{
    for (const FBEntity *e = entity; e; e = e->parentEntity()) {
        registerEntity(e);
        if (e->parentEntity()) {
            auto &set = inheritanceSet();
            if (std::find(set.begin(), set.end(), e) == set.end())
                set.emplace_back(const_cast<FBEntity *>(e));
        }
    }
}

QString FBSQLExpression::aliasForEntity(const FBEntity *entity) const
{
    return aliasForTableName(tableNameOf(entity));
}

QString FBSQLExpression::aliasForTableName(const QString &tableName) const
{
    if (const Branch *selected = selectedBranch())
        if (const QString *alias = find(selected->aliasesByTableName, tableName))
            return *alias;
    for (auto it = _branches.rbegin(); it != _branches.rend(); ++it)
        if (const QString *alias = find(it->aliasesByTableName, tableName))
            return *alias;
    return {};
}

QString FBSQLExpression::aliasForEntityAtIndex(const FBEntity *entity, int index) const
{
    return aliasForTableNameAtIndex(tableNameOf(entity), index);
}

QString FBSQLExpression::aliasForTableNameAtIndex(const QString &tableName, int index) const
{
    CORE_ASSERT(index >= 0 && size_t(index) < _branches.size());
    const QString *alias = find(_branches[size_t(index)].aliasesByTableName, tableName);
    return alias ? *alias : QString();
}

core::Ref<core::Dictionary> FBSQLExpression::aliasToTableNameDic() const
{
    auto dic = core::make<core::MutableDictionary>();
    for (const Branch &b : _branches)
        for (const auto &[table, alias] : b.aliasesByTableName)
            dic->setObjectForKey(core::str(table), alias);
    return dic;
}

bool FBSQLExpression::shouldCreateNewBranchForAttributePath(const AttributePath &path)
{
    Branch &branch = currentBranch();
    QString relationshipPath;
    for (const auto &r : path.relationships) {
        const QString *a =
            find(branch.aliasesByTableName, tableNameOf(r->destinationEntity().get()));
        if (!a)
            return false;
        if (!relationshipPath.isEmpty())
            relationshipPath += u'.';
        relationshipPath += r->name();
        const QString *b = find(branch.aliasesByRelationshipPath, relationshipPath);
        if (!b || *a != *b)
            return true;
    }
    return false;
}

// Column references

FBSQLExpression::AttributePath FBSQLExpression::resolveKeyPath(const QString &key) const
{
    AttributePath path;
    const FBEntity *e = _entity.get();
    qsizetype start = 0;
    for (qsizetype dot = key.indexOf(u'.'); dot >= 0; dot = key.indexOf(u'.', start)) {
        core::Ref<FBRelationship> r =
            e ? e->findRelationshipNamed(key.mid(start, dot - start)) : nullptr;
        if (!r || !r->destinationEntity())
            sqlerrors::raiseInvalidPath(key);
        e = r->destinationEntity().get();
        path.relationships.push_back(std::move(r));
        start = dot + 1;
    }
    path.attribute = e ? e->findAttributeNamed(key.mid(start)) : nullptr;
    if (!path.attribute)
        sqlerrors::raiseInvalidPath(key);
    return path;
}

QString FBSQLExpression::sqlStringForAttributeNamed(const QString &key)
{
    return columnReference(key, nullptr);
}

QString FBSQLExpression::columnReference(const QString &key, core::Ref<FBAttribute> *resolved)
{
    if (!key.contains(u'.')) {
        core::Ref<FBAttribute> attribute = findAttribute(_entity.get(), key);
        if (!attribute)
            sqlerrors::raiseInvalidPath(key);
        if (resolved)
            *resolved = attribute;
        // A plain key is a column of the fetched object, whose levels the first branch
        // holds; a later branch may alias the same table for another object (a self-join).
        if (_useAliases > 0 && !_branches.empty() && !attribute->isFlattened()) {
            if (attribute->columnName().isEmpty())
                sqlerrors::raiseInvalidPath(key);
            return aliasForEntityAtIndex(attribute->entity(), 0) % QStringLiteral(".\"") %
                   attribute->columnName() % u'"';
        }
        return sqlStringForAttribute(attribute);
    }
    const AttributePath path = resolveKeyPath(key);
    if (resolved)
        *resolved = path.attribute;
    return sqlStringForAttributePath(path);
}

QString FBSQLExpression::sqlStringForAttribute(const core::Ref<FBAttribute> &attribute)
{
    CORE_ASSERT(attribute);
    core::Ref<FBAttribute> a = attribute;
    if (a->isFlattened() && a->entity())
        if (auto found = a->entity()->findAttributeNamed(a->name()))
            a = found;
    if (a->columnName().isEmpty())
        sqlerrors::raiseInvalidPath(a->name());
    if (_useAliases > 0)
        return aliasForEntity(a->entity()) % u'.' % u'"' % a->columnName() % u'"';
    return u'"' % a->columnName() % u'"';
}

QString FBSQLExpression::sqlStringForAttributePath(const AttributePath &path)
{
    if (path.relationships.empty() && !path.attribute)
        return {};
    CORE_ASSERT(path.attribute);
    if (path.relationships.empty())
        return columnInBranch(0, _entity.get(), *path.attribute);
    const size_t branch = branchOfPath(path.relationships, path.relationships.size());
    return columnInBranch(branch, path.relationships.back()->destinationEntity().get(),
                          *path.attribute);
}

// Every relationship path has a branch of its own, which holds the levels of the object
// the path reaches: paths that meet the same tables, the fetched object's among them,
// never share a row by accident, and a path met twice is joined once.
size_t FBSQLExpression::branchOfPath(const std::vector<core::Ref<FBRelationship>> &relationships,
                                     size_t steps)
{
    CORE_ASSERT(steps > 0 && steps <= relationships.size());
    if (_branches.empty())
        _branches.emplace_back();
    QString path;
    for (size_t i = 0; i < steps; ++i) {
        if (i > 0)
            path += u'.';
        path += relationships[i]->name();
    }
    if (const int known = indexForRelationshipPath(path); known != NoBranch)
        return size_t(known);
    const FBRelationship &r = *relationships[steps - 1];
    for (const auto &join : r.joins())
        if (columnOf(join->sourceAttribute()).isEmpty() ||
            columnOf(join->destinationAttribute()).isEmpty())
            sqlerrors::raiseInvalidPath(path);
    const FBEntity *source =
        steps == 1 ? _entity.get() : relationships[steps - 2]->destinationEntity().get();
    const size_t sourceBranch = steps == 1 ? 0 : branchOfPath(relationships, steps - 1);
    // The levels the join leaves from come first, as the path reaches them.
    for (const auto &join : r.joins())
        if (join->sourceAttribute())
            (void)aliasOfLevel(sourceBranch, source, join->sourceAttribute()->entity());
    const FBEntity *destination = r.destinationEntity().get();
    _branches.emplace_back();
    const size_t branch = _branches.size() - 1;
    const QString alias = aliasOfLevel(branch, destination, destination);
    for (const auto &join : r.joins())
        if (join->destinationAttribute())
            (void)aliasOfLevel(branch, destination, join->destinationAttribute()->entity());
    _branches[branch].aliasesByRelationshipPath.emplace_back(path, alias);
    rememberPath(path, &r, source);
    return branch;
}

QString FBSQLExpression::registerInBranch(size_t branch, const FBEntity *entity)
{
    AliasTable &table = _branches[branch].aliasesByTableName;
    const QString &tableName = tableNameOf(entity);
    if (const QString *alias = find(table, tableName))
        return *alias;
    table.emplace_back(tableName, u't' % QString::number(_aliasCounter));
    ++_aliasCounter;
    return table.back().second;
}

// The alias of one level of the object a branch holds; the levels from the object's own
// up to it are registered, each joined to its parent by key.
QString FBSQLExpression::aliasOfLevel(size_t branch, const FBEntity *object, const FBEntity *level)
{
    bool reached = false;
    for (const FBEntity *e = object; e && !reached; e = e->parentEntity())
        reached = e == level;
    if (!reached || !level)
        sqlerrors::raiseInvalidPath(level ? level->name() : object->name());
    auto &set = _branches[branch].inheritanceEntities;
    for (const FBEntity *e = object;; e = e->parentEntity()) {
        const QString alias = registerInBranch(branch, e);
        if (e == level)
            return alias;
        if (std::find(set.begin(), set.end(), e) == set.end())
            set.emplace_back(const_cast<FBEntity *>(e));
    }
}

QString FBSQLExpression::columnInBranch(size_t branch, const FBEntity *object,
                                        const FBAttribute &attribute)
{
    if (attribute.columnName().isEmpty())
        sqlerrors::raiseInvalidPath(attribute.name());
    // Outside a SELECT the statement's own table goes without alias; a path's column keeps
    // its alias, which such a statement does not know, so the server refuses it.
    if (_useAliases <= 0 && branch == 0)
        return u'"' % attribute.columnName() % u'"';
    if (_branches.empty())
        _branches.emplace_back();
    return aliasOfLevel(branch, object, attribute.entity()) % QStringLiteral(".\"") %
           attribute.columnName() % u'"';
}

// Column list and row layout

qsizetype FBSQLExpression::startIndexForNextAttributes() const
{
    return _rowLayout.empty() ? 0 : _rowLayout.back().end();
}

void FBSQLExpression::addLayoutEntry(const core::Ref<FBEntity> &entity,
                                     std::vector<core::Ref<FBAttribute>> attributes, int ownerIndex,
                                     const QString &detailKey)
{
    FBRowLayoutEntry entry;
    entry.entity = entity;
    entry.location = startIndexForNextAttributes();
    entry.keyColumns = keyColumnsOf(*entity, attributes);
    entry.attributes = std::move(attributes);
    if (ownerIndex >= 0) {
        entry.ownerIndex = ownerIndex;
        entry.detailKey = detailKey;
    }
    _rowLayout.push_back(std::move(entry));
}

core::Ref<core::Array> FBSQLExpression::entityAttributesArray() const
{
    static const core::Id keys[] = {
        core::str(QStringLiteral("attributes")), core::str(QStringLiteral("entity")),
        core::str(QStringLiteral("range")), core::str(QStringLiteral("ownerIndex")),
        core::str(QStringLiteral("detailKey"))};
    std::vector<core::Id> entries;
    entries.reserve(_rowLayout.size());
    for (const FBRowLayoutEntry &e : _rowLayout) {
        const bool joined = e.ownerIndex >= 0;
        const core::Id objects[] = {
            core::Array::withRefs(e.attributes), e.entity,
            core::Value::valueWithRange(core::Range(e.location, e.length())),
            joined ? core::Id(core::num(e.ownerIndex)) : core::Id(),
            joined ? core::Id(core::str(e.detailKey)) : core::Id()};
        const size_t n = joined ? 5 : 3;
        entries.push_back(core::Dictionary::withObjectsForKeys(
            std::span<const core::Id>(objects, n), std::span<const core::Id>(keys, n)));
    }
    return core::Array::with(std::move(entries));
}

void FBSQLExpression::addSelectListAttributesForEntityKeyPathOwnerIndexDetailKey(
    const core::Ref<FBEntity> &entity, const QString &keyPath, int ownerIndex,
    const QString &detailKey)
{
    std::vector<const FBEntity *> owners;
    addSelectListAttributes(entity, keyPath, ownerIndex, detailKey, owners);
}

void FBSQLExpression::addSelectListAttributes(const core::Ref<FBEntity> &entity,
                                              const QString &keyPath, int ownerIndex,
                                              const QString &detailKey,
                                              std::vector<const FBEntity *> &owners)
{
    CORE_ASSERT(entity);
    const std::vector<core::Ref<FBAttribute>> attributes = entity->allAttributes();
    const QString prefix = keyPath.isEmpty() ? QString() : keyPath + u'.';
    const auto relationships =
        entity->allMandatoryToOneClassRelationshipsToEntitiesWithoutSubEntities();
    const int index = int(_rowLayout.size());
    addLayoutEntry(entity, attributes, ownerIndex, detailKey);

    if (prefix.isEmpty()) {
        for (const auto &a : attributes) {
            // An attribute of the entity's own level is what its name finds; a parent's may
            // be hidden by a level below, so its name is looked up.
            if (a->entity() == _entity.get() && !a->isFlattened() && _useAliases > 0) {
                if (a->columnName().isEmpty())
                    sqlerrors::raiseInvalidPath(a->name());
                appendItemToListString(aliasForEntityAtIndex(a->entity(), 0) %
                                           QStringLiteral(".\"") % a->columnName() % u'"',
                                       _listString);
            } else {
                appendItemToListString(sqlStringForAttributeNamed(a->name()), _listString);
            }
        }
    } else if (!attributes.empty()) {
        AttributePath path = resolveKeyPath(prefix + attributes.front()->name());
        for (const auto &a : attributes) {
            path.attribute =
                a->entity() == entity.get() ? a : findAttribute(entity.get(), a->name());
            if (!path.attribute)
                sqlerrors::raiseInvalidPath(prefix + a->name());
            appendItemToListString(sqlStringForAttributePath(path), _listString);
        }
    }

    // Mandatory to-one relationships that lead back to an entity already joined on this
    // chain would be followed without end; such an object is left to be fetched later.
    owners.push_back(entity.get());
    for (const auto &r : relationships) {
        const FBEntity *destination = r->destinationEntity().get();
        if (std::find(owners.begin(), owners.end(), destination) != owners.end())
            continue;
        addSelectListAttributes(r->destinationEntity(), prefix + r->name(), index, r->name(),
                                owners);
    }
    owners.pop_back();
}

void FBSQLExpression::addSelectListAttribute(const core::Ref<FBAttribute> &attribute)
{
    CORE_ASSERT(attribute);
    QString column = attribute->columnName();
    if (column.isNull() && attribute->entity())
        column = columnOf(attribute->entity()->findAttributeNamed(attribute->name()));
    if (column.isEmpty())
        sqlerrors::raiseInvalidPath(attribute->name());
    QString item;
    if (_useAliases > 0)
        item = aliasForEntity(attribute->entity()) + u'.';
    item += u'"' + column + u'"';
    appendItemToListString(item, _listString);
}

// SELECT

void FBSQLExpression::prepareSelectExpressionWithFetchSpecification(
    const core::Ref<FBFetchSpecification> &fetchSpecification)
{
    CORE_ASSERT(_entity);
    const core::Ref<FBQualifier> qualifier =
        fetchSpecification ? fetchSpecification->qualifier() : nullptr;
    const core::Ref<core::Array> sortOrderings =
        fetchSpecification ? fetchSpecification->sortOrderings() : nullptr;
    AliasScope scope(_useAliases);
    // Room for a typical statement's lists, grown in one step rather than many.
    _listString.reserve(512);
    _joinClauseString.reserve(256);
    registerEntityWithSuper(_entity.get());
    addSelectListAttributesForEntityKeyPathOwnerIndexDetailKey(_entity, QString(), -1, QString());
    addSortOrderings(sortOrderings);
    finishSelect(qualifier, {}, false);
}

void FBSQLExpression::prepareSelectExpressionWithAttributesLockFetchSpecification(
    const std::vector<core::Ref<FBAttribute>> &attributes, bool lock,
    const core::Ref<FBFetchSpecification> &fetchSpecification)
{
    CORE_ASSERT(_entity);
    const core::Ref<FBQualifier> qualifier =
        fetchSpecification ? fetchSpecification->qualifier() : nullptr;
    const core::Ref<core::Array> sortOrderings =
        fetchSpecification ? fetchSpecification->sortOrderings() : nullptr;
    AliasScope scope(_useAliases);
    registerEntityWithSuper(_entity.get());
    addLayoutEntry(_entity, attributes, -1, QString());
    for (const auto &a : attributes)
        addSelectListAttribute(a);
    addSortOrderings(sortOrderings);
    finishSelect(qualifier, attributes, lock);
}

void FBSQLExpression::addSortOrderings(const core::Ref<core::Array> &sortOrderings)
{
    if (!sortOrderings || sortOrderings->isEmpty())
        return;
    QStringList items;
    for (const core::Id &o : *sortOrderings) {
        auto ordering = core::cast<FBSortOrdering>(o);
        CORE_ASSERT(ordering);
        // A sort path that the joined objects or an earlier key use reuses its branch.
        const QString column = sqlStringForAttributeNamed(ordering->key());
        items << column +
                     (ordering->ascending() ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
        appendItemToListString(column, _listString);
    }
    _orderByString += QStringLiteral("ORDER BY ") + items.join(QStringLiteral(", "));
}

void FBSQLExpression::finishSelect(const core::Ref<FBQualifier> &qualifier,
                                   const std::vector<core::Ref<FBAttribute>> &attributes, bool lock)
{
    // The condition's key paths are registered after the ordering's.
    _whereClauseString = qualifier ? sqlStringForQualifier(qualifier) : QString();
    joinExpression();
    const QString tableList = tableListWithRootEntityAllowJoins(_entity.get(), true);
    _statement =
        assembleSelectStatementWithAttributesLockQualifierFetchOrderSelectStringColumnListTableListWhereClauseJoinClauseOrderByClauseLockClause(
            attributes, lock, qualifier, nullptr, QString(), _listString, tableList,
            _whereClauseString, _joinClauseString, _orderByString, QString());
}

QString FBSQLExpression::
    assembleSelectStatementWithAttributesLockQualifierFetchOrderSelectStringColumnListTableListWhereClauseJoinClauseOrderByClauseLockClause(
        const std::vector<core::Ref<FBAttribute>> &, bool, const core::Ref<FBQualifier> &,
        const core::Ref<core::Array> &, const QString &, const QString &columnList,
        const QString &tableList, const QString &whereClause, const QString &joinClause,
        const QString &orderByClause, const QString &) const
{
    QString out;
    out.reserve(columnList.size() + tableList.size() + joinClause.size() + whereClause.size() +
                orderByClause.size() + 32);
    out += QStringLiteral("SELECT ") % columnList % QStringLiteral(" FROM ") % tableList;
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

// Joins and tables

// A relationship path resolved from the expression's entity: its last relationship and
// the entity its prefix reaches (the expression's entity for a one-step path). Paths are
// resolved once per expression; an unresolvable path has no relationship.
const FBSQLExpression::ResolvedPath &FBSQLExpression::resolvedPath(const QString &path) const
{
    for (const ResolvedPath &known : _resolvedPaths)
        if (known.path == path)
            return known;
    ResolvedPath resolved{path, nullptr, nullptr};
    const FBEntity *e = _entity.get();
    for (QStringView component : QStringView(path).split(u'.')) {
        resolved.prefixDestination = e;
        core::Ref<FBRelationship> r = e ? e->findRelationshipNamed(component.toString()) : nullptr;
        resolved.relationship = r.get();
        if (!r)
            break;
        e = r->destinationEntity().get();
    }
    _resolvedPaths.push_back(resolved);
    return _resolvedPaths.back();
}

void FBSQLExpression::rememberPath(const QString &path, const FBRelationship *relationship,
                                   const FBEntity *prefixDestination) const
{
    for (const ResolvedPath &known : _resolvedPaths)
        if (known.path == path)
            return;
    _resolvedPaths.push_back({path, relationship, prefixDestination});
}

void FBSQLExpression::joinExpression()
{
    // A column's level in a branch; the fallback where that level was never registered.
    auto levelAlias = [this](const core::Ref<FBAttribute> &attribute, int branch,
                             const QString &fallback) {
        const QString alias =
            attribute ? aliasForEntityAtIndex(attribute->entity(), branch) : QString();
        return alias.isNull() ? fallback : alias;
    };
    for (size_t i = 0; i < _branches.size(); ++i) {
        for (size_t p = 0; p < _branches[i].aliasesByRelationshipPath.size(); ++p) {
            const QString path = _branches[i].aliasesByRelationshipPath[p].first;
            const QString rightAlias = _branches[i].aliasesByRelationshipPath[p].second;
            const ResolvedPath &resolved = resolvedPath(path);
            const FBRelationship *r = resolved.relationship;
            if (!r)
                continue;
            // The join leaves from the object its prefix reached (the fetched object for
            // a path of one step), in the prefix's own branch.
            const qsizetype dot = path.lastIndexOf(u'.');
            int source = dot < 0 ? 0 : indexForRelationshipPath(path.left(dot));
            if (source == NoBranch)
                source = int(i);
            const QString declaringAlias = aliasForEntityAtIndex(r->entity(), source);
            for (const auto &join : r->joins()) {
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
        for (size_t k = 0; k < _branches[i].inheritanceEntities.size(); ++k) {
            const FBEntity *e = _branches[i].inheritanceEntities[k].get();
            const FBEntity *parent = e->parentEntity();
            if (!parent)
                continue;
            if (columnOf(e->primaryKeyAttribute()).isEmpty() ||
                columnOf(parent->primaryKeyAttribute()).isEmpty())
                sqlerrors::raiseInvalidPath(e->name());
            addJoinClauseWithLeftNameRightNameJoinSemantic(
                aliasForEntityAtIndex(e, int(i)) % u'.' % columnOf(e->primaryKeyAttribute()),
                aliasForEntityAtIndex(parent, int(i)) % u'.' %
                    columnOf(parent->primaryKeyAttribute()),
                FBInnerJoin);
        }
    }
}

void FBSQLExpression::addJoinClauseWithLeftNameRightNameJoinSemantic(const QString &leftName,
                                                                     const QString &rightName,
                                                                     FBJoinSemantic semantic)
{
    if (!_joinClauseString.isEmpty())
        _joinClauseString += QStringLiteral(" AND ");
    _joinClauseString +=
        assembleJoinClauseWithLeftNameRightNameJoinSemantic(leftName, rightName, semantic);
}

QString FBSQLExpression::assembleJoinClauseWithLeftNameRightNameJoinSemantic(
    const QString &leftName, const QString &rightName, FBJoinSemantic) const
{
    return leftName % QStringLiteral(" = ") % rightName;
}

QString FBSQLExpression::joinClauseForBranchIndex(int) const
{
    return {};
}

QString FBSQLExpression::tableListWithRootEntity(const FBEntity *entity) const
{
    return tableListWithRootEntityAllowJoins(entity, false);
}

QString FBSQLExpression::tableListWithRootEntityAllowJoins(const FBEntity *entity, bool) const
{
    if (!useAliases())
        return tableNameOf(entity);
    QString out;
    out.reserve(128);
    for (const Branch &b : _branches) {
        for (const auto &[table, alias] : b.aliasesByTableName) {
            if (!out.isEmpty())
                out += u',';
            out += table % QStringLiteral(" as ") % alias;
        }
    }
    return out;
}

QStringList FBSQLExpression::joinEntriesForEntityStartIndex(const FBEntity *entity, int startIndex)
{
    QStringList out;
    int n = startIndex;
    for (const FBEntity *e = entity; e; e = e->parentEntity())
        out << tableOf(e) + QStringLiteral(" as t") + QString::number(n++);
    return out;
}

core::Ref<core::Array> FBSQLExpression::relatedEntitiesForEntityNextRelationship(
    const core::Ref<FBEntity> &entity, const core::Ref<FBRelationship> &relationship)
{
    CORE_ASSERT(entity && relationship);
    const FBEntity *declaring = relationship->entity();
    auto out = core::make<core::MutableArray>();
    if (entity.get() == declaring)
        return out;
    for (const auto &sub : entity->subEntities()) {
        if (auto found = relatedEntitiesForEntityNextRelationship(sub, relationship)) {
            auto withSub = core::make<core::MutableArray>(found->items());
            withSub->addObject(sub);
            return withSub;
        }
    }
    for (FBEntity *parent = entity->parentEntity(); parent; parent = parent->parentEntity()) {
        out->addObject(core::Id(parent));
        if (parent == declaring)
            return out;
    }
    return nullptr;
}

} // namespace keelstone
