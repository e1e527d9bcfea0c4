#pragma once

#include <persistence/KeelstoneExport.h>

#include <persistence/model/FBJoinSemantic.h>
#include <persistence/qualifiers/FBQualifierSQLRenderer.h>
#include <persistence/sql/FBRowLayout.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Selector.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace keelstone {

class FBAttribute;
class FBDatabaseChannel;
class FBEntity;
class FBFetchSpecification;
class FBModel;
class FBObject;
class FBQualifier;
class FBRelationship;

namespace detail {
class CascadeGenerator;
class SchemaGenerator;
class SchemaUpdateGenerator;
class SelectGenerator;
class SQLAliases;
class WriteGenerator;
struct AttributePath;
} // namespace detail

// One generated FrontBase SQL statement. The class operations are the only way the
// library makes SQL from the model: each builds a fresh expression for one entity, which
// collects the pieces of a statement (column list, tables and their aliases, join
// conditions, condition text, ordering) and keeps the finished text in statement().
//
// Every key reaches a column only through the model: a key or key path that names no
// attribute raises the internal-inconsistency exception "Invalid path %@!" instead of
// being written. Values are written as literals by column type (formatValueForAttribute);
// a value that cannot be written for its type raises "FBGeneralAdaptorException".
//
// Inside a SELECT every table has an alias t0, t1 ...; the fetched entity's table is t0.
// A branch is one set of aliases: the first holds the levels of the fetched object, and
// every relationship path that a key, a sort key or a joined object follows has a branch
// of its own with an alias for each level it reaches, however the paths share tables. A
// path met again is joined once. Outside a SELECT no aliases are used.
//
// Behind the class operations an alias and branch builder keeps the aliases, and one
// generator per kind of statement (SELECT, writes, schema, schema update, cascading
// deletes) fills in the expression.
class KEELSTONE_EXPORT FBSQLExpression : public core::Object, public FBQualifierSQLRenderer
{
    CORE_OBJECT(FBSQLExpression)
public:
    // The branch index that selects no branch.
    static constexpr int NoBranch = 2147483647;

    explicit FBSQLExpression(const core::Ref<FBEntity> &entity = {});
    ~FBSQLExpression() override;

    // An expression without entity whose statement is the text.
    static core::Ref<FBSQLExpression> expressionForString(const QString &statement);

    // The SELECT of every object of the entity that the query's qualifier (nil: all)
    // admits, sorted by its orderings. Mandatory to-one relationships to entities without
    // sub-entities are joined into the same row. The query's entity name is not
    // consulted: the fetch asks once per entity of an inheritance tree.
    static core::Ref<FBSQLExpression> selectStatementForFetchSpecificationEntity(
        const core::Ref<FBFetchSpecification> &fetchSpecification,
        const core::Ref<FBEntity> &entity);
    // The SELECT of exactly the given attributes; the lock flag changes nothing.
    static core::Ref<FBSQLExpression> selectStatementForAttributesLockFetchSpecificationEntity(
        const std::vector<core::Ref<FBAttribute>> &attributes, bool lock,
        const core::Ref<FBFetchSpecification> &fetchSpecification,
        const core::Ref<FBEntity> &entity);

    [[nodiscard]] const QString &statement() const { return _statement; }
    [[nodiscard]] const core::Ref<FBEntity> &entity() const { return _entity; }
    // The column list of a SELECT or INSERT, the assignments of an UPDATE.
    [[nodiscard]] const QString &listString() const { return _listString; }
    // A null text when there is no condition.
    [[nodiscard]] const QString &whereClauseString() const { return _whereClauseString; }
    // The row layout of a SELECT: one entry per object of a fetched row, in column order.
    [[nodiscard]] const FBRowLayout &rowLayout() const { return _rowLayout; }
    // The row layout as dictionaries, one per entry: "attributes" (array of FBAttribute),
    // "entity", "range" (a range value of the object's columns) and, for a joined object,
    // "ownerIndex" and "detailKey".
    [[nodiscard]] core::Ref<core::Array> entityAttributesArray() const;
    // Whether column references carry table aliases: while a SELECT is prepared.
    [[nodiscard]] bool useAliases() const { return _useAliases > 0; }

