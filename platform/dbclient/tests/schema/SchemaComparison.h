/*
 * Works out which SQL statements would bring a live schema in line with a model, by reading the
 * server's EXTRACT answers into dictionaries and walking the model's entities against them. Tables
 * and views are settled first; keys and foreign keys come from a second comparison, which reads
 * the tables back from the server and so has to wait until the statements of the first have run.
 * Both comparisons only collect texts, and running and committing them is a separate step. A
 * missing schema gives no list at all, while an empty list means that nothing has to change.
 * Everything goes over one connection, so a refused EXTRACT rolls back whatever that connection
 * has not yet committed.
 */
#pragma once

// The comparison of a model with the server's EXTRACT answers that decides which schema
// statements to send, written out here from its description so that this client can
// show that the schema it builds compares equal; the statements themselves are the
// persistence framework's own.
#include <persistence/channel/FrontBaseTypes.h>
#include <persistence/foundation/FBStringExtension.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/sql/FBSQLExpression.h>
#include <persistence/sql/FBSQLFormatting.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/FBDatabaseConnection.h>
#include <platform/dbclient/FBMetaData.h>
#include <platform/dbclient/testing/LiveDatabase.h>

#include <tests/support/Printers.h>

#include <QStringList>

#include <optional>
#include <vector>

namespace schematest {

using keelstone::FBAttribute;
using keelstone::FBEntity;
using keelstone::FBModel;
using keelstone::FBRelationship;
using keelstone::FBSQLExpression;
using keelstone::FBSQLFormatting;
using keelstone::FrontBaseTypes;

// The texts of generated statements, in order.
inline QStringList texts(const std::vector<core::Ref<FBSQLExpression>> &statements)
{
    QStringList out;
    for (const auto &s : statements)
        out << s->statement();
    return out;
}

// ---- the comparison with the server

class Channel
{
public:
    // Holds only a reference, so the connection has to outlive the channel, and it shares its
    // transaction with everyone else who uses that connection.
    explicit Channel(dbclient::FBDatabaseConnection &c) : _c(c) {}

    // The answer of an EXTRACT statement read as the framework reads it; nothing when
    // refused (after the rollback the channel makes).
    std::optional<core::Ref<core::Dictionary>> extract(const QString &statement)
    {
        // The answer to an EXTRACT comes as text in the message of the metadata, not as rows to
        // fetch.
        auto meta = _c.executeDirectSQL(statement);
        if (meta->errorsFound()) {
            // This ends the caller's transaction as well: statements run before on this connection
            // and not yet committed are lost, which is why run() commits before the next
            // comparison.
            _c.rollback();
            return std::nullopt;
        }
        const QString text = keelstone::fixPropertyListString(meta->message());
        auto plist = core::readPropertyList(text.toUtf8());
        if (!plist)
            return std::nullopt;
        // A property list that is not a dictionary at its root counts as no answer, the same as
        // text that cannot be parsed; neither of the two rolls back.
        auto d = core::cast<core::Dictionary>(plist.value());
        if (!d)
            return std::nullopt;
        return d;
    }

