// The pieces of the comparison that read the server's answers, and the declarations of
// every column type against a live server.
#include <persistence/testing/SchemaFixture.h>

#include <persistence/model/FrontBaseTypes.h>

using namespace channeltest;
using namespace schematest;
using keelstone::FrontBaseTypes;

namespace {

// Registering from a namespace-scope initialiser runs before main, so the environment is in place
// when the tests start. GoogleTest takes ownership of the object and deletes it, so the pointer
// kept here must not be deleted.
const auto *environment = ::testing::AddGlobalTestEnvironment(new LiveEnvironment);

// Keeps the order and any repeats of the texts, since the cases below turn on the order of column
// names.
core::Ref<core::Array> strings(std::initializer_list<const char *> texts)
{
    auto a = core::MutableArray::with();
    for (const char *t : texts)
        a->addObject(core::str(QString::fromUtf8(t)));
    return a;
}

// Builds a key or foreign key in the shape the comparison reads: its name under NAME and its
// ordered column list under COLUMNS. NOT NULL checks are shaped differently, with a condition text
// under COND, and are written out by hand.
core::Ref<core::Dictionary> constraint(const char *name,
                                       std::initializer_list<const char *> columns)
{
    return core::Dictionary::with({{QStringLiteral("NAME"), core::str(QString::fromUtf8(name))},
                                   {QStringLiteral("COLUMNS"), strings(columns)}});
}

// Constraints are found by the column lists of keys and relationships, in order.
TEST(SchemaComparison, ConstraintsAreFoundByTheirColumns)
{
    // B and C hold the same condition, so this also settles which one is answered: the first in
    // the list. The search is for "title" while the condition says "TITLE", so letter case must
    // not matter.
    auto checks = core::Array::with(
        {core::Dictionary::with(
             {{"NAME", core::str("A")}, {"COND", core::str("(\"X\" IS NOT NULL)")}}),
         core::Dictionary::with(
             {{"NAME", core::str("B")}, {"COND", core::str("(\"TITLE\" IS NOT NULL)")}}),
         core::Dictionary::with(
             {{"NAME", core::str("C")}, {"COND", core::str("(\"TITLE\" IS NOT NULL)")}})});
    EXPECT_EQ(FBSQLExpression::notNullConstraintColumn(checks, QStringLiteral("title")), "B");
    // No condition mentions Y. The answer has to be a null string here, which is stricter than an
    // empty one.
    EXPECT_TRUE(FBSQLExpression::notNullConstraintColumn(checks, QStringLiteral("Y")).isNull());

    auto model = core::make<FBModel>();
    auto owner = entity(*model, QStringLiteral("Owner"));
    key(owner, QStringLiteral("PK"));
    auto book = entity(*model, QStringLiteral("Book"));
    auto id = key(book, QStringLiteral("ID"));
    auto part = column(book, QStringLiteral("part"), QStringLiteral("INTEGER"));
    // The order ID, then part, is what the key rows below are measured against.
    book->setPrimaryKeyAttributes(core::Array::with({id, part}));
    auto ownerKey = column(book, QStringLiteral("OWNER_PK"), QStringLiteral("INTEGER"));
    // A to-many relationship claims its source columns too.
    for (const auto &[name, source, toMany] :
         {std::tuple{"owner", ownerKey, false}, std::tuple{"items", id, true}}) {
        auto r = core::make<FBRelationship>();
        r->setName(QString::fromLatin1(name));
        r->setToMany(toMany);
        // Each relationship has a single join, so "owner" claims the column list OWNER_PK and
        // "items" claims the list ID. Neither claims a pair of columns.
        r->addJoin(keelstone::FBJoin::initWithSourceAttributeDestinationAttribute(
            source, owner->attributeNamed(QStringLiteral("pk"))));
        book->addRelationship(r);
    }

    // A key is reported by one of the two functions or by neither, and nullptr means no name is
    // expected. K1 fits in spite of the case of "part"; K2 has the right columns in the wrong
    // order; K3 lacks one. An absent key is neither valid nor invalid.
    const struct
    {
        core::Ref<core::Dictionary> key;
        const char *valid;
        const char *invalid;
    } keys[] = {
        {constraint("K1", {"ID", "PART"}), "K1", nullptr},
        {constraint("K2", {"PART", "ID"}), nullptr, "K2"},
        {constraint("K3", {"ID"}), nullptr, "K3"},
        {{}, nullptr, nullptr},
    };
    for (const auto &k : keys) {
        // A null and an empty QString compare equal, so these checks do not tell which of the two
        // stands for no answer.
        EXPECT_EQ(FBSQLExpression::primaryKeyConstraintEntity(k.key, *book),
                  k.valid ? QString::fromUtf8(k.valid) : QString());
        EXPECT_EQ(FBSQLExpression::invalidPrimaryKeyConstraintEntity(k.key, *book),
                  k.invalid ? QString::fromUtf8(k.invalid) : QString());
    }

    // F2 and F3 cover the same column: the relationship gets the first, yet F3 is not reported as
    // invalid because its column is claimed. F4 is spared only by the to-many relationship. F5
    // fails although ID and OWNER_PK are each claimed, since no relationship joins on both
    // together.
    auto foreign = core::Array::with({constraint("F1", {"X"}), constraint("F2", {"OWNER_PK"}),
                                      constraint("F3", {"OWNER_PK"}), constraint("F4", {"ID"}),
                                      constraint("F5", {"ID", "OWNER_PK"})});
    EXPECT_EQ(FBSQLExpression::foreignKeyConstraintRelationship(
                  foreign, *book->relationshipNamed(QStringLiteral("owner"))),
              "F2");
    EXPECT_EQ(FBSQLExpression::invalidForeignKeyConstraintsEntity(foreign, *book),
              QStringList({"F1", "F5"}));
    EXPECT_EQ(FBSQLExpression::invalidForeignKeyConstraintsEntity(core::Array::with({}), *book),
              QStringList());
}

// The server states a precision under WIDTH. Types that take a precision compare it,
// also at 0, as they are declared; NUMERIC and DECIMAL only when the model sets one;
// widths only when the model sets one; every other type by its name (synonyms equal).
TEST(SchemaComparison, DeclarationsCompareAsTheyAreWritten)
{
    // The first four values describe the model's attribute, the next three the server's answer.
    // For INTERVAL DAY TO SECOND with width 4 and precision 3, a server WIDTH of 3 matches the
    // precision, and the 4 plays no part. DECIMAL without a precision ignores the server's 8 and 3
    // alike. INT equals INTEGER, but CHARACTER VARYING counts as different from VARCHAR.
    const struct
    {
        const char *type;
        unsigned width, precision;
        int scale;
        const char *datatype;
        int serverWidth, serverScale;
        bool differs;
    } rows[] = {
        {"INTEGER", 0, 0, 0, "INT", 0, 0, false},
        {"INT", 0, 0, 0, "INTEGER", 0, 0, false},
        {"INTEGER", 0, 0, 0, "SMALLINT", 0, 0, true},
        {"VARCHAR", 80, 0, 0, "VARCHAR", 80, 0, false},
        {"VARCHAR", 80, 0, 0, "VARCHAR", 40, 0, true},
        {"VARCHAR", 0, 0, 0, "VARCHAR", 40, 0, false},
        {"VARCHAR", 80, 0, 0, "CHARACTER VARYING", 80, 0, true},
        {"NUMERIC", 0, 10, 2, "NUMERIC", 10, 2, false},
        {"NUMERIC", 0, 10, 2, "NUMERIC", 10, 3, true},
        {"NUMERIC", 0, 10, 2, "NUMERIC", 12, 2, true},
        {"DECIMAL", 0, 0, 0, "DECIMAL", 8, 3, false},
        {"FLOAT", 0, 0, 0, "FLOAT", 0, 0, false},
        {"FLOAT", 0, 10, 0, "FLOAT", 0, 0, true},
        {"TIME", 0, 3, 0, "TIME", 3, 0, false},
        {"TIME", 0, 0, 0, "TIME", 6, 0, true},
        {"TIMESTAMP", 0, 0, 0, "TIMESTAMP", 0, 0, false},
        {"TIMESTAMP", 0, 6, 0, "TIMESTAMP", 3, 0, true},
        {"TIMESTAMP WITH TIME ZONE", 0, 3, 0, "TIMESTAMP WITH TIME ZONE", 3, 0, false},
        {"INTERVAL DAY TO SECOND", 4, 3, 0, "INTERVAL DAY TO SECOND", 3, 0, false},
        {"INTERVAL DAY TO SECOND", 4, 0, 0, "INTERVAL DAY TO SECOND", 3, 0, true},
        {"INTERVAL YEAR TO MONTH", 0, 0, 0, "INTERVAL YEAR TO MONTH", 0, 0, false},
        {"CLOB", 0, 0, 0, "CLOB", 0, 0, false},
        {"BLOB", 0, 0, 0, "CLOB", 0, 0, true},
    };
    for (const auto &r : rows) {
        FBAttribute a;
        a.setExternalType(QString::fromLatin1(r.type));
        a.setWidth(r.width);
        a.setPrecision(r.precision);
        a.setScale(r.scale);
        // The numbers are handed over as text, so the comparison has to convert them before it
        // compares.
        auto server =
            core::Dictionary::with({{"DATATYPE", core::str(QString::fromLatin1(r.datatype))},
                                    {"WIDTH", core::str(QString::number(r.serverWidth))},
                                    {"SCALE", core::str(QString::number(r.serverScale))}});
        EXPECT_EQ(FBSQLExpression::declarationDiffersForAttribute(server, a), r.differs)
            << r.type << " " << r.width << "/" << r.precision << "/" << r.scale << " against "
            << r.datatype << " " << r.serverWidth << "/" << r.serverScale;
    }
}

// Every column type of the table, bare and with what its declaration takes, is declared
// so that the server's answer compares equal: a second comparison answers nothing.
TEST(SchemaComparison, EveryColumnTypeSettles)
{
    auto ch = liveChannel();
    ASSERT_TRUE(ch);
    auto model = core::make<FBModel>();
    auto typed = entity(*model, QStringLiteral("Typed"));
    key(typed, QStringLiteral("PK"));
    int n = 0;
    // The counter is captured by reference, so each call gives a new name, C1, C2 and so on, and
    // no two columns of the table clash.
    const auto next = [&n] { return QStringLiteral("C%1").arg(++n); };
    for (const QString &type : FrontBaseTypes::externalTypes()) {
        // The interval is kept out of the width branch so that it is tried both bare and with
        // width 5 and precision 4. Other types with a width get one column, of width 12.
        const bool interval =
            FrontBaseTypes::columnTypeFor(type) == keelstone::FBColumnType::IntervalDayToSecond;
        if (FrontBaseTypes::hasWidth(type) && !interval) {
            // The model always gives these a width.
            column(typed, next(), type, 12);
            continue;
        }
        column(typed, next(), type);
        if (FrontBaseTypes::hasPrecision(type))
            column(typed, next(), type, interval ? 5 : 0, 4,
                   FrontBaseTypes::hasScale(type) ? 2 : 0);
    }
    // The first update has to be run and committed before the next two comparisons, which would
    // otherwise answer the same statements again. Those two cover both destruction settings, and
    // the last also leaves the schema unnamed.
    RUN_AND_COMMIT(ch, update(ch, QStringLiteral("_SYSTEM"), model, true));
    EXPECT_EQ(joined(update(ch, QStringLiteral("_SYSTEM"), model, true)), "");
    EXPECT_EQ(joined(update(ch, QString(), model, false)), "");
}

// Whatever a name or a condition holds, the server's answer read through the repair step
// names it as it was written.
TEST(SchemaComparison, AnswersSurviveTheRepairStep)
{
    auto ch = liveChannel();
    ASSERT_TRUE(ch);
    // These names hold characters that carry meaning in property list text, such as backslashes,
    // braces and semicolons, besides line breaks and a character outside the basic plane. None
    // holds a double quote, because the names are put between double quotes below without
    // escaping.
    const QStringList names = {
        QStringLiteral("PLAIN"),
        QStringLiteral("A\\B"),
        QStringLiteral("A\\\\\\B"),
        QStringLiteral("ENDS WITH }"),
        QStringLiteral("SEMI; COLON = {X}"),
        QStringLiteral("QUOTE'S"),
        QStringLiteral("M\u00dcLLER \u2013 \U0001F600"),
        QStringLiteral("LINE\nBREAK\tTAB"),
    };
    // NOT NULL gives each column a check condition containing its name, which the last loop looks
    // up.
    QStringList clauses;
    for (const QString &name : names)
        clauses << u'"' + name + QStringLiteral("\" INTEGER NOT NULL");
    RUN_ALL(ch, (QStringList{QStringLiteral("CREATE TABLE \"ODD\" (") + clauses.join(u',') + u')',
                             QStringLiteral("COMMIT")}));
    core::Ref<dbclient::FBMetaData> meta;
    ASSERT_TRUE(ch->executeSQLMeta(QStringLiteral("EXTRACT TABLE \"ODD\""), &meta));
    // The repair step must leave this answer exactly as it came, for a change here could alter a
    // name without the parse failing.
    EXPECT_EQ(keelstone::fixPropertyListString(meta->message()), meta->message());
    auto answer = extractAnswer(*ch, QStringLiteral("EXTRACT TABLE \"ODD\""));
    ASSERT_TRUE(answer) << meta->message().toStdString();
    QStringList read;
    for (const core::Id &c : *arrayFor(answer, "COLUMNS"))
        read << core::cast<core::Dictionary>(c)->stringForKey(u"NAME");
    // Comparing whole lists also catches a lost column or a changed order.
    EXPECT_EQ(read, names);
    for (const QString &name : names)
        EXPECT_FALSE(
            FBSQLExpression::notNullConstraintColumn(arrayFor(answer, "CHECK"), name).isEmpty())
            << name.toStdString();
}

} // namespace
