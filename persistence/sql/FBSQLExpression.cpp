/*
 * Turns model keys, attributes and resolved relationship paths into quoted column references for
 * one SQL statement, and presents its tables and row layout. A key goes through columnReference,
 * which looks a plain key up directly and sends a dotted one on as a resolved path to
 * sqlStringForAttributePath and columnInBranch. The alias methods forward to one shared alias
 * builder, and _useAliases decides whether columns and tables are written with its aliases.
 * Resolving a path can add aliases, so the table list of a SELECT has to be read after its
 * columns, conditions and orderings have been written.
 */
#include "FBSQLExpression.h"

#include "FBSQLFormatting.h"
#include "SQLAliases_p.h"
#include "SQLErrors_p.h"

#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBRelationship.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/core/values/Value.h>

#include <QStringBuilder>

namespace keelstone {

CORE_DEFINE_CLASS(FBSQLExpression, core::Object, "FBSQLExpression") {}

FBSQLExpression::FBSQLExpression(const core::Ref<FBEntity> &entity) : _entity(entity) {}

FBSQLExpression::~FBSQLExpression() = default;

// Even const lookups can create the builder here, which is why _aliases is mutable. It gets the
// entity as a bare pointer, null for an expression made from plain text.
detail::SQLAliases &FBSQLExpression::aliases() const
{
    if (!_aliases)
        _aliases = std::make_unique<detail::SQLAliases>(_entity.get());
    return *_aliases;
}

core::Ref<FBSQLExpression> FBSQLExpression::expressionForString(const QString &statement)
{
    auto expression = core::make<FBSQLExpression>();
    expression->setStatement(statement);
    return expression;
}

// Only the emptiness of the list decides the comma, so a caller starts from an empty text: adding
// "a" and then "b" gives "a,b".
void FBSQLExpression::appendItemToListString(const QString &item, QString &list)
{
    if (!list.isEmpty())
        list += u',';
    list += item;
}

core::Ref<core::Array> FBSQLExpression::entityAttributesArray() const
{
    // The order must match the objects array below, since keys and values are paired by position;
    // the two keys for joined objects stand last so that they can be cut off.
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
        // An entry without an owner passes only the first three pairs, so its dictionary lacks the
        // owner keys altogether. With location 4 and three attributes its range is (4, 3), a start
        // and a length.
        const size_t n = joined ? 5 : 3;
        entries.push_back(core::Dictionary::withObjectsForKeys(
            std::span<const core::Id>(objects, n), std::span<const core::Id>(keys, n)));
    }
    return core::Array::with(std::move(entries));
}

// Aliases and branches

void FBSQLExpression::registerEntity(const FBEntity *entity)
{
    aliases().registerEntity(entity);
}

void FBSQLExpression::registerEntityWithSuper(const FBEntity *entity)
{
    aliases().registerEntityWithSuper(entity);
}

QString FBSQLExpression::aliasForEntity(const FBEntity *entity) const
{
    return aliases().aliasForEntity(entity);
}

QString FBSQLExpression::aliasForEntityAtIndex(const FBEntity *entity, int index) const
{
    return aliases().aliasForEntityAtIndex(entity, index);
}

core::Ref<core::Dictionary> FBSQLExpression::aliasToTableNameDic() const
{
    return aliases().aliasToTableNameDic();
}

// The reference is to the builder's own set, so a change made through it changes the joins.
std::vector<core::Ref<FBEntity>> &FBSQLExpression::inheritanceSet()
{
    return aliases().inheritanceSet();
}

void FBSQLExpression::newBranch()
{
    aliases().newBranch();
}

int FBSQLExpression::currentBranchIndex() const
{
    return aliases().currentBranchIndex();
}

void FBSQLExpression::setBranchIndex(int index)
{
    aliases().setBranchIndex(index);
}

// NoBranch is the largest int, not -1, so a caller compares with it before using the result as an
// index.
int FBSQLExpression::indexForRelationshipPath(const QString &path) const
{
    return aliases().indexForRelationshipPath(path);
}

// The numbers are simply counted up and do not come from the alias builder: an entity with one
// parent and startIndex 2 gets t2, its parent t3.
QStringList FBSQLExpression::joinEntriesForEntityStartIndex(const FBEntity *entity, int startIndex)
{
    QStringList out;
    int n = startIndex;
    for (const FBEntity *e = entity; e; e = e->parentEntity())
        out << tableNameOfEntity(*e) + QStringLiteral(" as t") + QString::number(n++);
    return out;
}