    // Aliases and branches.
    void registerEntity(const FBEntity *entity);
    // The entity and each parent up to the root; each entity with a parent enters the
    // inheritance set, so that its table is joined to its parent's by key.
    void registerEntityWithSuper(const FBEntity *entity);
    // The alias in the selected branch, else the first found from the last branch back;
    // a null text when none has one.
    [[nodiscard]] QString aliasForEntity(const FBEntity *entity) const;
    // The alias in the branch at the index, which must exist.
    [[nodiscard]] QString aliasForEntityAtIndex(const FBEntity *entity, int index) const;
    // Alias -> table name over all branches.
    [[nodiscard]] core::Ref<core::Dictionary> aliasToTableNameDic() const;
    // The current branch's entities whose table is joined to their parent's; opens the
    // first branch when there is none.
    std::vector<core::Ref<FBEntity>> &inheritanceSet();
    void newBranch();
    [[nodiscard]] int currentBranchIndex() const;
    void setBranchIndex(int index);
    // The first branch that knows the path; NoBranch when none does.
    [[nodiscard]] int indexForRelationshipPath(const QString &path) const;
    // "table as tN" for the entity and each parent, N from startIndex upward.
    [[nodiscard]] static QStringList joinEntriesForEntityStartIndex(const FBEntity *entity,
                                                                    int startIndex);
    // The entities between the entity and the one that declares the relationship; nil when
    // the declaring entity is not met.
    [[nodiscard]] static core::Ref<core::Array>
    relatedEntitiesForEntityNextRelationship(const core::Ref<FBEntity> &entity,
                                             const core::Ref<FBRelationship> &relationship);

    // Conditions, rendered by the qualifiers through these (each answers the condition
    // text, or a null text for none). Values are written as literals for the key's
    // attribute, texts prepared first. A list condition over no values is written as a
    // condition that is never true ("1 = 0"), or always true ("1 = 1") where the list's
    // negation or every-member test is asked.
    QString sqlStringForKeyValueQualifier(const FBKeyValueQualifier &qualifier) override;
    QString sqlStringForKeyComparisonQualifier(const FBKeyComparisonQualifier &qualifier) override;
    QString sqlStringForKeyIsNullQualifier(const FBKeyIsNullQualifier &qualifier) override;
    QString sqlStringForKeyIsNotNullQualifier(const FBKeyIsNotNullQualifier &qualifier) override;
    QString sqlStringForInQualifier(const FBInQualifier &qualifier) override;
    QString sqlStringForNotInQualifier(const FBNotInQualifier &qualifier) override;
    // The relationship must be flattened over a join table (two steps).
    QString sqlStringForKeyArrayQualifier(const FBKeyArrayQualifier &qualifier) override;
    // The qualifier's text unchanged: it is the application's own SQL, never user input.
    QString sqlStringForSQLQualifier(const FBSQLQualifier &qualifier) override;
    // Raises the internal-inconsistency exception "Flattened relationships must not
    // contain multi join relationships" for a step of more than one join.
    QString sqlStringForIntermediateQualifier(const FBIntermediateQualifier &qualifier) override;
    QString
    sqlStringForConjoinedQualifiers(const std::vector<core::Ref<FBQualifier>> &qualifiers) override;
    QString
    sqlStringForDisjoinedQualifiers(const std::vector<core::Ref<FBQualifier>> &qualifiers) override;
    // The SQL operator of a comparison selector; a null text for any other.
    [[nodiscard]] static QString sqlStringForSelectorValue(core::Selector selector,
                                                           const core::Id &value);

