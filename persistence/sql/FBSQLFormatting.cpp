/*
 * Turns model names, texts and relationship paths into pieces of SQL text. Names pass through one
 * quoting routine, which the qualified table, view and column names build on, while the
 * external-name lookups go the other way and answer bare upper-case names. The path condition is
 * built recursively and draws its columns and tables from the model's attributes and entities. No
 * state is kept between calls; the one value carried across the recursion is the caller's bracket
 * counter.
 */
#include "FBSQLFormatting.h"

#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>

#include <QStringBuilder>

namespace keelstone {

namespace {

QString withoutDoubleQuotes(const QString &name)
{
    QString out = name;
    out.remove(u'"');
    return out;
}

// A missing attribute gives a null text, so callers can test for emptiness instead of for null.
QString columnOf(const core::Ref<FBAttribute> &attribute)
{
    return attribute ? attribute->columnName() : QString();
}

QString keyColumnOf(const FBEntity *entity)
{
    return entity ? columnOf(entity->primaryKeyAttribute()) : QString();
}

} // namespace

// Not idempotent, so a text must pass through once: O'Brien becomes O''Brien, and a second pass
// would make it O''''Brien.
QString FBSQLFormatting::preparedSQLString(const QString &text)
{
    if (!text.contains(u'\''))
        return text;
    QString out = text;
    out.replace(u'\'', QStringLiteral("''"));
    return out;
}

bool FBSQLFormatting::isPreparedSQLString(const QString &text)
{
    // Length of the current run of adjacent quotes. An odd run fails as soon as another character
    // ends it: a''b passes, a'''b does not.
    qsizetype run = 0;
    for (QChar c : text) {
        if (c == u'\'') {
            ++run;
        } else if (run % 2) {
            return false;
        } else {
            run = 0;
        }
    }
    // A run that reaches the end of the text has not been judged by the loop.
    return run % 2 == 0;
}

QString FBSQLFormatting::quotedName(const QString &name)
{
    if (name.contains(u'"'))
        return u'"' % withoutDoubleQuotes(name) % u'"';
    return u'"' % name % u'"';
}

QString FBSQLFormatting::fullyQualifiedNameForTableSchema(const QString &name,
                                                          const QString &schema)
{
    // The split comes before quoting; quoting the whole name first would enclose the dot in a
    // single identifier. A schema inside the name wins over the given one: A.B with schema S gives
    // "A"."B".
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        const qsizetype second = name.indexOf(u'.', dot + 1);
        const QString table = second < 0 ? name.mid(dot + 1) : name.mid(dot + 1, second - dot - 1);
        return quotedName(name.left(dot)) % u'.' % quotedName(table);
    }
    if (!schema.isEmpty())
        return quotedName(schema) % u'.' % quotedName(name);
    return quotedName(name);
}

QString FBSQLFormatting::fullyQualifiedNameForViewSchema(const QString &name, const QString &schema)
{
    return fullyQualifiedNameForTableSchema(name, schema);
}

QString FBSQLFormatting::fullyQualifiedNameForColumnTableSchema(const QString &column,
                                                                const QString &table,
                                                                const QString &schema)
{
    return fullyQualifiedNameForTableSchema(table, schema) + u'.' + quotedName(column);
}

QString FBSQLFormatting::tableNameForExternalNameSchema(const QString &externalName,
                                                        const QString &schema)
{
    // Quotes go first, so "s"."t" and s.t split alike. A name without a dot is answered whatever
    // the schema.
    const QStringList parts = withoutDoubleQuotes(externalName).split(u'.');
    if (parts.size() == 1)
        return parts.first().toUpper();
    if (!schema.isEmpty() && parts.first().toUpper() != schema.toUpper())
        return {};
    return parts.last().toUpper();
}

QString FBSQLFormatting::viewNameForExternalNameSchema(const QString &externalName,
                                                       const QString &schema)
{
    return tableNameForExternalNameSchema(externalName, schema);
}

QString FBSQLFormatting::stringAfterRemovingAllOccurancesOf(const QString &text,
                                                            const QString &search)
{
    // An empty search text is found at position 0 forever, so the loop below would never end.
    if (search.isEmpty())
        return text;
    QString out = text;
    for (qsizetype at = out.indexOf(search); at >= 0; at = out.indexOf(search))
        out.remove(at, search.size());
    return out;
}

// Works from the last relationship back to the first, each step wrapping the condition of the
// shorter path. The path's references must not be null.
QString FBSQLFormatting::whereClauseForPathKeyBracketCounter(
    const std::vector<core::Ref<FBRelationship>> &path, int key, int *bracketCounter)
{
    if (path.empty())
        return {};
    const FBRelationship &last = *path.back();
    const QString destinationColumn = columnOf(last.destinationAttribute());
    if (path.size() == 1)
        return u'"' + destinationColumn + QStringLiteral("\" = ") + QString::number(key);

    const FBRelationship &previous = *path[path.size() - 2];
    const std::vector<core::Ref<FBRelationship>> head(path.begin(), path.end() - 1);
    // The recursive call adds its own open brackets to the same counter, which is only ever
    // increased; the caller sets its start value and closes the brackets.
    const QString inner = whereClauseForPathKeyBracketCounter(head, key, bracketCounter);
    const FBEntity *declaring = last.entity();
    const QString declaringTable =
        declaring ? tableNameOfEntity(*declaring) : QStringLiteral("\"\"");
    QString out = destinationColumn + QStringLiteral(" IN (SELECT \"") +
                  columnOf(last.sourceAttribute()) + QStringLiteral("\" FROM ") + declaringTable +
                  QStringLiteral(" WHERE ");
    const FBEntity *reached = previous.destinationEntity().get();
    // Entities are compared by address. When they match, one subquery is enough: a two-step path
    // with key 7 ends in "COLUMN" = 7 with one bracket open.
    if (reached == declaring) {
        out += inner;
        if (bracketCounter)
            *bracketCounter += 1;
        return out;
    }
    // The relationship is declared by a parent of the entity reached: go through the
    // parent's table by key.
    out += keyColumnOf(declaring) + QStringLiteral(" IN (SELECT ") + keyColumnOf(reached) +
           QStringLiteral(" FROM ") + (reached ? reached->externalName() : QString()) +
           QStringLiteral(" WHERE ") + inner;
    if (bracketCounter)
        *bracketCounter += 2;
    return out;
}

bool isPrimaryKeyAttributes(const FBEntity &entity,
                            const std::vector<core::Ref<FBAttribute>> &attributes)
{
    const QStringList names = entity.primaryKeyAttributeNames();
    // Without the size test, part of a compound key would pass as the whole key.
    if (qsizetype(attributes.size()) != names.size())
        return false;
    for (const auto &a : attributes)
        if (!a || !names.contains(a->name()))
            return false;
    return true;
}

bool externalNameHasSchema(const FBEntity &entity)
{
    return entity.externalName().contains(u'.');
}

// SQLAliases also uses this text as its lookup key, so entities with the same external name share
// one alias within a branch.
QString tableNameOfEntity(const FBEntity &entity)
{
    return FBSQLFormatting::fullyQualifiedNameForTableSchema(entity.externalName(), QString());
}

} // namespace keelstone
