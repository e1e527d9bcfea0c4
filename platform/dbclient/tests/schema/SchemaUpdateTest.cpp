/*
 * Builds a small model by hand, lets the comparison create its schema on a live server, and checks
 * that comparing again finds nothing left to do. The expected statements are compared as whole
 * texts, so the order in which the fixture adds entities, columns and relationships is part of the
 * expectation. After that the same model is changed step by step, each step building on the state
 * that the one before left both in the model and on the server. The run starts from a schema META
 * without tables or views of its own, since with destruction allowed any others would appear as
 * drops.
 */
#include "SchemaComparison.h"

#include <persistence/model/FBJoin.h>

#include <functional>

using namespace schematest;
using namespace livetest;

namespace {

// The variable exists only so that the registration runs before main starts the tests; the test
// framework takes ownership of the environment.
const auto *environment = ::testing::AddGlobalTestEnvironment(new LiveEnvironment);

// A document class with a book sub-class, authors, a many-to-many link between them and
// the privileges views of both root classes, as the model converter makes them. Times and
// intervals come with and without a precision.
core::Ref<FBAttribute> column(const core::Ref<FBEntity> &e, const QString &column,
                              const QString &type, unsigned width = 0, unsigned precision = 0,
                              int scale = 0)
{
    // A width, precision or scale of 0 means not stated. The attribute is named by the lower-cased
    // column, and relate() and the tests look it up by that name: TITLE is found as "title".
    auto a = core::make<FBAttribute>();
    a->setName(column.toLower());
    a->setColumnName(column);
    a->setExternalType(type);
    a->setWidth(width);
    a->setPrecision(precision);
    a->setScale(scale);
    // Attributes keep the order in which they are added, and the columns of the CREATE TABLE text
    // follow it.
    e->addAttribute(a);
    return a;
}

// Makes a required INTEGER column the whole primary key; a second call for the same entity would
// replace the key, not extend it.
core::Ref<FBAttribute> key(const core::Ref<FBEntity> &e, const QString &name)
{
    auto a = column(e, name, QStringLiteral("INTEGER"));
    a->setAllowsNull(false);
    e->setPrimaryKeyAttributes(core::Array::with({a}));
    return a;
}

// The external name carries no schema, so the generated statements name the table alone and it
// lands in the default schema of the session user. That is why the test first becomes META.
// Entities are compared in the order in which they are added here.
core::Ref<FBEntity> entity(FBModel &model, const QString &name)
{
    auto e = core::make<FBEntity>();
    e->setName(name);
    e->setClassName(name);
    e->setExternalName(name.toUpper());
    model.addEntity(e);
    return e;
}

// Joins the columns of the same name on both sides. Both attributes are looked up during the call,
// so they have to be added to their entities before.
void relate(const core::Ref<FBEntity> &from, const QString &name, const core::Ref<FBEntity> &to,
            const QString &column, bool toMany = false)
{
    auto r = core::make<FBRelationship>();
    r->setName(name);
    r->setToMany(toMany);
    r->addJoin(keelstone::FBJoin::initWithSourceAttributeDestinationAttribute(
        from->attributeNamed(column.toLower()), to->attributeNamed(column.toLower())));
    from->addRelationship(r);
}

// The privileges view of a root class: its key and the row's owner, group and rights.
void extra(FBModel &model, const QString &root, const QString &rootKey)
{
    auto e = entity(model, root + QStringLiteral("_Extra"));
    // These entries make the entity a view and name the table it selects from: for the root
    // Document the result is DOCUMENT_EXTRA over "DOCUMENT".
    e->setUserInfo(core::Dictionary::with(
        {{"kind", core::str("view")}, {"tableName", core::str(root.toUpper())}}));
    // The identifier is what the view selects for this column, so DOCUMENT_EXTRAID shows the root
    // table's DOCUMENTID.
    key(e, e->externalName() + QStringLiteral("ID"))
        ->setUserInfo(core::Dictionary::with({{"identifier", core::str(rootKey)}}));
    // Each row gives the view's column, its width and the expression behind it. The width
    // 2147483647 is the largest a 32-bit int can hold, so it survives the conversion to int in
    // declarationDiffers.
    const struct
    {
        const char *column;
        unsigned width;
        const char *identifier;
    } rows[] = {{"OWNER", 256, "USER"},
                {"GROUP", 256, "GROUP"},
                {"USER_PRIVILEGES", 2147483647, "PRIVILEGES(USER)"},
                {"GROUP_PRIVILEGES", 2147483647, "PRIVILEGES(GROUP)"},
                {"OTHER_PRIVILEGES", 2147483647, "PRIVILEGES(*)"}};
    // As FixtureSchema shows, identifiers with this "quote" entry stand bare in the SELECT, as in
    // PRIVILEGES(USER), while the key's identifier, which has none, stands in double quotes.
    for (const auto &r : rows)
        column(e, QString::fromLatin1(r.column), QStringLiteral("VARCHAR"), r.width)
            ->setUserInfo(core::Dictionary::with(
                {{"identifier", core::str(QString::fromLatin1(r.identifier))},
                 {"quote", core::str("YES")}}));
}

// The document and the link are kept as members because the test later changes attributes of the
// one and removes the other from the model.
struct FixtureModel
{
    core::Ref<FBModel> model = core::make<FBModel>();
    core::Ref<FBEntity> document, link;

