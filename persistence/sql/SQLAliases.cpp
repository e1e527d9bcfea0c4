#include "SQLAliases_p.h"

#include "FBSQLFormatting.h"
#include "SQLErrors_p.h"

#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBJoin.h>
#include <persistence/model/FBRelationship.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/values/String.h>

#include <QStringBuilder>

#include <algorithm>

namespace keelstone::detail {

namespace {

const QString *find(const AliasTable &table, const QString &name)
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

} // namespace

// The quoted table names of the entities met, made once per expression.
const QString &SQLAliases::tableNameOf(const FBEntity *entity) const
{
    for (const auto &[e, name] : _tableNames)
        if (e == entity)
            return name;
    _tableNames.emplace_back(entity, tableOf(entity));
    return _tableNames.back().second;
}

// What findAttributeNamed answers for the entity and name, looked up once per expression:
// the select list and the condition often name the same columns.
core::Ref<FBAttribute> SQLAliases::findAttribute(const FBEntity *entity, const QString &name) const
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

const SQLAliases::Branch *SQLAliases::selectedBranch() const
{
    if (_branchIndex >= 0 && size_t(_branchIndex) < _branches.size())
        return &_branches[size_t(_branchIndex)];
    return nullptr;
}

SQLAliases::Branch &SQLAliases::currentBranch()
{
    if (_branches.empty())
        _branches.emplace_back();
    if (_branchIndex >= 0 && size_t(_branchIndex) < _branches.size())
        return _branches[size_t(_branchIndex)];
    return _branches.back();
}

AliasTable &SQLAliases::aliasesByTableNameDic()
{
    return currentBranch().aliasesByTableName;
}

AliasTable &SQLAliases::aliasesByRelationshipPath()
{
    return currentBranch().aliasesByRelationshipPath;
}

// The set of the branch whose tables are being registered: were it always the last
// branch, a sort path resolved in an earlier branch would join tables that branch lacks.
std::vector<core::Ref<FBEntity>> &SQLAliases::inheritanceSet()
{
    return currentBranch().inheritanceEntities;
}

int SQLAliases::indexForRelationshipPath(const QString &path) const
{
    for (size_t i = 0; i < _branches.size(); ++i)
        if (find(_branches[i].aliasesByRelationshipPath, path))
            return int(i);
    return NoBranch;
}

void SQLAliases::registerTableName(const QString &tableName)
{
    AliasTable &table = aliasesByTableNameDic();
    if (find(table, tableName))
        return;
    table.emplace_back(tableName, u't' % QString::number(_aliasCounter));
    ++_aliasCounter;
}

void SQLAliases::registerEntity(const FBEntity *entity)
{
    registerTableName(tableNameOf(entity));
}

void SQLAliases::registerEntityWithSuper(const FBEntity *entity)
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

QString SQLAliases::aliasForEntity(const FBEntity *entity) const
{
    return aliasForTableName(tableNameOf(entity));
}

QString SQLAliases::aliasForTableName(const QString &tableName) const
{
    if (const Branch *selected = selectedBranch())
        if (const QString *alias = find(selected->aliasesByTableName, tableName))
            return *alias;
    for (auto it = _branches.rbegin(); it != _branches.rend(); ++it)
        if (const QString *alias = find(it->aliasesByTableName, tableName))
            return *alias;
    return {};
}

QString SQLAliases::aliasForEntityAtIndex(const FBEntity *entity, int index) const
{
    return aliasForTableNameAtIndex(tableNameOf(entity), index);
}

QString SQLAliases::aliasForTableNameAtIndex(const QString &tableName, int index) const
{
    CORE_ASSERT(index >= 0 && size_t(index) < _branches.size());
    const QString *alias = find(_branches[size_t(index)].aliasesByTableName, tableName);
    return alias ? *alias : QString();
}

core::Ref<core::Dictionary> SQLAliases::aliasToTableNameDic() const
{
    auto dic = core::make<core::MutableDictionary>();
    for (const Branch &b : _branches)
        for (const auto &[table, alias] : b.aliasesByTableName)
            dic->setObjectForKey(core::str(table), alias);
    return dic;
}

bool SQLAliases::shouldCreateNewBranchForAttributePath(const AttributePath &path)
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

AttributePath SQLAliases::resolveKeyPath(const QString &key) const
{
    AttributePath path;
    const FBEntity *e = _entity;
    qsizetype start = 0;
    for (qsizetype dot = key.indexOf(u'.'); dot >= 0; dot = key.indexOf(u'.', start)) {
        core::Ref<FBRelationship> r =
            e ? e->findRelationshipNamed(key.mid(start, dot - start)) : nullptr;
        if (!r || (!r->isFlattened() && !r->destinationEntity()))
            sqlerrors::raiseInvalidPath(key);
        std::vector<const FBRelationship *> expanding;
        e = appendJoinedSteps(path.relationships, e, std::move(r), key, expanding);
        start = dot + 1;
    }
    path.attribute = e ? e->findAttributeNamed(key.mid(start)) : nullptr;
    if (!path.attribute)
        sqlerrors::raiseInvalidPath(key);
    return path;
}

// A flattened relationship is followed through the relationships of its definition, each
// joined as a plain step is; a relationship that no join condition can follow stops the
// statement rather than joining its table to every row.
const FBEntity *SQLAliases::appendJoinedSteps(std::vector<core::Ref<FBRelationship>> &steps,
                                              const FBEntity *from, core::Ref<FBRelationship> r,
                                              const QString &key,
                                              std::vector<const FBRelationship *> &expanding) const
{
    if (!r->isFlattened()) {
        if (r->joins().empty() || !r->destinationEntity())
            sqlerrors::raiseUnsupportedKeyPath(key);
        const FBEntity *destination = r->destinationEntity().get();
        steps.push_back(std::move(r));
        return destination;
    }
    if (r->definitionArray().isEmpty() ||
        std::find(expanding.begin(), expanding.end(), r.get()) != expanding.end())
        sqlerrors::raiseUnsupportedKeyPath(key);
    expanding.push_back(r.get());
    const FBEntity *e = from;
    for (const QString &name : r->definitionArray()) {
        core::Ref<FBRelationship> step = e ? e->findRelationshipNamed(name) : nullptr;
        if (!step)
            sqlerrors::raiseUnsupportedKeyPath(key);
        e = appendJoinedSteps(steps, e, std::move(step), key, expanding);
    }
    expanding.pop_back();
    return e;
}

// Every relationship path has a branch of its own, which holds the levels of the object
// the path reaches: paths that meet the same tables, the fetched object's among them,
// never share a row by accident, and a path met twice is joined once.
size_t SQLAliases::branchOfPath(const std::vector<core::Ref<FBRelationship>> &relationships,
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
        steps == 1 ? _entity : relationships[steps - 2]->destinationEntity().get();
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

QString SQLAliases::registerInBranch(size_t branch, const FBEntity *entity)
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
QString SQLAliases::aliasOfLevel(size_t branch, const FBEntity *object, const FBEntity *level)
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

// A relationship path resolved from the expression's entity: its last relationship and
// the entity its prefix reaches (the expression's entity for a one-step path). Paths are
// resolved once per expression; an unresolvable path has no relationship.
const SQLAliases::ResolvedPath &SQLAliases::resolvedPath(const QString &path) const
{
    for (const ResolvedPath &known : _resolvedPaths)
        if (known.path == path)
            return known;
    ResolvedPath resolved{path, nullptr, nullptr};
    const FBEntity *e = _entity;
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

void SQLAliases::rememberPath(const QString &path, const FBRelationship *relationship,
                              const FBEntity *prefixDestination) const
{
    for (const ResolvedPath &known : _resolvedPaths)
        if (known.path == path)
            return;
    _resolvedPaths.push_back({path, relationship, prefixDestination});
}

void SQLAliases::openFirstBranch()
{
    if (_branches.empty())
        _branches.emplace_back();
}

QString SQLAliases::tableList() const
{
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

} // namespace keelstone::detail
