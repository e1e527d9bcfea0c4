/*
 * Builds the statements that change rows: INSERT, UPDATE and DELETE, those that set a row's
 * privileges, owner or group, and two short ones for unique key values. The public factories check
 * their arguments, make a fresh FBSQLExpression for one entity and hand it to a temporary
 * WriteGenerator. The generator gathers columns, values and condition in the expression's string
 * members and then joins them into its final statement text. The two key statements need no
 * generator, as their text is complete at once. Errors are raised as exceptions, so a caller gets
 * either a finished expression or none.
 */
#include "FBSQLExpression.h"

#include "FBSQLFormatting.h"
#include "SQLErrors_p.h"

#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/qualifiers/FBQualifier.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/String.h>

namespace keelstone {

namespace {

// Being noreturn, it lets the checks stand as plain statements: the code after them can rely on
// the argument being there.
[[noreturn]] void invalidArgument(const QString &reason)
{
    core::Exception::raise(core::InvalidArgumentException, reason);
}

// The qualifier is tested first, so if both are nil the message names the qualifier.
void checkQualifierAndEntity(const core::Ref<FBQualifier> &qualifier,
                             const core::Ref<FBEntity> &entity)
{
    if (!qualifier)
        invalidArgument(QStringLiteral("qualifier must not be nil!"));
    if (!entity)
        invalidArgument(QStringLiteral("entity must not be nil!"));
}

QString privilegeText(bool select, bool update, bool del)
{
    // All three rights shorten to "*"; otherwise the granted ones are joined with a plus, so
    // select and update give SELECT+UPDATE. With no right granted the result is empty, which
    // callers use to drop the whole clause.
    if (select && update && del)
        return QStringLiteral("*");
    QStringList list;
    if (select)
        list << QStringLiteral("SELECT");
    if (update)
        list << QStringLiteral("UPDATE");
    if (del)
        list << QStringLiteral("DELETE");
    return list.join(u'+');
}

// A user or group name as a delimited identifier.
QString userName(const QString &name)
{
    // A delimited name keeps its case in SQL, whereas an undelimited one is folded to upper case.
    // Raising the case first makes "smith" meet a user that was created as plain smith.
    return FBSQLFormatting::quotedName(name.toUpper());
}

} // namespace

namespace detail {

// The INSERT, UPDATE and DELETE statements of one expression, and its statements that set
// a row's privileges, owner or group. Column references carry no aliases; a condition
// must render.
class WriteGenerator
{
public:
    // Holds the expression by reference and writes its results there, so it is meant for one
    // preparation on a new expression.
    explicit WriteGenerator(FBSQLExpression &expression) : _e(expression) {}

    // The row may be nil; the statement then names no columns.
    void prepareInsertExpressionWithRow(const core::Ref<core::Dictionary> &row);
    // The row must not be nil, and each of its keys must name an attribute of the entity.
    void prepareUpdateExpressionWithRowQualifier(const core::Ref<core::Dictionary> &row,
                                                 const core::Ref<FBQualifier> &qualifier);
    void prepareDeleteExpressionForQualifier(const core::Ref<FBQualifier> &qualifier);
    // The mask holds three bits each for owner, group and everybody, lowest first, in the order
    // select, update, delete.
    void preparePrivilegesExpressionForQualifierMask(const core::Ref<FBQualifier> &qualifier,
                                                     std::uint32_t mask);
    void prepareSetOwnerExpressionForQualifierOwner(const core::Ref<FBQualifier> &qualifier,
                                                    const QString &owner);
    void prepareSetGroupExpressionForQualifierGroup(const core::Ref<FBQualifier> &qualifier,
                                                    const QString &group);

private:
    // The qualifier's condition text; raises when it renders none, so that a write
    // statement never goes out without its condition.
    QString conditionForQualifier(const core::Ref<FBQualifier> &qualifier);
    // Appends to the column list and the value list together, which keeps the two in step.
    void addInsertListAttributeValue(const core::Ref<FBAttribute> &attribute,
                                     const core::Id &value);
    // The row doesn't enter the text here; its content has already been turned into the two lists.
    [[nodiscard]] static QString assembleInsertStatementWithRowTableListColumnListValueList(
        const core::Ref<core::Dictionary> &row, const QString &tableList, const QString &columnList,
        const QString &valueList);
    void addUpdateListAttributeValue(const core::Ref<FBAttribute> &attribute,
                                     const core::Id &value);
    // Row and qualifier are not read; the update list and the condition text already stand for
    // them.
    [[nodiscard]] static QString
    assembleUpdateStatementWithRowQualifierTableListUpdateListWhereClause(
        const core::Ref<core::Dictionary> &row, const core::Ref<FBQualifier> &qualifier,
        const QString &tableList, const QString &updateList, const QString &whereClause);
    [[nodiscard]] static QString
    assembleDeleteStatementTableListWhereClause(const QString &tableList,
                                                const QString &whereClause);

