#include <persistence/testing/SchemaFixture.h>

#include <functional>

using namespace channeltest;
using namespace schematest;

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new LiveEnvironment);

// The schema the statements build compares equal with the model that built it: after
// the statements of the schema update have run, both comparisons answer nothing, and the
// hidden row columns never show up as columns to drop. Declared precisions of times and
// intervals compare equal too, and a changed one is seen. The model goes into the schema
// "META" as the meta tables do: the system user switches to META, which is made first.
TEST(SchemaUpdate, StatementsOfTheModelSettle)
{
    auto ch = liveChannel();
    ASSERT_TRUE(ch);
    ch->setSessionAuthorization(QStringLiteral("META"));
    const QString schema = QStringLiteral("META");
    FixtureModel fixture;
    const auto &model = fixture.model;
    EXPECT_EQ(joined(update(ch, QStringLiteral("NOWHERE"), model, true)), "<nil>")
        << "a missing schema answers nil";

    auto first = update(ch, schema, model, true);
    EXPECT_EQ(joined(first), joined(FixtureSchema));
    RUN_AND_COMMIT(ch, first);
    auto keys = constraints(ch, schema, model);
    EXPECT_EQ(joined(keys), joined(FixtureConstraints));
    RUN_AND_COMMIT(ch, keys);

    for (bool destruction : {true, false}) {
        EXPECT_EQ(joined(update(ch, schema, model, destruction)), "") << destruction;
        EXPECT_EQ(joined(constraints(ch, schema, model)), "");
    }
    // The session's current schema is the one compared when none is named.
    EXPECT_EQ(joined(update(ch, QString(), model, true)), "");

    // One change to the model, one statement; after it has run the schema settles again.
    struct Change
    {
        const char *what;
        const char *attribute;
        std::function<void(FBAttribute &)> change;
        const char *statement;
    };
    const Change changes[] = {
        {"a wider title", "title", [](FBAttribute &a) { a.setWidth(120); },
         "ALTER COLUMN \"DOCUMENT\".\"TITLE\" TO VARCHAR(120);"},
        {"a title that may be missing", "title", [](FBAttribute &a) { a.setAllowsNull(true); },
         "ALTER TABLE \"DOCUMENT\" DROP CONSTRAINT \"DOCUMENT_NN_TITLE\" CASCADE;"},
        {"a title that must be there", "title", [](FBAttribute &a) { a.setAllowsNull(false); },
         "ALTER TABLE \"DOCUMENT\" ADD CHECK(\"TITLE\" IS NOT NULL);"},
        {"revisions to the millisecond", "revised", [](FBAttribute &a) { a.setPrecision(3); },
         "ALTER COLUMN \"DOCUMENT\".\"REVISED\" TO TIMESTAMP(3);"},
        {"reading times to the second", "reading", [](FBAttribute &a) { a.setPrecision(0); },
         "ALTER COLUMN \"DOCUMENT\".\"READING\" TO INTERVAL DAY(4) TO SECOND(0);"},
    };
    for (const Change &k : changes) {
        auto attribute = fixture.document->attributeNamed(QString::fromLatin1(k.attribute));
        ASSERT_TRUE(attribute) << k.what;
        k.change(*attribute);
        auto changed = update(ch, schema, model, true);
        EXPECT_EQ(joined(changed), std::string(k.statement)) << k.what;
        RUN_AND_COMMIT(ch, changed);
        EXPECT_EQ(joined(update(ch, schema, model, true)), "") << k.what;
        EXPECT_EQ(joined(constraints(ch, schema, model)), "") << k.what;
    }

    // The model without the link: with destruction its table goes, without it stays.
    fixture.model->removeEntity(fixture.link);
    EXPECT_EQ(joined(update(ch, schema, model, false)), "");
    EXPECT_EQ(joined(update(ch, schema, model, true)), "DROP TABLE \"DOCUMENT_AUTHORS\" CASCADE");
    // Asked without the choice, the update destroys.
    EXPECT_EQ(
        joined(FBSQLExpression::statementsToUpdateSchemaForModelDatabaseChannel(schema, model, ch)),
        "DROP TABLE \"DOCUMENT_AUTHORS\" CASCADE");
    EXPECT_EQ(joined(FBSQLExpression::statementsToUpdateSchemaForModelDatabaseChannel(
                  QStringLiteral("NOWHERE"), model, ch)),
              "<nil>");
}