    // Literals and formats.
    // The literal of a value by its attribute's column type; FBNull gives NULL.
    [[nodiscard]] static QString formatValueForAttribute(const core::Id &value,
                                                         const FBAttribute *attribute);
    // A prepared text (single quotes doubled) between single quotes. A null text raises
    // the internal-inconsistency exception "String should not be nil!"; a text that is not
    // prepared raises "FBGeneralAdaptorException".
    [[nodiscard]] static QString formatStringValue(const QString &text);
    [[nodiscard]] static QString formatBit(const QByteArray &data);
    // The format with its first "%P" replaced by the text; no format: the text.
    [[nodiscard]] static QString formatSQLStringFormat(const QString &text, const QString &format);
    [[nodiscard]] QString sqlStringForValueAttributeNamed(const core::Id &value,
                                                          const QString &name) const;

    // Writes, row privileges and key statements. Rows map attribute names to values in
    // external form (character texts prepared, FBNull for NULL); statements follow the
    // row's key order. The qualifier must render a condition.
    static core::Ref<FBSQLExpression>
    insertStatementForRowEntity(const core::Ref<core::Dictionary> &row,
                                const core::Ref<FBEntity> &entity);
    static core::Ref<FBSQLExpression>
    updateStatementForRowQualifierEntity(const core::Ref<core::Dictionary> &row,
                                         const core::Ref<FBQualifier> &qualifier,
                                         const core::Ref<FBEntity> &entity);
    static core::Ref<FBSQLExpression>
    deleteStatementWithQualifierEntity(const core::Ref<FBQualifier> &qualifier,
                                       const core::Ref<FBEntity> &entity);
    // One DELETE per level, the entity's own first, then each parent up to the root.
    static std::vector<core::Ref<FBSQLExpression>>
    deleteStatementsWithQualifierEntity(const core::Ref<FBQualifier> &qualifier,
                                        const core::Ref<FBEntity> &entity);
    // The mask has three bits (select, update, delete) per class of user: owner 0x1-0x4,
    // group 0x8-0x20, everybody 0x40-0x100. The owner always keeps SELECT.
    static core::Ref<FBSQLExpression>
    privilegesStatementWithQualifierEntityMask(const core::Ref<FBQualifier> &qualifier,
                                               const core::Ref<FBEntity> &entity,
                                               std::uint32_t mask);
    static core::Ref<FBSQLExpression>
    setOwnerStatementWithQualifierEntityOwner(const core::Ref<FBQualifier> &qualifier,
                                              const core::Ref<FBEntity> &entity,
                                              const QString &owner);
    static core::Ref<FBSQLExpression>
    setGroupStatementWithQualifierEntityGroup(const core::Ref<FBQualifier> &qualifier,
                                              const core::Ref<FBEntity> &entity,
                                              const QString &group);
    // The root table's key counter: one counter for a whole inheritance tree.
    static core::Ref<FBSQLExpression>
    fixStatementForPrimaryKeyCounter(const core::Ref<FBEntity> &entity);
    static core::Ref<FBSQLExpression>
    selectStatementForPrimaryKey(const core::Ref<FBEntity> &entity);

    // The statements that delete the object and everything its Cascade relationships
    // reach, without fetching: for each Cascade relationship with a value, the statements of
    // the paths below it, then its own DELETE statements; the object's own rows, one DELETE
    // per level, come last. A relationship already in the path more than `recursions` times
    // is not descended again; the SELECT of its destination keys then goes to `expression`,
    // which is set to nil on entry to every step of the walk. Each SELECT of destination
    // keys is added to `selectStatements` under the destination entity's name. A Deny
    // relationship with a value raises "FBDeleteFailureException" "Deletion denied (E::R)".
    static std::vector<core::Ref<FBSQLExpression>>
    deleteStatementsForObjectSelectStatementsRecursionsExpression(
        FBObject &object, const core::Ref<core::MutableDictionary> &selectStatements,
        std::uint32_t recursions, core::Ref<FBSQLExpression> *expression);
    // Cascading deletes along relationship paths, without fetching: the DELETE of every
    // table of the destination's inheritance tree (sub-entities before their parents, the
    // destination's own table last), and the SELECT of the destination keys.
    static std::vector<core::Ref<FBSQLExpression>>
    deleteStatementsForPathKey(const std::vector<core::Ref<FBRelationship>> &path, int key);
    static core::Ref<FBSQLExpression>
    selectStatementForPathKey(const std::vector<core::Ref<FBRelationship>> &path, int key);