    FixtureModel()
    {
        document = entity(*model, QStringLiteral("Document"));
        key(document, QStringLiteral("DOCUMENTID"));
        column(document, QStringLiteral("TITLE"), QStringLiteral("VARCHAR"), 80)
            ->setAllowsNull(false);
        // The last three arguments are width, precision and scale, so this is declared as
        // NUMERIC(10,2) with no width.
        column(document, QStringLiteral("PRICE"), QStringLiteral("NUMERIC"), 0, 10, 2);
        column(document, QStringLiteral("TEXT"), QStringLiteral("CLOB"));
        column(document, QStringLiteral("PICTURE"), QStringLiteral("BLOB"));
        column(document, QStringLiteral("AGE"), QStringLiteral("INTERVAL YEAR TO MONTH"));
        // Without a precision this is sent as DAY(2) TO SECOND(0), and the server's 0 then has to
        // compare equal with the model's unset precision.
        column(document, QStringLiteral("DURATION"), QStringLiteral("INTERVAL DAY TO SECOND"));
        column(document, QStringLiteral("CREATED"), QStringLiteral("TIMESTAMP"));
        column(document, QStringLiteral("STARTS"), QStringLiteral("TIME"), 0, 3);
        column(document, QStringLiteral("REVISED"), QStringLiteral("TIMESTAMP"), 0, 6);
        // For an interval the width gives the day digits and the precision the fraction digits: 4
        // and 3 become DAY(4) TO SECOND(3). The comparison looks only at the 3.
        column(document, QStringLiteral("READING"), QStringLiteral("INTERVAL DAY TO SECOND"), 4, 3);
        column(document, QStringLiteral("AUTHORID"), QStringLiteral("INTEGER"));

        // Shares the column name of the document's key but has no relationship to it, so BOOK gets
        // a primary key and no foreign key.
        auto book = entity(*model, QStringLiteral("Book"));
        key(book, QStringLiteral("DOCUMENTID"));
        column(book, QStringLiteral("ISBN"), QStringLiteral("VARCHAR"), 20);

        auto author = entity(*model, QStringLiteral("Author"));
        key(author, QStringLiteral("AUTHORID"));
        column(author, QStringLiteral("NAME"), QStringLiteral("VARCHAR"), 80);

        link = entity(*model, QStringLiteral("Document_authors"));
        key(link, QStringLiteral("DOCUMENT_AUTHORSID"));
        column(link, QStringLiteral("DOCUMENTID"), QStringLiteral("INTEGER"));
        column(link, QStringLiteral("AUTHORID"), QStringLiteral("INTEGER"));

        // The relationships come after all four tables because both ends must already have their
        // columns. The to-many one yields no statement, which leaves three foreign keys for the
        // four relationships.
        relate(document, QStringLiteral("author"), author, QStringLiteral("AUTHORID"));
        relate(document, QStringLiteral("authorLinks"), link, QStringLiteral("DOCUMENTID"), true);
        relate(link, QStringLiteral("author"), author, QStringLiteral("AUTHORID"));
        relate(link, QStringLiteral("document"), document, QStringLiteral("DOCUMENTID"));

        extra(*model, QStringLiteral("Document"), QStringLiteral("DOCUMENTID"));
        extra(*model, QStringLiteral("Author"), QStringLiteral("AUTHORID"));
    }
};

// What the framework sends for the model on an empty schema, written out by hand.
const QStringList FixtureSchema = {
    "CREATE TABLE \"DOCUMENT\" (\"DOCUMENTID\" INTEGER NOT NULL,\"TITLE\" VARCHAR(80) NOT NULL,"
    "\"PRICE\" NUMERIC(10,2) ,\"TEXT\" CLOB ,\"PICTURE\" BLOB ,\"AGE\" INTERVAL YEAR TO MONTH ,"
    "\"DURATION\" INTERVAL DAY(2) TO SECOND(0) ,\"CREATED\" TIMESTAMP ,\"STARTS\" TIME(3) ,"
    "\"REVISED\" TIMESTAMP(6) ,\"READING\" INTERVAL DAY(4) TO SECOND(3) ,\"AUTHORID\" INTEGER )",
    "GRANT ALL PRIVILEGES ON \"DOCUMENT\" TO PUBLIC",
    "CREATE TABLE \"BOOK\" (\"DOCUMENTID\" INTEGER NOT NULL,\"ISBN\" VARCHAR(20) )",
    "GRANT ALL PRIVILEGES ON \"BOOK\" TO PUBLIC",
    "CREATE TABLE \"AUTHOR\" (\"AUTHORID\" INTEGER NOT NULL,\"NAME\" VARCHAR(80) )",
    "GRANT ALL PRIVILEGES ON \"AUTHOR\" TO PUBLIC",
    "CREATE TABLE \"DOCUMENT_AUTHORS\" (\"DOCUMENT_AUTHORSID\" INTEGER NOT NULL,\"DOCUMENTID\" "
    "INTEGER ,\"AUTHORID\" INTEGER )",
    "GRANT ALL PRIVILEGES ON \"DOCUMENT_AUTHORS\" TO PUBLIC",
    "CREATE VIEW \"DOCUMENT_EXTRA\" "
    "(\"DOCUMENT_EXTRAID\",\"OWNER\",\"GROUP\",\"USER_PRIVILEGES\",\"GROUP_PRIVILEGES\","
    "\"OTHER_PRIVILEGES\") AS SELECT "
    "\"DOCUMENTID\",USER,GROUP,PRIVILEGES(USER),PRIVILEGES(GROUP),PRIVILEGES(*) FROM \"DOCUMENT\"",
    "GRANT ALL PRIVILEGES ON \"DOCUMENT_EXTRA\" TO PUBLIC",
    "CREATE VIEW \"AUTHOR_EXTRA\" "
    "(\"AUTHOR_EXTRAID\",\"OWNER\",\"GROUP\",\"USER_PRIVILEGES\",\"GROUP_PRIVILEGES\","
    "\"OTHER_PRIVILEGES\") AS SELECT "
    "\"AUTHORID\",USER,GROUP,PRIVILEGES(USER),PRIVILEGES(GROUP),PRIVILEGES(*) FROM \"AUTHOR\"",
    "GRANT ALL PRIVILEGES ON \"AUTHOR_EXTRA\" TO PUBLIC",
};

// First the primary keys in the order of the entities, then the foreign keys; the views get
// neither. The foreign keys spell their columns "Authorid" where the primary keys have "AUTHORID";
// the comparison is not disturbed by this, as columnList upper-cases the model's names.
const QStringList FixtureConstraints = {
    "ALTER TABLE \"DOCUMENT\" ADD PRIMARY KEY (\"DOCUMENTID\") NOT DEFERRABLE INITIALLY IMMEDIATE;",
    "ALTER TABLE \"BOOK\" ADD PRIMARY KEY (\"DOCUMENTID\") NOT DEFERRABLE INITIALLY IMMEDIATE;",
    "ALTER TABLE \"AUTHOR\" ADD PRIMARY KEY (\"AUTHORID\") NOT DEFERRABLE INITIALLY IMMEDIATE;",
    "ALTER TABLE \"DOCUMENT_AUTHORS\" ADD PRIMARY KEY (\"DOCUMENT_AUTHORSID\") NOT DEFERRABLE "
    "INITIALLY IMMEDIATE;",
    "ALTER TABLE \"DOCUMENT\" ADD FOREIGN KEY (\"Authorid\") REFERENCES \"AUTHOR\" (\"Authorid\") "
    "DEFERRABLE INITIALLY DEFERRED;",
    "ALTER TABLE \"DOCUMENT_AUTHORS\" ADD FOREIGN KEY (\"Authorid\") REFERENCES \"AUTHOR\" "
    "(\"Authorid\") DEFERRABLE INITIALLY DEFERRED;",
    "ALTER TABLE \"DOCUMENT_AUTHORS\" ADD FOREIGN KEY (\"Documentid\") REFERENCES \"DOCUMENT\" "
    "(\"Documentid\") DEFERRABLE INITIALLY DEFERRED;",
};

// The schema this client builds compares equal with the model that built it: after the
// statements of the schema update have run, both comparisons answer nothing, and the
// hidden row columns never show up as columns to drop. Declared precisions of times and
// intervals compare equal too, and a changed one is seen. The model goes into the schema
// "META" as the meta tables do: the system user switches to META, which is made first.
TEST(SchemaUpdate, StatementsOfTheModelSettle)
{
    auto c = connectAs();
    ASSERT_TRUE(c);
    ASSERT_NO_FATAL_FAILURE(becomeUser(*c, QStringLiteral("META")));
    const QString schema = QStringLiteral("META");
    // Works on the test's own connection and so sees the schema as the user META does.
    Channel ch(*c);
    FixtureModel fixture;
    const FBModel &model = *fixture.model;
    // The presence query already answers no, so no EXTRACT is sent and no rollback happens.
    EXPECT_FALSE(statementsToUpdateSchema(ch, QStringLiteral("NOWHERE"), model, true))
        << "a missing schema answers nil";

    // With destruction allowed, the exact match also shows that the schema held nothing else
    // before: a foreign table or view would add a DROP to the list.
    auto first = statementsToUpdateSchema(ch, schema, model, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(joined(first), FixtureSchema.join(QLatin1Char('\n')).toStdString());
    ASSERT_NO_FATAL_FAILURE(run(*c, *first));
    // Asked only now because the tables must exist; before the run no table would answer an
    // EXTRACT and the list would be empty.
    auto constraints = statementsToUpdateConstraints(ch, schema, model);
    ASSERT_TRUE(constraints);
    EXPECT_EQ(joined(constraints), FixtureConstraints.join(QLatin1Char('\n')).toStdString());
    ASSERT_NO_FATAL_FAILURE(run(*c, *constraints));

    // With destruction allowed, a column the server adds by itself would show up as one to delete,
    // so true is the stricter case; false shows that the plain update is quiet as well.
    for (bool destruction : {true, false}) {
        EXPECT_EQ(joined(statementsToUpdateSchema(ch, schema, model, destruction)), std::string())
            << destruction;
        EXPECT_EQ(joined(statementsToUpdateConstraints(ch, schema, model)), std::string());
    }

    // One change to the model, one statement; after it has run the schema settles again.
    struct Change
    {
        // The label appears in failure messages, the attribute is the lower-cased name, and the
        // statement is the whole expected list, so a second statement would fail the case.
        const char *what;
        const char *attribute;
        std::function<void(FBAttribute &)> change;
        const char *statement;
    };
    // The order of the rows matters, as each change stays in the model. The title remains 120 wide
    // while it becomes optional and then required again. The name DOCUMENT_NN_TITLE is read from
    // the server's checks, since the model names none. For "revised" 3 differs from the server's
    // 6, and for "reading" 0 differs from 3; the day digits are not compared but are still
    // restated as DAY(4).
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
        // Alters the attribute inside the shared model, so the comparison that follows sees the
        // change without anything being passed on.
        k.change(*attribute);
        auto update = statementsToUpdateSchema(ch, schema, model, true);
        ASSERT_TRUE(update) << k.what;
        EXPECT_EQ(joined(update), std::string(k.statement)) << k.what;
        ASSERT_NO_FATAL_FAILURE(run(*c, *update)) << k.what;
        // The statement has run and is committed, so the server's new declaration must now read as
        // equal. The keys must not be touched by a change of type, width or check.
        EXPECT_EQ(joined(statementsToUpdateSchema(ch, schema, model, true)), std::string())
            << k.what;
        EXPECT_EQ(joined(statementsToUpdateConstraints(ch, schema, model)), std::string())
            << k.what;
    }

    // The model without the link: with destruction its table goes, without it stays.
    fixture.model->removeEntity(fixture.link);
    // The table is now on the server alone. Without destruction it is passed over, and with it the
    // list holds just its DROP. Neither list is run, so the table is still there when the test
    // ends.
    EXPECT_EQ(joined(statementsToUpdateSchema(ch, schema, model, false)), std::string());
    EXPECT_EQ(joined(statementsToUpdateSchema(ch, schema, model, true)),
              std::string("DROP TABLE \"DOCUMENT_AUTHORS\" CASCADE"));
}

} // namespace
