/*
 * Builds the SQL text that creates, alters and drops schemas, tables, views, columns and key
 * constraints, from model objects or plain names, and returns it as lists of expressions; nothing
 * is executed here. Column declarations come from one helper, which appends them to the list
 * string of the expression it was given, so that list must be filled before the statement text is
 * put together. Creating a table or view, or adding a column, also yields a grant on the same
 * object, and the returned order is the order to run them in.
 */
#include "FBSQLExpression.h"

#include "FBSQLFormatting.h"

#include <persistence/model/FrontBaseTypes.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBRelationship.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/values/String.h>

namespace keelstone {

namespace {

using Statements = std::vector<core::Ref<FBSQLExpression>>;

// The grant goes after the CREATE or ALTER in the same list, since the object has to exist before
// a grant can name it. The name is inserted as it comes; callers pass the same text they put into
// the statement before it.
QString grantOn(const QString &name)
{
    return QStringLiteral("GRANT ALL PRIVILEGES ON ") + name + QStringLiteral(" TO PUBLIC");
}

QString quoted(const QString &name)
{
    return FBSQLFormatting::quotedName(name);
}

// The type name with "(precision)" after its first word for the time types that may
// carry a zone ("TIMESTAMP(3) WITH TIME ZONE"), after the whole name otherwise.
QString withPrecision(const QString &type, std::uint32_t precision)
{
    const QString p = u'(' + QString::number(precision) + u')';
    // For "TIMESTAMP WITH TIME ZONE" and precision 3 the search finds index 9, so the text splits
    // into "TIMESTAMP" and " WITH TIME ZONE" with "(3)" between them. The search ignores case, but
    // both halves are cut from the model's own text and keep its spelling.
    const qsizetype zone = type.indexOf(QStringLiteral(" WITH TIME ZONE"), 0, Qt::CaseInsensitive);
    if (zone > 0)
        return type.left(zone) + p + type.mid(zone);
    return type + p;
}

} // namespace

namespace detail {

// The column declarations of the schema statements.
class SchemaGenerator
{
public:
    explicit SchemaGenerator(FBSQLExpression &expression) : _e(expression) {}

    // The declared type: "T(precision,scale)", "T(width)", a type that takes a precision
    // with it where the attribute has one ("TIME(3)", "TIMESTAMP(3) WITH TIME ZONE",
    // "INTERVAL DAY(w) TO SECOND(p)"), else the type as the model spells it.
    [[nodiscard]] static QString columnTypeStringForAttribute(const FBAttribute &attribute);
    // "name type NOT NULL" (or without the constraint) appended to the column list.
    void addCreateClauseForAttribute(const core::Ref<FBAttribute> &attribute);

private:
    // "NOT NULL" for a column that does not allow null, else empty.
    [[nodiscard]] static QString allowsNullClauseForConstraint(bool allowsNull);

