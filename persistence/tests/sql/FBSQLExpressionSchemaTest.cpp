/*
 * Checks the SQL text that FBSQLExpression's static builders produce for tables, columns, views,
 * schemas, drops and key constraints. The tests assemble small entities, pass them to a builder,
 * flatten the returned expressions with lines() and compare the result with a named golden text of
 * the schema group. Tests that need a Book start from a fresh book() and extend it through
 * column(), so one test's changes stay out of the next. Two kinds of check need no golden text:
 * builders that must return no statement, and the entity a statement carries.
 */
#include <persistence/testing/SQLTestModel.h>

using namespace sqltest;

namespace {

Ref<FBAttribute> column(const Ref<FBEntity> &e, const QString &name, const QString &type,
                        unsigned width = 0, unsigned precision = 0, int scale = 0,
                        bool allowsNull = true)
{
    // The column name is the upper-cased attribute name; a test that needs other casing must call
    // setColumnName() on the returned attribute.
    auto a = attribute(e, name, name.toUpper(), type, width);
    a->setPrecision(precision);
    a->setScale(scale);
    a->setAllowsNull(allowsNull);
    return a;
}

// BOOK (ID INTEGER NOT NULL, TITLE VARCHAR(80)) and a flattened attribute.
Ref<FBEntity> book(const QString &table = QStringLiteral("BOOK"))
{
    auto e = core::make<FBEntity>();
    e->setName("Book");
    e->setExternalName(table);
    auto id = column(e, "id", "INTEGER", 0, 0, 0, false);
    e->setPrimaryKeyAttributes(core::Array::with({id}));
    column(e, "title", "VARCHAR", 80);
    // Unlike id and title, this attribute gets no column name and no type, only a path, and book()
    // adds no owner relationship for that path to run through.
    auto flat = core::make<FBAttribute>();
    flat->setName("ownerName");
    e->addAttribute(flat);
    flat->setDefinition("owner.name");
    return e;
}

TEST(FBSQLExpression, TablesAndColumns)
{
    EXPECT_EQ(lines(FBSQLExpression::createTableStatementsForEntity(book())),
              golden("schema", "create_table"));
    EXPECT_EQ(lines(FBSQLExpression::createTableStatementsForEntity(book("S.BOOK"))),
              golden("schema", "create_table_in_schema"));

    auto types = book();
    // After the type come width, precision and scale: amount has precision 10 and scale 2, while
    // the 4 of money and the 8 of flag are widths.
    column(types, "amount", "NUMERIC", 0, 10, 2);
    column(types, "ratio", "FLOAT");
    // Differs from ratio only in its precision of 10, so the golden text covers FLOAT with and
    // without one.
    column(types, "exact", "FLOAT", 0, 10);
    column(types, "body", "CLOB");
    column(types, "money", "MONEY", 4);
    column(types, "flag", "BIT", 8);
    // The type name is in lower case here and in zonedClock, so the builder also meets types that
    // are not spelled in capitals.
    column(types, "name", "varchar", 20);
    column(types, "months", "INTERVAL YEAR TO MONTH");
    column(types, "stamp", "TIMESTAMP");
    // Precisions the type takes are declared, so that the server's declaration matches.
    column(types, "moment", "TIMESTAMP", 0, 6);
    column(types, "clock", "TIME", 0, 3);
    column(types, "zoned", "TIMESTAMP WITH TIME ZONE", 0, 3);
    column(types, "zonedClock", "time with time zone", 0, 2);
    column(types, "span", "INTERVAL DAY TO SECOND");
    // Width 5 and precision 3 are both given, where span leaves both at zero.
    column(types, "wideSpan", "INTERVAL DAY TO SECOND", 5, 3);
    EXPECT_EQ(lines(FBSQLExpression::createTableStatementsForEntity(types)),
              golden("schema", "column_types"));

    // Added only after the CREATE TABLE text was compared; moved up, pages would become one more
    // column of column_types.
    auto pages = column(types, "pages", "INTEGER");
    EXPECT_EQ(lines(FBSQLExpression::statementsToInsertColumnForAttribute(pages)),
              golden("schema", "add_column"));
    auto title = types->attributeNamed("title");
    // The builder receives nothing but the attribute, so the new width, 120 instead of 80, has to
    // be set before the call.
    title->setWidth(120);
    EXPECT_EQ(lines(FBSQLExpression::statementsToConvertTypeOfAttribute(title)),
              golden("schema", "convert_column"));
}

TEST(FBSQLExpression, View)
{
    auto view = core::make<FBEntity>();
    view->setName("Book_Extra");
    view->setExternalName("BOOK_EXTRA");
    view->setUserInfo(
        core::Dictionary::with({{"kind", core::str("view")}, {"tableName", core::str("BOOK")}}));
    // A null identifier leaves its key out of the user info, and "quote" is present only for
    // expressions, so a plain column is marked by the absence of the key and not by another value.
    auto ident = [&](const QString &name, const QString &identifier, bool expression) {
        auto a = attribute(view, name, name.toUpper());
        auto info = core::make<core::MutableDictionary>();
        if (!identifier.isNull())
            info->setObjectForKey(core::str(identifier), "identifier");
        if (expression)
            info->setObjectForKey(core::str("YES"), "quote");
        a->setUserInfo(info);
    };
    ident("book_extraid", "ID", false);
    ident("owner", "USER", true);
    ident("userPrivileges", "PRIVILEGES(USER)", true);
    ident("unnamed", QString(), false);
    // The reverse of "unnamed" above: an identifier is given, but the column name is null.
    attribute(view, "noColumn", QString())
        ->setUserInfo(core::Dictionary::with({{"identifier", core::str("X")}}));
    EXPECT_EQ(lines(FBSQLExpression::createViewStatementsForEntity(view)),
              golden("schema", "create_view"));
}

TEST(FBSQLExpression, SchemasDropsAndConstraints)
{
    // Statements are collected in call order and compared as one text, so adding or moving an
    // add() call means changing the golden text too.
    std::vector<Ref<FBSQLExpression>> all;
    auto add = [&](const std::vector<Ref<FBSQLExpression>> &more) {
        all.insert(all.end(), more.begin(), more.end());
    };
    // Three owners are tried: a null string, an empty string that is not null, and a name.
    add(FBSQLExpression::createSchemaStatementsForSchemaAuthorization("s1", QString()));
    add(FBSQLExpression::createSchemaStatementsForSchemaAuthorization("s2", ""));
    add(FBSQLExpression::createSchemaStatementsForSchemaAuthorization("s3", "_system"));
    add(FBSQLExpression::dropSchemaStatementsForSchema("s1"));
    add(FBSQLExpression::dropViewStatementsForViewNamed("BOOK_EXTRA"));
    // The name contains the character that delimits quoted SQL identifiers, so the golden text
    // pins how an embedded one is written.
    add(FBSQLExpression::dropTableStatementsForTableNamed("OR\"DER"));
    add(FBSQLExpression::statementsToDeleteColumnNamedInTableNamed("PAGES", "BOOK"));
    add(FBSQLExpression::statementsToDropConstraintFromTable("BOOK_NN_TITLE", "BOOK"));

    const Models m;
    add(FBSQLExpression::primaryKeyConstraintStatementsForEntity(m.p));
    auto twoKeys = book();
    auto part = column(twoKeys, "part", "INTEGER");
    // Replaces the "PART" that column() assigned, giving a compound key of one upper-case and one
    // lower-case column.
    part->setColumnName("part");
    twoKeys->setPrimaryKeyAttributes(core::Array::with({twoKeys->attributeNamed("id"), part}));
    add(FBSQLExpression::primaryKeyConstraintStatementsForEntity(twoKeys));
    add(FBSQLExpression::foreignKeyConstraintStatementsForRelationship(
        m.e->relationshipNamed("owner")));
    auto booked = core::make<FBEntity>();
    booked->setName("Booked");
    booked->setExternalName("BOOKED");
    column(booked, "bookid", "INTEGER")->setColumnName("BOOKID");
    auto target = book();
    relate(booked, "book", target, "bookid", "id", false);
    add(FBSQLExpression::foreignKeyConstraintStatementsForRelationship(
        booked->relationshipNamed("book")));
    EXPECT_EQ(lines(all), golden("schema", "schemas_drops_and_constraints"));

    // No foreign key for a to-many relationship, nor for one not on the destination's key;
    // no primary key without a table or a key.
    EXPECT_TRUE(FBSQLExpression::foreignKeyConstraintStatementsForRelationship(
                    m.folder->relationshipNamed("items"))
                    .empty());
    // The relationship is added to the entity that m.e refers to, although m is const; the golden
    // comparison above is already done by then.
    EXPECT_TRUE(FBSQLExpression::foreignKeyConstraintStatementsForRelationship(
                    relate(m.e, "byName", m.p, "name", "name", false))
                    .empty());
    auto keyless = core::make<FBEntity>();
    keyless->setExternalName("K");
    EXPECT_TRUE(FBSQLExpression::primaryKeyConstraintStatementsForEntity(keyless).empty());
    EXPECT_TRUE(
        FBSQLExpression::primaryKeyConstraintStatementsForEntity(core::make<FBEntity>()).empty());
}

// Creating a table, adding a column and creating a view are made for their entity.
TEST(FBSQLExpression, SchemaStatementsKnowTheirEntity)
{
    auto b = book();
    auto create = FBSQLExpression::createTableStatementsForEntity(b);
    // An assertion that stops the test, because the next lines index both elements.
    ASSERT_EQ(create.size(), 2u);
    EXPECT_EQ(create[0]->entity(), b);
    EXPECT_FALSE(create[1]->entity());
    EXPECT_EQ(FBSQLExpression::statementsToInsertColumnForAttribute(b->attributeNamed("title"))[0]
                  ->entity(),
              b);
}

} // namespace