    FBSQLExpression &_e;
};

} // namespace detail

// Only the entity is required. A nil row is accepted here, unlike in
// updateStatementForRowQualifierEntity.
core::Ref<FBSQLExpression>
FBSQLExpression::insertStatementForRowEntity(const core::Ref<core::Dictionary> &row,
                                             const core::Ref<FBEntity> &entity)
{
    if (!entity)
        invalidArgument(QStringLiteral("entity must not be nil!"));
    auto expression = core::make<FBSQLExpression>(entity);
    detail::WriteGenerator(*expression).prepareInsertExpressionWithRow(row);
    return expression;
}

core::Ref<FBSQLExpression>
FBSQLExpression::updateStatementForRowQualifierEntity(const core::Ref<core::Dictionary> &row,
                                                      const core::Ref<FBQualifier> &qualifier,
                                                      const core::Ref<FBEntity> &entity)
{
    // Checked ahead of the generator, whose own assertion covers the row but reports it less
    // clearly.
    if (!row || !qualifier)
        invalidArgument(QStringLiteral("row and qualifier must not be nil!"));
    if (!entity)
        invalidArgument(QStringLiteral("entity must not be nil!"));
    auto expression = core::make<FBSQLExpression>(entity);
    detail::WriteGenerator(*expression).prepareUpdateExpressionWithRowQualifier(row, qualifier);
    return expression;
}

core::Ref<FBSQLExpression>
FBSQLExpression::deleteStatementWithQualifierEntity(const core::Ref<FBQualifier> &qualifier,
                                                    const core::Ref<FBEntity> &entity)
{
    checkQualifierAndEntity(qualifier, entity);
    auto expression = core::make<FBSQLExpression>(entity);
    detail::WriteGenerator(*expression).prepareDeleteExpressionForQualifier(qualifier);
    return expression;
}

std::vector<core::Ref<FBSQLExpression>>
FBSQLExpression::deleteStatementsWithQualifierEntity(const core::Ref<FBQualifier> &qualifier,
                                                     const core::Ref<FBEntity> &entity)
{
    checkQualifierAndEntity(qualifier, entity);
    std::vector<core::Ref<FBSQLExpression>> out;
    // One statement for each level, from the given entity up to the root, so that a level's rows
    // go before those of its parent. For C with parent B and root A the order is C, B, A. The same
    // qualifier is rendered anew for each level; if it yields no condition at one of them, the
    // exception discards the statements already built.
    for (FBEntity *e = entity.get(); e; e = e->parentEntity())
        out.push_back(deleteStatementWithQualifierEntity(qualifier, core::Ref<FBEntity>(e)));
    return out;
}

core::Ref<FBSQLExpression> FBSQLExpression::privilegesStatementWithQualifierEntityMask(
    const core::Ref<FBQualifier> &qualifier, const core::Ref<FBEntity> &entity, std::uint32_t mask)
{
    checkQualifierAndEntity(qualifier, entity);
    auto expression = core::make<FBSQLExpression>(entity);
    detail::WriteGenerator(*expression)
        .preparePrivilegesExpressionForQualifierMask(qualifier, mask);
    return expression;
}

core::Ref<FBSQLExpression>
FBSQLExpression::setOwnerStatementWithQualifierEntityOwner(const core::Ref<FBQualifier> &qualifier,
                                                           const core::Ref<FBEntity> &entity,
                                                           const QString &owner)
{
    checkQualifierAndEntity(qualifier, entity);
    auto expression = core::make<FBSQLExpression>(entity);
    detail::WriteGenerator(*expression)
        .prepareSetOwnerExpressionForQualifierOwner(qualifier, owner);
    return expression;
}

core::Ref<FBSQLExpression>
FBSQLExpression::setGroupStatementWithQualifierEntityGroup(const core::Ref<FBQualifier> &qualifier,
                                                           const core::Ref<FBEntity> &entity,
                                                           const QString &group)
{
    checkQualifierAndEntity(qualifier, entity);
    auto expression = core::make<FBSQLExpression>(entity);
    detail::WriteGenerator(*expression)
        .prepareSetGroupExpressionForQualifierGroup(qualifier, group);
    return expression;
}

core::Ref<FBSQLExpression>
FBSQLExpression::fixStatementForPrimaryKeyCounter(const core::Ref<FBEntity> &entity)
{
    CORE_ASSERT(entity);
    // The key attribute comes from the entity itself, while the table below is the root's, so
    // whichever level of a hierarchy is passed, the statement addresses the same table.
    core::Ref<FBAttribute> key = entity->primaryKeyAttribute();
    return expressionForString(QStringLiteral("SET UNIQUE FOR ") +
                               tableNameOfEntity(*entity->rootEntity()) + QStringLiteral(" (") +
                               (key ? key->columnName() : QString()) + QStringLiteral(");"));
}

core::Ref<FBSQLExpression>
FBSQLExpression::selectStatementForPrimaryKey(const core::Ref<FBEntity> &entity)
{
    CORE_ASSERT(entity);
    // Uses the root's table as fixStatementForPrimaryKeyCounter does; the two have to agree, or
    // one would work on a different table's values than the other.
    return expressionForString(QStringLiteral("SELECT UNIQUE FROM ") +
                               tableNameOfEntity(*entity->rootEntity()) + u';');
}

namespace detail {

// Conditions

QString WriteGenerator::conditionForQualifier(const core::Ref<FBQualifier> &qualifier)
{
    QString condition = _e.sqlStringForQualifier(qualifier);
    // A qualifier can be present and still render to nothing. Raising here keeps such a qualifier
    // from widening a write to the whole table.
    if (condition.isEmpty())
        invalidArgument(QStringLiteral("qualifier has no SQL condition!"));
    return condition;
}

// INSERT

void WriteGenerator::prepareInsertExpressionWithRow(const core::Ref<core::Dictionary> &row)
{
    CORE_ASSERT(_e._entity);
    // With a nil row, or one whose keys all belong to other levels, neither list is touched, and
    // the assembly chooses the form without columns.
    if (row) {
        for (const auto &entry : *row) {
            // Keys of other levels of the object belong to other statements.
            if (core::Ref<FBAttribute> attribute =
                    _e._entity->attributeNamed(core::textOf(entry.key)))
                addInsertListAttributeValue(attribute, entry.value);
        }
    }
    // The table list is asked for without joins, since each write names the table of one level.
    _e._statement = assembleInsertStatementWithRowTableListColumnListValueList(
        row, _e.tableListWithRootEntity(_e._entity.get()), _e._listString, _e._valueString);
}

void WriteGenerator::addInsertListAttributeValue(const core::Ref<FBAttribute> &attribute,
                                                 const core::Id &value)
{
    // Column and value are appended in the same call, so the nth value belongs to the nth column
    // whatever order the dictionary yields its entries in.
    FBSQLExpression::appendItemToListString(_e.sqlStringForAttribute(attribute), _e._listString);
    // The value is first rendered as SQL text for its attribute, then passed through the
    // attribute's write format; the other way round the format would see a raw value.
    FBSQLExpression::appendItemToListString(
        FBSQLExpression::formatSQLStringFormat(
            _e.sqlStringForValueAttributeNamed(value, attribute->name()), attribute->writeFormat()),
        _e._valueString);
}

QString WriteGenerator::assembleInsertStatementWithRowTableListColumnListValueList(
    const core::Ref<core::Dictionary> &, const QString &tableList, const QString &columnList,
    const QString &valueList)
{
    // The test is for null, not empty: null means that nothing was ever appended. The text is then
    // INSERT INTO table VALUES (); with no column list.
    if (columnList.isNull())
        return QStringLiteral("INSERT INTO ") + tableList + QStringLiteral(" VALUES (") +
               valueList + QStringLiteral(");");
    if (tableList.isEmpty())
        core::Log::warning(QStringLiteral("tableList ") + tableList);
    return QStringLiteral("INSERT INTO ") + tableList + QStringLiteral(" (") + columnList +
           QStringLiteral(") VALUES (") + valueList + QStringLiteral(");");
}

// UPDATE

void WriteGenerator::prepareUpdateExpressionWithRowQualifier(
    const core::Ref<core::Dictionary> &row, const core::Ref<FBQualifier> &qualifier)
{
    CORE_ASSERT(_e._entity && row);
    for (const auto &entry : *row) {
        const QString key = core::textOf(entry.key);
        core::Ref<FBAttribute> attribute = _e._entity->attributeNamed(key);
        // Stricter than INSERT, which skips foreign keys: an unknown key raises, so a change is
        // not dropped silently.
        if (!attribute)
            core::Exception::raise(core::InternalInconsistencyException,
                                   _e._entity->name() + QStringLiteral(" has not attribute ") +
                                       key);
        addUpdateListAttributeValue(attribute, entry.value);
    }
    // Rendered before the text is put together, so a qualifier without a condition raises while
    // the statement is still unset.
    _e._whereClauseString = conditionForQualifier(qualifier);
    _e._statement = assembleUpdateStatementWithRowQualifierTableListUpdateListWhereClause(
        row, qualifier, _e.tableListWithRootEntity(_e._entity.get()), _e._listString,
        _e._whereClauseString);
}

void WriteGenerator::addUpdateListAttributeValue(const core::Ref<FBAttribute> &attribute,
                                                 const core::Id &value)
{
    // The column name is written directly here rather than through sqlStringForAttribute, so a
    // missing one has to be caught on the spot.
    if (attribute->columnName().isEmpty())
        sqlerrors::raiseInvalidPath(attribute->name());
    // Each item is a complete assignment: a column named price gives "price" = followed by the
    // formatted value. Name and value share one list, so no second list has to be kept in step.
    FBSQLExpression::appendItemToListString(
        u'"' + attribute->columnName() + QStringLiteral("\" = ") +
            FBSQLExpression::formatSQLStringFormat(
                _e.sqlStringForValueAttributeNamed(value, attribute->name()),
                attribute->writeFormat()),
        _e._listString);
}

QString WriteGenerator::assembleUpdateStatementWithRowQualifierTableListUpdateListWhereClause(
    const core::Ref<core::Dictionary> &, const core::Ref<FBQualifier> &, const QString &tableList,
    const QString &updateList, const QString &whereClause)
{
    // WHERE is written unconditionally; that is sound because conditionForQualifier has already
    // refused an empty condition.
    return QStringLiteral("UPDATE ") + tableList + QStringLiteral(" SET ") + updateList +
           QStringLiteral(" WHERE ") + whereClause + u';';
}

// DELETE, privileges, owner and group

void WriteGenerator::prepareDeleteExpressionForQualifier(const core::Ref<FBQualifier> &qualifier)
{
    CORE_ASSERT(_e._entity);
    // As in the other writes, the condition comes first, so that nothing is assembled if it can't
    // be rendered.
    _e._whereClauseString = conditionForQualifier(qualifier);
    _e._statement = assembleDeleteStatementTableListWhereClause(
        _e.tableListWithRootEntity(_e._entity.get()), _e._whereClauseString);
}

QString WriteGenerator::assembleDeleteStatementTableListWhereClause(const QString &tableList,
                                                                    const QString &whereClause)
{
    // The text ends with the condition itself, as it does for privileges, owner and group; INSERT
    // and UPDATE of values end with a semicolon.
    return QStringLiteral("DELETE FROM ") + tableList + QStringLiteral(" WHERE ") + whereClause;
}

void WriteGenerator::preparePrivilegesExpressionForQualifierMask(
    const core::Ref<FBQualifier> &qualifier, std::uint32_t mask)
{
    CORE_ASSERT(_e._entity);
    _e._whereClauseString = conditionForQualifier(qualifier);
    // Collects one item per class of users. A mask of 0x1A (0x2, 0x8 and 0x10) gives USER =
    // SELECT+UPDATE,GROUP = SELECT+UPDATE and nothing for everybody; a mask of 0 leaves just USER
    // = SELECT.
    QStringList items;
    // The owner always keeps SELECT; bit 0x1 is not consulted.
    items << QStringLiteral("USER = ") + privilegeText(true, mask & 0x2, mask & 0x4);
    const QString group = privilegeText(mask & 0x8, mask & 0x10, mask & 0x20);
    // A group without rights is left out, as an item with nothing after the equals sign would not
    // be a valid clause. The same holds for everybody below.
    if (!group.isEmpty())
        items << QStringLiteral("GROUP = ") + group;
    // Here the star on the left stands for everybody, while one on the right stands for all three
    // rights, so bits 0x40, 0x80 and 0x100 together give "* = *".
    const QString everybody = privilegeText(mask & 0x40, mask & 0x80, mask & 0x100);
    if (!everybody.isEmpty())
        items << QStringLiteral("* = ") + everybody;
    _e._statement = QStringLiteral("UPDATE ") + _e.tableListWithRootEntity(_e._entity.get()) +
                    QStringLiteral(" SET PRIVILEGES (") + items.join(u',') +
                    QStringLiteral(") WHERE ") + _e._whereClauseString;
}

void WriteGenerator::prepareSetOwnerExpressionForQualifierOwner(
    const core::Ref<FBQualifier> &qualifier, const QString &owner)
{
    CORE_ASSERT(_e._entity);
    _e._whereClauseString = conditionForQualifier(qualifier);
    // The owner's name goes in as a delimited identifier through userName, not as a string value,
    // which is why no attribute or write format is involved.
    _e._statement = QStringLiteral("UPDATE ") + _e.tableListWithRootEntity(_e._entity.get()) +
                    QStringLiteral(" SET USER ") + userName(owner) + QStringLiteral(" WHERE ") +
                    _e._whereClauseString;
}

void WriteGenerator::prepareSetGroupExpressionForQualifierGroup(
    const core::Ref<FBQualifier> &qualifier, const QString &group)
{
    CORE_ASSERT(_e._entity);
    _e._whereClauseString = conditionForQualifier(qualifier);
    // Differs from the owner's statement in the word GROUP alone; the name gets the same
    // upper-casing and quoting, so a change to userName affects both.
    _e._statement = QStringLiteral("UPDATE ") + _e.tableListWithRootEntity(_e._entity.get()) +
                    QStringLiteral(" SET GROUP ") + userName(group) + QStringLiteral(" WHERE ") +
                    _e._whereClauseString;
}

} // namespace detail
} // namespace keelstone