    // Schema statements, in the order they are to be run.
    static std::vector<core::Ref<FBSQLExpression>>
    createSchemaStatementsForSchemaAuthorization(const QString &schema,
                                                 const QString &authorization);
    static std::vector<core::Ref<FBSQLExpression>>
    dropSchemaStatementsForSchema(const QString &schema);
    static std::vector<core::Ref<FBSQLExpression>>
    createTableStatementsForEntity(const core::Ref<FBEntity> &entity);
    static std::vector<core::Ref<FBSQLExpression>>
    statementsToInsertColumnForAttribute(const core::Ref<FBAttribute> &attribute);
    static std::vector<core::Ref<FBSQLExpression>>
    createViewStatementsForEntity(const core::Ref<FBEntity> &entity);
    static std::vector<core::Ref<FBSQLExpression>>
    dropViewStatementsForViewNamed(const QString &view);
    static std::vector<core::Ref<FBSQLExpression>>
    dropTableStatementsForTableNamed(const QString &table);
    static std::vector<core::Ref<FBSQLExpression>>
    statementsToDeleteColumnNamedInTableNamed(const QString &column, const QString &table);
    static std::vector<core::Ref<FBSQLExpression>>
    statementsToDropConstraintFromTable(const QString &constraint, const QString &table);
    static std::vector<core::Ref<FBSQLExpression>>
    primaryKeyConstraintStatementsForEntity(const core::Ref<FBEntity> &entity);
    static std::vector<core::Ref<FBSQLExpression>>
    foreignKeyConstraintStatementsForRelationship(const core::Ref<FBRelationship> &relationship);
    static std::vector<core::Ref<FBSQLExpression>>
    statementsToConvertTypeOfAttribute(const core::Ref<FBAttribute> &attribute);

    // Schema update: the statements above that bring the schema (nil: the session's
    // current one) in line with the model, read from the server through the channel;
    // nothing is changed on the server. nil when the schema is missing or cannot be read.
    // Without destruction no table, column or view the model lacks is dropped.
    static std::optional<std::vector<core::Ref<FBSQLExpression>>>
    statementsToUpdateSchemaForModelDatabaseChannelAllowDestruction(
        const QString &schema, const core::Ref<FBModel> &model,
        const core::Ref<FBDatabaseChannel> &channel, bool allowDestruction);
    static std::optional<std::vector<core::Ref<FBSQLExpression>>>
    statementsToUpdateSchemaForModelDatabaseChannel(const QString &schema,
                                                    const core::Ref<FBModel> &model,
                                                    const core::Ref<FBDatabaseChannel> &channel);
    // Key constraints: drops of those on other columns, then primary keys, then foreign
    // keys.
    static std::optional<std::vector<core::Ref<FBSQLExpression>>>
    statementsToUpdateConstraintsForModelDatabaseChannel(
        const QString &schema, const core::Ref<FBModel> &model,
        const core::Ref<FBDatabaseChannel> &channel);
    // Constraint names in the server's answers; a null text when none.
    [[nodiscard]] static QString notNullConstraintColumn(const core::Ref<core::Array> &checks,
                                                         const QString &column);
    [[nodiscard]] static QString
    primaryKeyConstraintEntity(const core::Ref<core::Dictionary> &primaryKey,
                               const FBEntity &entity);
    [[nodiscard]] static QString
    invalidPrimaryKeyConstraintEntity(const core::Ref<core::Dictionary> &primaryKey,
                                      const FBEntity &entity);
    [[nodiscard]] static QString
    foreignKeyConstraintRelationship(const core::Ref<core::Array> &foreignKeys,
                                     const FBRelationship &relationship);
    [[nodiscard]] static QStringList
    invalidForeignKeyConstraintsEntity(const core::Ref<core::Array> &foreignKeys,
                                       const FBEntity &entity);
    // Whether the server's column (EXTRACT's "DATATYPE", "WIDTH", "SCALE") declares
    // another type than the attribute.
    [[nodiscard]] static bool
    declarationDiffersForAttribute(const core::Ref<core::Dictionary> &column,
                                   const FBAttribute &attribute);