    // Asks the catalogue instead of trying an EXTRACT. A query that fails also answers false, so
    // the callers then see a missing schema.
    bool schemaPresent(const QString &schema)
    {
        QString s = schema.toUpper();
        // The name stands inside a string literal, where a single quote is written twice: O'NEIL
        // is sent as O''NEIL.
        s.replace(QLatin1Char('\''), QLatin1String("''"));
        auto rows = livetest::rowsOf(
            _c, QStringLiteral("SELECT \"SCHEMA_NAME\" FROM \"Information_Schema\".\"Schemata\" "
                               "WHERE \"SCHEMA_NAME\" = '%1';")
                    .arg(s));
        return rows && rows->count() > 0;
    }

private:
    dbclient::FBDatabaseConnection &_c;
};

// Anything that is not an array gives an empty list, so an absent TABLES or VIEWS entry reads as
// none. The order is kept, because the key comparisons below compare whole lists.
inline QStringList stringList(const core::Id &array)
{
    QStringList out;
    if (auto a = core::cast<core::Array>(array))
        for (const core::Id &o : *a)
            out << core::textOf(o);
    return out;
}

// A key that is absent or holds something else gives an empty array instead of null, so the
// callers loop over the result without testing it.
inline core::Ref<core::Array> arrayFor(const core::Ref<core::Dictionary> &d, const char *key)
{
    auto a = core::cast<core::Array>(d->objectForKey(key));
    return a ? a : core::Array::with({});
}

// The first dictionary whose NAME equals the given name, or null. The comparison is
// case-sensitive: a model column "Title" does not find the server's "TITLE" and is then handled as
// a missing column.
inline core::Ref<core::Dictionary> columnNamed(const core::Ref<core::Array> &columns,
                                               const QString &name)
{
    for (const core::Id &o : *columns) {
        auto c = core::cast<core::Dictionary>(o);
        if (c && c->stringForKey(u"NAME") == name)
            return c;
    }
    return {};
}

// The attributes that have a column of their own, in order.
inline std::vector<core::Ref<FBAttribute>> columnAttributes(const FBEntity &e)
{
    std::vector<core::Ref<FBAttribute>> out;
    for (const auto &a : e.attributes())
        if (!a->isFlattened())
            out.push_back(a);
    return out;
}

// Column names upper-cased, in order, leaving out attributes without a column.
inline QStringList columnList(const std::vector<core::Ref<FBAttribute>> &attributes)
{
    QStringList out;
    for (const auto &a : attributes)
        if (a && !a->columnName().isEmpty())
            out << a->columnName().toUpper();
    return out;
}

// The order of the key attributes is kept, and the comparison with the server's list depends on
// it: a key (A,B) differs from (B,A). An entry that is no attribute becomes null here and is
// skipped by columnList.
inline QStringList keyColumns(const FBEntity &e)
{
    std::vector<core::Ref<FBAttribute>> keys;
    for (const core::Id &k : *e.primaryKeyAttributes())
        keys.push_back(core::cast<FBAttribute>(k));
    return columnList(keys);
}

// The relationships that join columns of the entity's own table.
inline std::vector<core::Ref<FBRelationship>> joinedRelationships(const FBEntity &e)
{
    std::vector<core::Ref<FBRelationship>> out;
    for (const auto &r : e.relationships())
        if (!r->isFlattened() && !r->joins().empty())
            out.push_back(r);
    return out;
}

// Whether the server's declaration of a column differs from the attribute's. EXTRACT
// answers the type name without brackets and under WIDTH the width or, for a type that
// takes a precision, the precision: the fraction digits of TIME(3), TIMESTAMP(6) and
// INTERVAL DAY(2) TO SECOND(3), the digits of FLOAT(10) and NUMERIC(10,2). The generator
// declares the precision the model sets, 0 by the bare name, so it counts at 0 too; for
// NUMERIC only a precision the model sets counts. An interval's day digits are not kept.
inline bool declarationDiffers(const core::Ref<core::Dictionary> &column, const FBAttribute &a)
{
    const QString &type = a.externalType();
    // Another type settles the matter at once; widths of different types say nothing about each
    // other.
    if (!FrontBaseTypes::isTypeEqualToType(column->stringForKey(u"DATATYPE"), type))
        return true;
    const int width = core::textOf(column->objectForKey("WIDTH")).toInt();
    const int scale = core::textOf(column->objectForKey("SCALE")).toInt();
    const int precision = int(a.precision());
    // This test has to stand before the one for precision alone, which would also catch such a
    // type and leave out the scale. A model with NUMERIC(10,2) differs from a server's
    // NUMERIC(12,2) or NUMERIC(10,4), but a model with precision 0 differs from neither.
    if (FrontBaseTypes::hasPrecision(type) && FrontBaseTypes::hasScale(type))
        return precision > 0 && (precision != width || a.scale() != scale);
    // Here 0 is a value like the others: a model precision of 0 against a server's TIMESTAMP(6)
    // compares 0 with 6 and differs. Intervals end here too, so a model width of 4 for the day
    // digits is never looked at.
    if (FrontBaseTypes::hasPrecision(type))
        return precision != width;
    // A width of 0 means that the model states none and accepts the server's. A model width of 120
    // against 80 differs.
    if (FrontBaseTypes::hasWidth(type))
        return a.width() > 0 && int(a.width()) != width;
    return false;
}

// Returns the name of the first check whose condition contains the text "TITLE" IS NOT NULL, for a
// column TITLE, or an empty string. The quotes are part of the search, so that a column ID is not
// found in a condition on USERID. A condition that tests more than this still counts.
inline QString notNullConstraint(const core::Ref<core::Array> &checks, const QString &column)
{
    const QString needle = QStringLiteral("\"%1\" IS NOT NULL").arg(column.toUpper());
    for (const core::Id &o : *checks) {
        auto c = core::cast<core::Dictionary>(o);
        if (c && c->stringForKey(u"COND").contains(needle))
            return c->stringForKey(u"NAME");
    }
    return {};
}

// The presence test comes first so that a missing schema costs only a query; an EXTRACT that the
// server refuses would roll back the caller's transaction.
inline std::optional<core::Ref<core::Dictionary>> extractSchema(Channel &ch, const QString &schema)
{
    if (!ch.schemaPresent(schema))
        return std::nullopt;
    return ch.extract(QStringLiteral("EXTRACT SCHEMA \"%1\"").arg(schema.toUpper()));
}

// Answers nothing when the schema is missing or cannot be read. Otherwise it lists creations and
// changes of tables first, then those of views, and drops last. The statements are not run here,
// so each decision rests on the server's state at the time of the call.
inline std::optional<QStringList> statementsToUpdateSchema(Channel &ch, const QString &schema,
                                                           const FBModel &model,
                                                           bool allowDestruction)
{
    auto s = extractSchema(ch, schema);
    if (!s)
        return std::nullopt;
    const QStringList tables = stringList((*s)->objectForKey("TABLES"));
    const QStringList views = stringList((*s)->objectForKey("VIEWS"));
    // Names are struck from these copies as the model's entities claim them; what remains is known
    // to the server alone and is dropped at the end if destruction is allowed. The full lists stay
    // as they are for the lookups.
    QStringList tablesLeft = tables;
    QStringList viewsLeft = views;
    QStringList out;
    for (const auto &e : model.entities()) {
        if (e->isViewEntity())
            continue;
        const QString table =
            FBSQLFormatting::tableNameForExternalNameSchema(e->externalName(), schema);
        // An empty name means that the entity does not belong to this schema, which is how one
        // model can be compared with several schemas. A name the server already uses for a view is
        // left alone.
        if (table.isEmpty() || views.contains(table))
            continue;
        // Stays empty when the server does not list the table and also when its EXTRACT yields
        // nothing; both lead to the full CREATE statements.
        std::optional<core::Ref<core::Dictionary>> answer;
        if (tables.contains(table))
            answer = ch.extract(QStringLiteral("EXTRACT TABLE \"%1\"").arg(table));
        if (!answer) {
            out << texts(FBSQLExpression::createTableStatementsForEntity(e));
        } else {
            // A copy from which matched columns are taken out. What is left after the loop are
            // columns of the table that the model does not have.
            auto left = core::MutableArray::with();
            left->addObjectsFromArray(arrayFor(*answer, "COLUMNS"));
            auto checks = arrayFor(*answer, "CHECK");
            for (const auto &a : columnAttributes(*e)) {
                auto column = columnNamed(left, a->columnName());
                if (!column) {
                    out << texts(FBSQLExpression::statementsToInsertColumnForAttribute(a));
                    // The tests below need the server's column, and a new one has none yet.
                    continue;
                }
                if (declarationDiffers(column, *a))
                    out << texts(FBSQLExpression::statementsToConvertTypeOfAttribute(a));
                const QString check = notNullConstraint(checks, column->stringForKey(u"NAME"));
                // Independent of the type test above, so one column can give both a conversion and
                // a change of its check. A required attribute without a check gets one, an
                // optional attribute with a check loses it, and the other two combinations are
                // already right.
                if (!a->allowsNull() && check.isEmpty())
                    out << QStringLiteral("ALTER TABLE \"%1\" ADD CHECK(\"%2\" IS NOT NULL);")
                               .arg(table, column->stringForKey(u"NAME"));
                else if (a->allowsNull() && !check.isEmpty())
                    out << texts(
                        FBSQLExpression::statementsToDropConstraintFromTable(check, table));
                // Removal goes by identity, which works because columnNamed returned the very
                // object held in this array.
                left->removeObjectIdenticalTo(column);
            }
            // Without permission the surplus columns are passed over in silence, so an empty
            // result does not prove that the table has no others.
            if (allowDestruction)
                for (const core::Id &o : *left)
                    out << texts(FBSQLExpression::statementsToDeleteColumnNamedInTableNamed(
                        core::cast<core::Dictionary>(o)->stringForKey(u"NAME"), table));
        }
        // Struck for created and compared tables alike; for a table that was not listed this
        // changes nothing.
        tablesLeft.removeAll(table);
    }
    // Views take a second pass over the model so that their statements follow those of all the
    // tables they may select from.
    for (const auto &e : model.entities()) {
        if (!e->isViewEntity())
            continue;
        const QString view =
            FBSQLFormatting::viewNameForExternalNameSchema(e->externalName(), schema);
        if (view.isEmpty())
            continue;
        std::optional<core::Ref<core::Dictionary>> answer;
        if (views.contains(view))
            answer = ch.extract(QStringLiteral("EXTRACT VIEW \"%1\"").arg(view));
        if (!answer) {
            out << texts(FBSQLExpression::createViewStatementsForEntity(e));
        } else {
            bool matches = true;
            auto columns = arrayFor(*answer, "COLUMNS");
            // Goes from the model's columns to the server's only. A column that just the server's
            // view has does not count as a difference, and neither does NOT NULL.
            for (const auto &a : columnAttributes(*e)) {
                auto column = columnNamed(columns, a->columnName());
                if (!column || declarationDiffers(column, *a)) {
                    matches = false;
                    break;
                }
            }
            // A view is not altered but dropped and made anew. This happens even when
            // allowDestruction is false, since a view holds no rows of its own that could be lost.
            if (!matches)
                out << texts(FBSQLExpression::dropViewStatementsForViewNamed(view))
                    << texts(FBSQLExpression::createViewStatementsForEntity(e));
        }
        viewsLeft.removeAll(view);
    }
    // Views go before tables, because a view may still depend on a table that is about to be
    // dropped.
    if (allowDestruction) {
        for (const QString &v : viewsLeft)
            out << texts(FBSQLExpression::dropViewStatementsForViewNamed(v));
        for (const QString &t : tablesLeft)
            out << texts(FBSQLExpression::dropTableStatementsForTableNamed(t));
    }
    return out;
}

// Call this after the statements of statementsToUpdateSchema have run: only tables that answer an
// EXTRACT are considered, and one that does not exist yet gets no keys. Answers nothing when the
// schema is missing.
inline std::optional<QStringList> statementsToUpdateConstraints(Channel &ch, const QString &schema,
                                                                const FBModel &model)
{
    auto s = extractSchema(ch, schema);
    if (!s)
        return std::nullopt;
    const QStringList views = stringList((*s)->objectForKey("VIEWS"));
    // Each table is asked once, and the three passes below all work on these same answers, so a
    // planned drop does not alter what the later passes see.
    std::vector<std::pair<core::Ref<FBEntity>, core::Ref<core::Dictionary>>> kept;
    for (const auto &e : model.entities()) {
        const QString table =
            FBSQLFormatting::tableNameForExternalNameSchema(e->externalName(), schema);
        // Entities are not sorted by kind here; a view is passed over because the server lists its
        // name among the views.
        if (table.isEmpty() || views.contains(table))
            continue;
        if (auto answer = ch.extract(QStringLiteral("EXTRACT TABLE \"%1\"").arg(table)))
            kept.emplace_back(e, *answer);
    }
    QStringList drops;
    QStringList keys;
    QStringList foreign;
    for (const auto &[e, answer] : kept) {
        const QString table =
            FBSQLFormatting::tableNameForExternalNameSchema(e->externalName(), schema);
        for (const core::Id &o : *arrayFor(answer, "FOREIGN KEY")) {
            auto fk = core::cast<core::Dictionary>(o);
            const QStringList cols = stringList(fk->objectForKey("COLUMNS"));
            // A foreign key is kept if some relationship starts from the same columns in the same
            // order. To-many relationships count here as well, although they never lead to a new
            // foreign key below.
            bool claimed = false;
            for (const auto &r : joinedRelationships(*e))
                claimed = claimed || columnList(r->sourceAttributes()) == cols;
            if (!claimed)
                drops << texts(FBSQLExpression::statementsToDropConstraintFromTable(
                    fk->stringForKey(u"NAME"), table));
        }
        auto pk = core::cast<core::Dictionary>(answer->objectForKey("PRIMARY KEY"));
        // Only the old key is dropped here. The next pass makes the same comparison and adds the
        // new one: with (A) on the server and (A,B) in the model, one drop and one addition
        // result.
        if (pk && stringList(pk->objectForKey("COLUMNS")) != keyColumns(*e))
            drops << texts(FBSQLExpression::statementsToDropConstraintFromTable(
                pk->stringForKey(u"NAME"), table));
    }
    for (const auto &[e, answer] : kept) {
        auto pk = core::cast<core::Dictionary>(answer->objectForKey("PRIMARY KEY"));
        if (!pk || stringList(pk->objectForKey("COLUMNS")) != keyColumns(*e))
            keys << texts(FBSQLExpression::primaryKeyConstraintStatementsForEntity(e));
    }
    for (const auto &[e, answer] : kept) {
        for (const auto &r : joinedRelationships(*e)) {
            // The foreign key of a to-many relationship belongs to the table at its other end, and
            // a view cannot be the target of one.
            if (r->isToMany() || !r->destinationEntity() || r->destinationEntity()->isViewEntity())
                continue;
            bool found = false;
            for (const core::Id &o : *arrayFor(answer, "FOREIGN KEY"))
                found =
                    found || stringList(core::cast<core::Dictionary>(o)->objectForKey("COLUMNS")) ==
                                 columnList(r->sourceAttributes());
            if (!found)
                foreign << texts(FBSQLExpression::foreignKeyConstraintStatementsForRelationship(r));
        }
    }
    // The order matters when the list is run: a table must lose its old primary key before it gets
    // another, and a foreign key needs the primary key it refers to.
    return drops + keys + foreign;
}

// ---- running them

inline void run(dbclient::FBDatabaseConnection &c, const QStringList &statements)
{
    // Stops at the first refused statement and leaves the rest unsent and nothing committed. A
    // fatal failure only returns from this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop as well.
    for (const QString &s : statements) {
        auto m = c.executeDirectSQL(s);
        ASSERT_EQ(m->errorsFound(), 0) << s.toStdString() << "\n"
                                       << c.errorMetaData()->allErrorMessages().toStdString();
    }
    ASSERT_EQ(c.commit()->errorsFound(), 0) << c.errorMetaData()->allErrorMessages().toStdString();
}

// The marker keeps a missing schema apart from an empty list: a test that expects an empty string
// fails on "<nil>".
inline std::string joined(const std::optional<QStringList> &l)
{
    return l ? l->join(QLatin1Char('\n')).toStdString() : std::string("<nil>");
}

// The channel's switch of the session user, creating the user, its schema and its
// default schema when the server refuses the switch.
inline void becomeUser(dbclient::FBDatabaseConnection &c, const QString &user)
{
    const QString sw = QStringLiteral("SET SESSION AUTHORIZATION '%1'").arg(user);
    if (c.executeDirectSQL(sw)->errorsFound() == 0)
        return;
    // Ends the transaction in which the switch was refused before the user is made.
    c.rollback();
    // The order is fixed: the session returns to _SYSTEM to create the user, the schema needs its
    // owner, and the default schema needs the schema. Each step is committed before the next one
    // names what it made. In the last text arg() fills both places marked %1.
    for (const QString &s :
         {QStringLiteral("SET SESSION AUTHORIZATION '_SYSTEM'"),
          QStringLiteral("CREATE USER \"%1\"").arg(user), QStringLiteral("COMMIT"),
          QStringLiteral("CREATE SCHEMA AUTHORIZATION \"%1\"").arg(user), QStringLiteral("COMMIT"),
          QStringLiteral("SET DEFAULT SCHEMA \"%1\" for user \"%1\"").arg(user),
          QStringLiteral("COMMIT")})
        ASSERT_EQ(c.executeDirectSQL(s)->errorsFound(), 0)
            << s.toStdString() << c.errorMetaData()->allErrorMessages().toStdString();
    // The switch is tried once more, now for a user that exists; a second refusal is a fatal
    // failure for the caller.
    ASSERT_EQ(c.executeDirectSQL(sw)->errorsFound(), 0)
        << c.errorMetaData()->allErrorMessages().toStdString();
}

} // namespace schematest
