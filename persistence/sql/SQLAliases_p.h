#pragma once

#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Dictionary.h>

#include <QString>

#include <deque>
#include <utility>
#include <vector>

namespace keelstone {

class FBAttribute;
class FBEntity;
class FBRelationship;

namespace detail {

// An ordered name table: table name or relationship path -> alias.
using AliasTable = std::vector<std::pair<QString, QString>>;

// Relationships followed from an expression's entity, then the attribute reached.
struct AttributePath
{
    std::vector<core::Ref<FBRelationship>> relationships;
    core::Ref<FBAttribute> attribute;
};

// The table aliases of one SQL expression, in branches. Every table a SELECT names gets an
// alias t0, t1 ... in the order the tables are first registered; the counter is shared by
// all branches, so no alias repeats. A branch holds one table -> alias table, one
// relationship path -> alias table and the set of entities whose table is joined to their
// parent's. The first branch holds the levels of the fetched object; every relationship
// path has a branch of its own with an alias for each level of the object it reaches. The
// builder also keeps what the expression looked up in the model: table names, attributes
// found by name and resolved relationship paths.
class SQLAliases
{
public:
    // The branch index that selects no branch.
    static constexpr int NoBranch = 2147483647;

    struct Branch
    {
        AliasTable aliasesByTableName;
        AliasTable aliasesByRelationshipPath;
        std::vector<core::Ref<FBEntity>> inheritanceEntities;
    };
    // A relationship path resolved from the expression's entity: its last relationship and
    // the entity its prefix reaches (the expression's entity for a one-step path); nil when
    // a step does not resolve.
    struct ResolvedPath
    {
        QString path;
        const FBRelationship *relationship;
        const FBEntity *prefixDestination;
    };

    explicit SQLAliases(const FBEntity *entity) : _entity(entity) {}

    void registerTableName(const QString &tableName);
    void registerEntity(const FBEntity *entity);
    // The entity and each parent up to the root; each entity with a parent enters the
    // inheritance set, so that its table is joined to its parent's by key.
    void registerEntityWithSuper(const FBEntity *entity);
    // The alias in the selected branch, else the first found from the last branch back;
    // a null text when none has one.
    [[nodiscard]] QString aliasForEntity(const FBEntity *entity) const;
    [[nodiscard]] QString aliasForTableName(const QString &tableName) const;
    // The alias in the branch at the index, which must exist.
    [[nodiscard]] QString aliasForEntityAtIndex(const FBEntity *entity, int index) const;
    [[nodiscard]] QString aliasForTableNameAtIndex(const QString &tableName, int index) const;
    // Alias -> table name over all branches.
    [[nodiscard]] core::Ref<core::Dictionary> aliasToTableNameDic() const;
    // The current branch's tables; opens the first branch when there is none.
    AliasTable &aliasesByTableNameDic();
    AliasTable &aliasesByRelationshipPath();
    std::vector<core::Ref<FBEntity>> &inheritanceSet();
    void newBranch() { _branches.emplace_back(); }
    [[nodiscard]] int currentBranchIndex() const { return int(_branches.size()) - 1; }
    void setBranchIndex(int index) { _branchIndex = index; }
    // The first branch that knows the path; NoBranch when none does.
    [[nodiscard]] int indexForRelationshipPath(const QString &path) const;
    // Whether the path reaches a table the current branch knows under an alias that
    // belongs to another relationship path (or to the fetched entity itself).
    [[nodiscard]] bool shouldCreateNewBranchForAttributePath(const AttributePath &path);

    // The branch of the object the first `steps` relationships reach, made (with the
    // levels its join leaves from) when the path is new.
    size_t branchOfPath(const std::vector<core::Ref<FBRelationship>> &relationships, size_t steps);
    // The alias of one level of the object a branch holds; the levels from the object's own
    // up to it are registered, each joined to its parent by key.
    QString aliasOfLevel(size_t branch, const FBEntity *object, const FBEntity *level);
    // Opens the first branch when there is none.
    void openFirstBranch();
    [[nodiscard]] const std::vector<Branch> &branches() const { return _branches; }
    // "table as alias" of every alias of every branch, joined by ",".
    [[nodiscard]] QString tableList() const;

    // Look-ups, each made once per expression.
    [[nodiscard]] const QString &tableNameOf(const FBEntity *entity) const;
    [[nodiscard]] core::Ref<FBAttribute> findAttribute(const FBEntity *entity,
                                                       const QString &name) const;
    [[nodiscard]] const ResolvedPath &resolvedPath(const QString &path) const;
    // A key path from the expression's entity, a flattened relationship replaced by the
    // steps of its definition; raises "Invalid path %@!" for a step that does not resolve
    // and "Unsupported key path %@" for one that no join condition can follow.
    [[nodiscard]] AttributePath resolveKeyPath(const QString &key) const;

private:
    [[nodiscard]] const Branch *selectedBranch() const;
    Branch &currentBranch();
    QString registerInBranch(size_t branch, const FBEntity *entity);
    const FBEntity *appendJoinedSteps(std::vector<core::Ref<FBRelationship>> &steps,
                                      const FBEntity *from, core::Ref<FBRelationship> r,
                                      const QString &key,
                                      std::vector<const FBRelationship *> &expanding) const;
    void rememberPath(const QString &path, const FBRelationship *relationship,
                      const FBEntity *prefixDestination) const;

    const FBEntity *_entity;
    std::vector<Branch> _branches;
    std::int32_t _aliasCounter = 0;
    std::int32_t _branchIndex = NoBranch;
    struct FoundAttribute
    {
        const FBEntity *entity;
        QString name;
        core::Ref<FBAttribute> attribute;
    };
    mutable std::vector<std::pair<const FBEntity *, QString>> _tableNames;
    mutable std::vector<FoundAttribute> _foundAttributes;
    mutable std::deque<ResolvedPath> _resolvedPaths; // a deque: answered references stay valid
};

} // namespace detail
} // namespace keelstone
