#include "SchemaComparison.h"

using namespace schematest;
using namespace livetest;

namespace {

const auto *environment = ::testing::AddGlobalTestEnvironment(new LiveEnvironment);

// A document class with a book sub-class, authors, a many-to-many link between them and
// the privileges views of both root classes, as the model converter makes them. Times
// and intervals have precision 0: with a precision the declaration and the comparison
// disagree (a known fault of the framework, mended with its generators).
Attribute key(const QString &column)
{
    Attribute a;
    a.column = column;
    a.type = QStringLiteral("INTEGER");
    a.allowsNull = false;
    return a;
}

Attribute plain(const QString &column, const QString &type, int width = 0, int precision = 0, int scale = 0)
{
    Attribute a;
    a.column = column;
    a.type = type;
    a.width = width;
    a.precision = precision;
    a.scale = scale;
    return a;
}

Entity extra(const QString &root, const QString &rootKey)
{
    Entity e;
    e.name = root + QStringLiteral("_Extra");
    e.externalName = e.name.toUpper();
    e.view = true;
    e.source = root.toUpper();
    Attribute k = key(e.externalName + QStringLiteral("ID"));
    k.identifier = rootKey;
    e.attributes.push_back(k);
    const struct
    {
        const char *column;
        int width;
        const char *identifier;
    } rows[] = {{"OWNER", 256, "USER"},
                {"GROUP", 256, "GROUP"},
                {"USER_PRIVILEGES", 2147483647, "PRIVILEGES(USER)"},
                {"GROUP_PRIVILEGES", 2147483647, "PRIVILEGES(GROUP)"},
                {"OTHER_PRIVILEGES", 2147483647, "PRIVILEGES(*)"}};
    for (const auto &r : rows) {
        Attribute a = plain(QString::fromLatin1(r.column), QStringLiteral("VARCHAR"), r.width);
        a.identifier = QString::fromLatin1(r.identifier);
        a.quote = true;
        e.attributes.push_back(a);
    }
    e.primaryKey = {k.column};
    return e;
}

Model fixtureModel()
{
    Entity document;
    document.name = QStringLiteral("Document");
    document.externalName = QStringLiteral("DOCUMENT");
    Attribute title = plain(QStringLiteral("TITLE"), QStringLiteral("VARCHAR"), 80);
    title.allowsNull = false;
    document.attributes = {key(QStringLiteral("DOCUMENTID")),
                           title,
                           plain(QStringLiteral("PRICE"), QStringLiteral("NUMERIC"), 0, 10, 2),
                           plain(QStringLiteral("TEXT"), QStringLiteral("CLOB")),
                           plain(QStringLiteral("PICTURE"), QStringLiteral("BLOB")),
                           plain(QStringLiteral("AGE"), QStringLiteral("INTERVAL YEAR TO MONTH")),
                           plain(QStringLiteral("DURATION"), QStringLiteral("INTERVAL DAY TO SECOND")),
                           plain(QStringLiteral("CREATED"), QStringLiteral("TIMESTAMP")),
                           plain(QStringLiteral("AUTHORID"), QStringLiteral("INTEGER"))};
    document.primaryKey = {QStringLiteral("DOCUMENTID")};
    document.toOne = {{{QStringLiteral("AUTHORID")}, QStringLiteral("Author")}};
    document.toManySourceColumns = {{QStringLiteral("DOCUMENTID")}};

    Entity book;
    book.name = QStringLiteral("Book");
    book.externalName = QStringLiteral("BOOK");
    book.attributes = {key(QStringLiteral("DOCUMENTID")), plain(QStringLiteral("ISBN"), QStringLiteral("VARCHAR"), 20)};
    book.primaryKey = {QStringLiteral("DOCUMENTID")};

    Entity author;
    author.name = QStringLiteral("Author");
    author.externalName = QStringLiteral("AUTHOR");
    author.attributes = {key(QStringLiteral("AUTHORID")), plain(QStringLiteral("NAME"), QStringLiteral("VARCHAR"), 80)};
    author.primaryKey = {QStringLiteral("AUTHORID")};

    Entity link;
    link.name = QStringLiteral("Document_authors");
    link.externalName = QStringLiteral("DOCUMENT_AUTHORS");
    link.attributes = {key(QStringLiteral("DOCUMENT_AUTHORSID")), plain(QStringLiteral("DOCUMENTID"), QStringLiteral("INTEGER")),
                       plain(QStringLiteral("AUTHORID"), QStringLiteral("INTEGER"))};
    link.primaryKey = {QStringLiteral("DOCUMENT_AUTHORSID")};
    link.toOne = {{{QStringLiteral("AUTHORID")}, QStringLiteral("Author")}, {{QStringLiteral("DOCUMENTID")}, QStringLiteral("Document")}};

    return {document, book, author, link, extra(QStringLiteral("Document"), QStringLiteral("DOCUMENTID")),
            extra(QStringLiteral("Author"), QStringLiteral("AUTHORID"))};
}

// What the framework sends for the model on an empty schema, written out by hand.
const QStringList FixtureSchema = {
    "CREATE TABLE \"DOCUMENT\" (\"DOCUMENTID\" INTEGER NOT NULL,\"TITLE\" VARCHAR(80) NOT NULL,\"PRICE\" NUMERIC(10,2) ,"
    "\"TEXT\" CLOB ,\"PICTURE\" BLOB ,\"AGE\" INTERVAL YEAR TO MONTH ,\"DURATION\" INTERVAL DAY TO SECOND(0) ,"
    "\"CREATED\" TIMESTAMP ,\"AUTHORID\" INTEGER )",
    "GRANT ALL PRIVILEGES ON \"DOCUMENT\" TO PUBLIC",
    "CREATE TABLE \"BOOK\" (\"DOCUMENTID\" INTEGER NOT NULL,\"ISBN\" VARCHAR(20) )",
    "GRANT ALL PRIVILEGES ON \"BOOK\" TO PUBLIC",
    "CREATE TABLE \"AUTHOR\" (\"AUTHORID\" INTEGER NOT NULL,\"NAME\" VARCHAR(80) )",
    "GRANT ALL PRIVILEGES ON \"AUTHOR\" TO PUBLIC",
    "CREATE TABLE \"DOCUMENT_AUTHORS\" (\"DOCUMENT_AUTHORSID\" INTEGER NOT NULL,\"DOCUMENTID\" INTEGER ,\"AUTHORID\" INTEGER )",
    "GRANT ALL PRIVILEGES ON \"DOCUMENT_AUTHORS\" TO PUBLIC",
    "CREATE VIEW \"DOCUMENT_EXTRA\" (\"DOCUMENT_EXTRAID\",\"OWNER\",\"GROUP\",\"USER_PRIVILEGES\",\"GROUP_PRIVILEGES\","
    "\"OTHER_PRIVILEGES\") AS SELECT \"DOCUMENTID\",USER,GROUP,PRIVILEGES(USER),PRIVILEGES(GROUP),PRIVILEGES(*) FROM \"DOCUMENT\"",
    "GRANT ALL PRIVILEGES ON \"DOCUMENT_EXTRA\" TO PUBLIC",
    "CREATE VIEW \"AUTHOR_EXTRA\" (\"AUTHOR_EXTRAID\",\"OWNER\",\"GROUP\",\"USER_PRIVILEGES\",\"GROUP_PRIVILEGES\","
    "\"OTHER_PRIVILEGES\") AS SELECT \"AUTHORID\",USER,GROUP,PRIVILEGES(USER),PRIVILEGES(GROUP),PRIVILEGES(*) FROM \"AUTHOR\"",
    "GRANT ALL PRIVILEGES ON \"AUTHOR_EXTRA\" TO PUBLIC",
};

const QStringList FixtureConstraints = {
    "ALTER TABLE \"DOCUMENT\" ADD PRIMARY KEY (\"DOCUMENTID\") NOT DEFERRABLE INITIALLY IMMEDIATE;",
    "ALTER TABLE \"BOOK\" ADD PRIMARY KEY (\"DOCUMENTID\") NOT DEFERRABLE INITIALLY IMMEDIATE;",
    "ALTER TABLE \"AUTHOR\" ADD PRIMARY KEY (\"AUTHORID\") NOT DEFERRABLE INITIALLY IMMEDIATE;",
    "ALTER TABLE \"DOCUMENT_AUTHORS\" ADD PRIMARY KEY (\"DOCUMENT_AUTHORSID\") NOT DEFERRABLE INITIALLY IMMEDIATE;",
    "ALTER TABLE \"DOCUMENT\" ADD FOREIGN KEY (\"Authorid\") REFERENCES \"AUTHOR\" (\"Authorid\") DEFERRABLE INITIALLY DEFERRED;",
    "ALTER TABLE \"DOCUMENT_AUTHORS\" ADD FOREIGN KEY (\"Authorid\") REFERENCES \"AUTHOR\" (\"Authorid\") DEFERRABLE INITIALLY DEFERRED;",
    "ALTER TABLE \"DOCUMENT_AUTHORS\" ADD FOREIGN KEY (\"Documentid\") REFERENCES \"DOCUMENT\" (\"Documentid\") DEFERRABLE INITIALLY DEFERRED;",
};

// The schema this client builds compares equal with the model that built it: after the
// statements of the schema update have run, both comparisons answer nothing, and the
// hidden row columns never show up as columns to drop. The model goes into the schema
// "META" as the meta tables do: the system user switches to META, which is made first.
TEST(SchemaUpdate, StatementsOfTheModelSettle)
{
    auto c = connectAs();
    ASSERT_TRUE(c);
    ASSERT_NO_FATAL_FAILURE(becomeUser(*c, QStringLiteral("META")));
    const QString schema = QStringLiteral("META");
    Channel ch(*c);
    Model model = fixtureModel();
    EXPECT_FALSE(statementsToUpdateSchema(ch, QStringLiteral("NOWHERE"), model, true)) << "a missing schema answers nil";

    auto first = statementsToUpdateSchema(ch, schema, model, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(joined(first), FixtureSchema.join(QLatin1Char('\n')).toStdString());
    run(*c, FixtureSchema);
    auto constraints = statementsToUpdateConstraints(ch, schema, model);
    EXPECT_EQ(joined(constraints), FixtureConstraints.join(QLatin1Char('\n')).toStdString());
    run(*c, FixtureConstraints);

    for (bool destruction : {true, false}) {
        EXPECT_EQ(joined(statementsToUpdateSchema(ch, schema, model, destruction)), std::string()) << destruction;
        EXPECT_EQ(joined(statementsToUpdateConstraints(ch, schema, model)), std::string());
    }

    // One change to the model, one statement; after it has run the schema settles again.
    struct Change
    {
        const char *what;
        std::function<void(Attribute &)> change;
        const char *statement;
    };
    const Change changes[] = {
        {"a wider title", [](Attribute &a) { a.width = 120; }, "ALTER COLUMN \"DOCUMENT\".\"TITLE\" TO VARCHAR(120);"},
        {"a title that may be missing", [](Attribute &a) { a.allowsNull = true; },
         "ALTER TABLE \"DOCUMENT\" DROP CONSTRAINT \"DOCUMENT_NN_TITLE\" CASCADE;"},
        {"a title that must be there", [](Attribute &a) { a.allowsNull = false; },
         "ALTER TABLE \"DOCUMENT\" ADD CHECK(\"TITLE\" IS NOT NULL);"},
    };
    for (const Change &k : changes) {
        k.change(model[0].attributes[1]);
        auto update = statementsToUpdateSchema(ch, schema, model, true);
        ASSERT_TRUE(update) << k.what;
        EXPECT_EQ(joined(update), std::string(k.statement)) << k.what;
        run(*c, *update);
        EXPECT_EQ(joined(statementsToUpdateSchema(ch, schema, model, true)), std::string()) << k.what;
        EXPECT_EQ(joined(statementsToUpdateConstraints(ch, schema, model)), std::string()) << k.what;
    }

    // The model without the link: with destruction its table goes, without it stays.
    Model smaller = model;
    smaller.erase(smaller.begin() + 3);
    EXPECT_EQ(joined(statementsToUpdateSchema(ch, schema, smaller, false)), std::string());
    EXPECT_EQ(joined(statementsToUpdateSchema(ch, schema, smaller, true)),
              std::string("DROP TABLE \"DOCUMENT_AUTHORS\" CASCADE"));
}

} // namespace