// An empty array means that the entity itself declares the relationship, nil that the search
// failed, so callers must tell the two apart. Sub-entities are searched depth first, before the
// parents.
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
            // Each level adds its sub-entity after those found deeper. Where A has the sub-entity
            // B, B has C, and C declares the relationship, a search from A gives C, B; the
            // starting entity is not in it.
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

// Column references

QString FBSQLExpression::sqlStringForAttributeNamed(const QString &key)
{
    return columnReference(key, nullptr);
}

QString FBSQLExpression::columnReference(const QString &key, core::Ref<FBAttribute> *resolved)
{
    if (!key.contains(u'.')) {
        core::Ref<FBAttribute> attribute = aliases().findAttribute(_entity.get(), key);
        if (!attribute)
            sqlerrors::raiseInvalidPath(key);
        // Set before the column name is checked.
        if (resolved)
            *resolved = attribute;
        // A plain key is a column of the fetched object, whose levels the first branch
        // holds; a later branch may alias the same table for another object (a self-join).
        if (_useAliases > 0 && !aliases().branches().empty() && !attribute->isFlattened()) {
            if (attribute->columnName().isEmpty())
                sqlerrors::raiseInvalidPath(key);
            // The attribute may be inherited, so the alias is that of the entity it belongs to,
            // looked up in branch 0 whichever branch is selected.
            return aliases().aliasForEntityAtIndex(attribute->entity(), 0) % QStringLiteral(".\"") %
                   attribute->columnName() % u'"';
        }
        return sqlStringForAttribute(attribute);
    }
    const detail::AttributePath path = aliases().resolveKeyPath(key);
    if (resolved)
        *resolved = path.attribute;
    return sqlStringForAttributePath(path);
}

QString FBSQLExpression::sqlStringForAttribute(const core::Ref<FBAttribute> &attribute)
{
    CORE_ASSERT(attribute);
    core::Ref<FBAttribute> a = attribute;
    // A flattened attribute is looked up again by name in its own entity, and the one found
    // supplies the column; if none is found, the given attribute is kept.
    if (a->isFlattened() && a->entity())
        if (auto found = a->entity()->findAttributeNamed(a->name()))
            a = found;
    if (a->columnName().isEmpty())
        sqlerrors::raiseInvalidPath(a->name());
    // Unlike a plain key in columnReference, this alias depends on the branch selected at the time
    // of the call.
    if (_useAliases > 0)
        return aliases().aliasForEntity(a->entity()) % u'.' % u'"' % a->columnName() % u'"';
    return u'"' % a->columnName() % u'"';
}

QString FBSQLExpression::sqlStringForAttributePath(const detail::AttributePath &path)
{
    if (path.relationships.empty() && !path.attribute)
        return {};
    // Only a wholly empty path gives a null text; relationships without a final attribute fail
    // here.
    CORE_ASSERT(path.attribute);
    if (path.relationships.empty())
        return columnInBranch(0, _entity.get(), *path.attribute);
    // The full number of steps is passed, so the branch is that of the object the last
    // relationship reaches, whose destination entity is then used for the level lookup.
    const size_t branch = aliases().branchOfPath(path.relationships, path.relationships.size());
    return columnInBranch(branch, path.relationships.back()->destinationEntity().get(),
                          *path.attribute);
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
    // This has to come before the lookup, which takes a branch by its index and may be the first
    // use of aliases in the statement.
    aliases().openFirstBranch();
    return aliases().aliasOfLevel(branch, object, attribute.entity()) % QStringLiteral(".\"") %
           attribute.columnName() % u'"';
}

QString FBSQLExpression::tableListWithRootEntity(const FBEntity *entity) const
{
    return tableListWithRootEntityAllowJoins(entity, false);
}

// The flag is ignored, so both table list methods give the same text. With aliases the entity is
// ignored too, and the list covers what has been registered so far; without them a null entity
// gives a null text.
QString FBSQLExpression::tableListWithRootEntityAllowJoins(const FBEntity *entity, bool) const
{
    if (useAliases())
        return aliases().tableList();
    return entity ? tableNameOfEntity(*entity) : QString();
}

} // namespace keelstone