    QString description() const override { return _statement; }

private:
    friend class detail::CascadeGenerator;
    friend class detail::SchemaGenerator;
    friend class detail::SchemaUpdateGenerator;
    friend class detail::SelectGenerator;
    friend class detail::WriteGenerator;

    void setStatement(const QString &statement) { _statement = statement; }
    void setUseAliases(bool useAliases) { _useAliases = useAliases ? 1 : 0; }
    [[nodiscard]] const QString &valueString() const { return _valueString; }
    [[nodiscard]] const QString &joinClauseString() const { return _joinClauseString; }
    [[nodiscard]] const QString &orderByString() const { return _orderByString; }
    // A no-op: no join text is placed inside single conditions (a null text).
    [[nodiscard]] QString joinClauseForBranchIndex(int) const { return {}; }
    // Appends the item to a comma-separated list.
    static void appendItemToListString(const QString &item, QString &list);
    // The alias and branch builder, made on first use: most statements but SELECTs need
    // none.
    detail::SQLAliases &aliases() const;

    // Column references: a key (or key path) of the expression's entity, an attribute, a
    // resolved path. With aliases, a path's column carries the alias of its branch.
    [[nodiscard]] QString sqlStringForAttributeNamed(const QString &key);
    [[nodiscard]] QString sqlStringForAttribute(const core::Ref<FBAttribute> &attribute);
    // A null text for an empty path.
    [[nodiscard]] QString sqlStringForAttributePath(const detail::AttributePath &path);
    // The column of a key; the attribute reached when asked for.
    QString columnReference(const QString &key, core::Ref<FBAttribute> *resolved);
    QString columnInBranch(size_t branch, const FBEntity *object, const FBAttribute &attribute);
    // The tables of the statement: with aliases, "table as alias" for every alias; without,
    // the entity's table.
    [[nodiscard]] QString tableListWithRootEntity(const FBEntity *entity) const;
    [[nodiscard]] QString tableListWithRootEntityAllowJoins(const FBEntity *entity,
                                                            bool allowJoins) const;

    // Conditions.
    [[nodiscard]] QString sqlStringForQualifier(const core::Ref<FBQualifier> &qualifier);
    void registerKeyPath(const QString &key);
    // The branch of a key's to-one steps and the entity of the object they reach; the
    // fetched object's (branch 0) when it has none.
    std::pair<size_t, const FBEntity *> branchOfToOneSteps(const QString &key);
    QString columnOperand(const QString &key, bool allowPaths,
                          core::Ref<FBAttribute> *attribute = nullptr);
    QString literalForAttribute(const core::Id &value, const core::Ref<FBAttribute> &attribute);
    QString compound(const std::vector<core::Ref<FBQualifier>> &qualifiers,
                     const QString &connective);

    core::Ref<FBEntity> _entity;
    QString _listString;
    QString _valueString;
    QString _orderByString;
    QString _joinClauseString;
    QString _whereClauseString;
    QString _statement;
    mutable std::unique_ptr<detail::SQLAliases> _aliases;
    FBRowLayout _rowLayout;
    std::int32_t _useAliases = 0;
};

} // namespace keelstone