// A schema made by hand meets a model: synonyms of a type compare equal, a wider text, a
// NOT NULL check the model no longer wants, a new and an old column, a key on other
// columns and a foreign key no relationship claims are seen. A view with a column more
// than its entity matches; an entity whose table is a view on the server, or whose
// table lives in another schema, is passed over by both comparisons.
TEST(SchemaUpdate, HandMadeSchemaMeetsTheModel)
{
    auto ch = liveChannel();
    ASSERT_TRUE(ch);
    RUN_ALL(ch,
            (QStringList{
                "CREATE TABLE \"P\" (\"PK\" INT NOT NULL,\"NAME\" VARCHAR(40) NOT NULL,"
                "\"AMOUNT\" NUMERIC(10,2) NOT NULL,\"OLD\" INTEGER )",
                "ALTER TABLE \"P\" ADD PRIMARY KEY (\"NAME\") NOT DEFERRABLE INITIALLY "
                "IMMEDIATE;",
                "CREATE TABLE \"X\" (\"PK\" INTEGER NOT NULL)",
                "ALTER TABLE \"X\" ADD PRIMARY KEY (\"PK\") NOT DEFERRABLE INITIALLY IMMEDIATE;",
                "CREATE TABLE \"C\" (\"PK\" INTEGER NOT NULL,\"P_PK\" INTEGER ,\"X_PK\" "
                "INTEGER )",
                "ALTER TABLE \"C\" ADD PRIMARY KEY (\"PK\") NOT DEFERRABLE INITIALLY IMMEDIATE;",
                "ALTER TABLE \"C\" ADD FOREIGN KEY (\"X_pk\") REFERENCES \"X\" (\"Pk\") "
                "DEFERRABLE INITIALLY DEFERRED;",
                "CREATE VIEW \"P_EXTRA\" (\"P_EXTRAID\",\"OWNER\",\"OTHER_PRIVILEGES\") AS "
                "SELECT \"PK\",USER,PRIVILEGES(*) FROM \"P\"",
                "CREATE VIEW \"SHADOW\" (\"PK\") AS SELECT \"PK\" FROM \"P\"",
                "COMMIT",
            }));

    auto model = core::make<FBModel>();
    auto p = entity(*model, QStringLiteral("P"));
    key(p, QStringLiteral("PK"));
    column(p, QStringLiteral("NAME"), QStringLiteral("VARCHAR"), 80)->setAllowsNull(false);
    column(p, QStringLiteral("AMOUNT"), QStringLiteral("NUMERIC"), 0, 10, 2);
    column(p, QStringLiteral("NEW"), QStringLiteral("INTEGER"));
    auto c = entity(*model, QStringLiteral("C"));
    key(c, QStringLiteral("PK"));
    column(c, QStringLiteral("P_PK"), QStringLiteral("INTEGER"));
    column(c, QStringLiteral("X_PK"), QStringLiteral("INTEGER"));
    auto toP = core::make<FBRelationship>();
    toP->setName(QStringLiteral("p"));
    toP->addJoin(keelstone::FBJoin::initWithSourceAttributeDestinationAttribute(
        c->attributeNamed(QStringLiteral("p_pk")), p->attributeNamed(QStringLiteral("pk"))));
    c->addRelationship(toP);
    key(entity(*model, QStringLiteral("Shadow")), QStringLiteral("PK"));
    auto elsewhere = entity(*model, QStringLiteral("Elsewhere"));
    elsewhere->setExternalName(QStringLiteral("OTHER.T"));
    key(elsewhere, QStringLiteral("PK"));
    auto view = entity(*model, QStringLiteral("P_Extra"));
    view->setUserInfo(
        core::Dictionary::with({{"kind", core::str("view")}, {"tableName", core::str("P")}}));
    key(view, QStringLiteral("P_EXTRAID"))
        ->setUserInfo(core::Dictionary::with({{"identifier", core::str("PK")}}));
    column(view, QStringLiteral("OWNER"), QStringLiteral("VARCHAR"), 256)
        ->setUserInfo(core::Dictionary::with(
            {{"identifier", core::str("USER")}, {"quote", core::str("YES")}}));

    const QStringList kept = {
        "ALTER COLUMN \"P\".\"NAME\" TO VARCHAR(80);",
        "ALTER TABLE \"P\" DROP CONSTRAINT \"P_NN_AMOUNT\" CASCADE;",
        "ALTER TABLE \"P\" ADD COLUMN \"NEW\" INTEGER ;",
        "GRANT ALL PRIVILEGES ON \"P\" TO PUBLIC",
    };
    EXPECT_EQ(joined(update(ch, QStringLiteral("_SYSTEM"), model, false)), joined(kept));
    EXPECT_EQ(
        joined(update(ch, QStringLiteral("_system"), model, true)),
        joined(kept + QStringList{"ALTER TABLE \"P\" DROP COLUMN \"OLD\" CASCADE",
                                  "DROP VIEW \"SHADOW\" CASCADE", "DROP TABLE \"X\" CASCADE"}));
    const QStringList keys = {
        "ALTER TABLE \"P\" DROP CONSTRAINT \"P_PK\" CASCADE;",
        "ALTER TABLE \"C\" DROP CONSTRAINT \"C_FK_X_PK\" CASCADE;",
        "ALTER TABLE \"P\" ADD PRIMARY KEY (\"PK\") NOT DEFERRABLE INITIALLY IMMEDIATE;",
        "ALTER TABLE \"C\" ADD FOREIGN KEY (\"P_pk\") REFERENCES \"P\" (\"Pk\") DEFERRABLE "
        "INITIALLY DEFERRED;",
    };
    EXPECT_EQ(joined(constraints(ch, QStringLiteral("_SYSTEM"), model)), joined(keys));

    RUN_AND_COMMIT(ch, update(ch, QString(), model, false));
    RUN_AND_COMMIT(ch, constraints(ch, QString(), model));
    EXPECT_EQ(joined(update(ch, QStringLiteral("_SYSTEM"), model, false)), "");
    EXPECT_EQ(joined(constraints(ch, QStringLiteral("_SYSTEM"), model)), "");
}

} // namespace