    // Borrowed, not owned: the expression must outlive the generator. The declarations collect in
    // its list string and not here, so a fresh generator for each attribute still builds one list.
    FBSQLExpression &_e;
};

} // namespace detail

QString detail::SchemaGenerator::columnTypeStringForAttribute(const FBAttribute &attribute)
{
    // The order of the tests matters. A type with both precision and scale has to be caught before
    // the tests that look at only one of the two, or its scale would be lost; precision 10 and
    // scale 2 give "(10,2)". The day-to-second interval comes before the general width and
    // precision cases because those place a single number, and it needs two.
    const QString &type = attribute.externalType();
    if (FrontBaseTypes::hasPrecision(type) && FrontBaseTypes::hasScale(type))
        return type + u'(' + QString::number(attribute.precision()) + u',' +
               QString::number(attribute.scale()) + u')';
    if (FrontBaseTypes::columnTypeFor(type) == FBColumnType::IntervalDayToSecond) {
        // The day digits and the second's fraction digits each in their own place, as
        // the interval literals of such a column name them.
        const qsizetype to = type.indexOf(QStringLiteral(" TO "), 0, Qt::CaseInsensitive);
        // A width of 0 counts as not set and becomes two day digits. With width 0 and precision 3,
        // "INTERVAL DAY TO SECOND" splits at index 12 and gives "INTERVAL DAY(2) TO SECOND(3)".
        const std::uint32_t width = attribute.width() == 0 ? 2 : attribute.width();
        return type.left(to) + u'(' + QString::number(width) + u')' + type.mid(to) + u'(' +
               QString::number(attribute.precision()) + u')';
    }
    if (FrontBaseTypes::hasWidth(type))
        return type + u'(' + QString::number(attribute.width()) + u')';
    // A precision the model sets must be declared, or the server's declaration never
    // matches the model's.
    if (FrontBaseTypes::hasPrecision(type) && attribute.precision() > 0)
        return withPrecision(type, attribute.precision());
    // A type whose precision is 0 also ends here and is declared bare.
    // declarationDiffersForAttribute relies on this when it compares such a column at 0.
    return type;
}

QString detail::SchemaGenerator::allowsNullClauseForConstraint(bool allowsNull)
{
    return allowsNull ? QString() : QStringLiteral("NOT NULL");
}

void detail::SchemaGenerator::addCreateClauseForAttribute(const core::Ref<FBAttribute> &attribute)
{
    CORE_ASSERT(attribute);
    // The list string puts the separators between items, so this can be called once per attribute
    // in any loop. For a nullable column the item ends in a blank, which SQL ignores.
    FBSQLExpression::appendItemToListString(
        quoted(attribute->columnName()) + u' ' + columnTypeStringForAttribute(*attribute) + u' ' +
            allowsNullClauseForConstraint(attribute->allowsNull()),
        _e._listString);
}

Statements
FBSQLExpression::createSchemaStatementsForSchemaAuthorization(const QString &schema,
                                                              const QString &authorization)
{
    // A quoted identifier keeps its case in SQL, so the name is upper-cased first. findSchema in
    // the schema comparison looks the name up in upper case too; the two must agree, or a schema
    // created here would not be found there.
    QString text = QStringLiteral("CREATE SCHEMA ") + quoted(schema.toUpper());
    if (!authorization.isEmpty())
        text += QStringLiteral(" AUTHORIZATION ") + quoted(authorization.toUpper());
    return {expressionForString(text)};
}

Statements FBSQLExpression::dropSchemaStatementsForSchema(const QString &schema)
{
    // CASCADE takes the schema's contents with it; without it the server would refuse to drop a
    // schema that still holds objects.
    return {expressionForString(QStringLiteral("DROP SCHEMA ") + quoted(schema.toUpper()) +
                                QStringLiteral(" CASCADE"))};
}

Statements FBSQLExpression::createTableStatementsForEntity(const core::Ref<FBEntity> &entity)
{
    CORE_ASSERT(entity);
    auto create = core::make<FBSQLExpression>(entity);
    // Each pass appends one declaration to the list string of the new expression, in the order of
    // the entity's attributes. The loop must finish before setStatement, which copies the
    // collected list between the parentheses.
    for (const auto &a : entity->attributes())
        detail::SchemaGenerator(*create).addCreateClauseForAttribute(a);
    const QString table = tableNameOfEntity(*entity);
    create->setStatement(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") +
                         create->listString() + u')');
    return {create, expressionForString(grantOn(table))};
}

Statements
FBSQLExpression::statementsToInsertColumnForAttribute(const core::Ref<FBAttribute> &attribute)
{
    CORE_ASSERT(attribute && attribute->entity());
    core::Ref<FBEntity> entity(attribute->entity());
    auto add = core::make<FBSQLExpression>(entity);
    // The same clause as in CREATE TABLE, NOT NULL included, so a column added later is declared
    // just like one made with its table. The list string then holds this one item and no
    // separator.
    detail::SchemaGenerator(*add).addCreateClauseForAttribute(attribute);
    const QString table = tableNameOfEntity(*entity);
    add->setStatement(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") +
                      add->listString() + u';');
    return {add, expressionForString(grantOn(table))};
}

Statements FBSQLExpression::createViewStatementsForEntity(const core::Ref<FBEntity> &entity)
{
    CORE_ASSERT(entity);
    const QString view =
        FBSQLFormatting::fullyQualifiedNameForViewSchema(entity->externalName(), QString());
    // The table a view reads from is named in the entity's user info under "tableName", while the
    // entity's external name is the name of the view itself.
    const QString source = FBSQLFormatting::fullyQualifiedNameForTableSchema(
        entity->userInfo() ? entity->userInfo()->stringForKey(u"tableName") : QString(), QString());
    QString columns;
    QString selected;
    for (const auto &a : entity->attributes()) {
        const QString identifier =
            a->userInfo() ? a->userInfo()->stringForKey(u"identifier") : QString();
        // An attribute lacking either name is left out of both lists. They must grow together,
        // because SQL pairs the nth view column with the nth selected item.
        if (a->columnName().isEmpty() || identifier.isEmpty())
            continue;
        appendItemToListString(quoted(a->columnName()), columns);
        // A quoted identifier is an SQL expression of the model (a function call).
        const bool expression = a->userInfo()->objectForKey(u"quote") != nullptr;
        appendItemToListString(expression ? identifier : quoted(identifier), selected);
    }
    auto create = core::make<FBSQLExpression>(entity);
    create->setStatement(QStringLiteral("CREATE VIEW ") + view + QStringLiteral(" (") + columns +
                         QStringLiteral(") AS SELECT ") + selected + QStringLiteral(" FROM ") +
                         source);
    return {create, expressionForString(grantOn(view))};
}

Statements FBSQLExpression::dropViewStatementsForViewNamed(const QString &view)
{
    // CASCADE also removes what depends on the view, such as other views that select from it.
    return {expressionForString(QStringLiteral("DROP VIEW ") + quoted(view) +
                                QStringLiteral(" CASCADE"))};
}

Statements FBSQLExpression::dropTableStatementsForTableNamed(const QString &table)
{
    return {expressionForString(QStringLiteral("DROP TABLE ") + quoted(table) +
                                QStringLiteral(" CASCADE"))};
}

Statements FBSQLExpression::statementsToDeleteColumnNamedInTableNamed(const QString &column,
                                                                      const QString &table)
{
    // CASCADE lets the column go even when constraints or views refer to it; they are dropped
    // along with it.
    return {expressionForString(QStringLiteral("ALTER TABLE ") + quoted(table) +
                                QStringLiteral(" DROP COLUMN ") + quoted(column) +
                                QStringLiteral(" CASCADE"))};
}

Statements FBSQLExpression::statementsToDropConstraintFromTable(const QString &constraint,
                                                                const QString &table)
{
    return {expressionForString(QStringLiteral("ALTER TABLE ") + quoted(table) +
                                QStringLiteral(" DROP CONSTRAINT ") + quoted(constraint) +
                                QStringLiteral(" CASCADE;"))};
}

Statements
FBSQLExpression::primaryKeyConstraintStatementsForEntity(const core::Ref<FBEntity> &entity)
{
    CORE_ASSERT(entity);
    const QStringList keys = entity->primaryKeyAttributeNames();
    // An entity without a table name or without key attributes gives an empty list, not an error,
    // so callers can append the result without testing it first.
    if (entity->externalName().isEmpty() || keys.isEmpty())
        return {};
    QString columns;
    for (const QString &name : keys) {
        core::Ref<FBAttribute> a = entity->findAttributeNamed(name);
        appendItemToListString(quoted(a ? a->columnName().toUpper() : QString()), columns);
    }
    // A key that is not deferrable is checked with each statement and not at commit, unlike the
    // foreign keys below.
    return {expressionForString(QStringLiteral("ALTER TABLE ") + tableNameOfEntity(*entity) +
                                QStringLiteral(" ADD PRIMARY KEY (") + columns +
                                QStringLiteral(") NOT DEFERRABLE INITIALLY IMMEDIATE;"))};
}

Statements FBSQLExpression::foreignKeyConstraintStatementsForRelationship(
    const core::Ref<FBRelationship> &relationship)
{
    CORE_ASSERT(relationship);
    const auto &destination = relationship->destinationEntity();
    // The foreign key belongs to the table that holds the referring columns, so a to-many
    // relationship gives nothing here. The destination attributes must also be the destination's
    // primary key, which is what REFERENCES points at; otherwise the list stays empty.
    if (relationship->isToMany() || !destination || !relationship->entity() ||
        !isPrimaryKeyAttributes(*destination, relationship->destinationAttributes()))
        return {};
    // Used for both column lists and keeps the order of the attributes, since SQL pairs the nth
    // referring column with the nth referenced one.
    auto columns = [](const std::vector<core::Ref<FBAttribute>> &attributes) {
        QStringList out;
        for (const auto &a : attributes)
            out << quoted(core::String::capitalizedString(a->columnName()));
        return out.join(QStringLiteral(", "));
    };
    // Deferred to commit, so one transaction may insert a referring row before the row it refers
    // to, or insert rows that refer to each other.
    return {expressionForString(
        QStringLiteral("ALTER TABLE ") + tableNameOfEntity(*relationship->entity()) +
        QStringLiteral(" ADD FOREIGN KEY (") + columns(relationship->sourceAttributes()) +
        QStringLiteral(") REFERENCES ") + tableNameOfEntity(*destination) + QStringLiteral(" (") +
        columns(relationship->destinationAttributes()) +
        QStringLiteral(") DEFERRABLE INITIALLY DEFERRED;"))};
}

Statements
FBSQLExpression::statementsToConvertTypeOfAttribute(const core::Ref<FBAttribute> &attribute)
{
    CORE_ASSERT(attribute && attribute->entity());
    // Changes the type alone. Whether the column allows null is left to schemaStatements, which
    // adds or drops a check constraint for it.
    return {expressionForString(
        QStringLiteral("ALTER COLUMN ") +
        FBSQLFormatting::fullyQualifiedNameForColumnTableSchema(
            attribute->columnName(), attribute->entity()->externalName(), QString()) +
        QStringLiteral(" TO ") + detail::SchemaGenerator::columnTypeStringForAttribute(*attribute) +
        u';')};
}

} // namespace keelstone
