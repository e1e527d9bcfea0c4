// The converted sample model on a new database with row privileges: its schema settles,
// its objects read their row roles through "extra", and the database identifier is read
// once per context.
#include "ModelryTool.h"

#include <objectmodel/converter/FBConverterExtension.h>
#include <objectmodel/model/Modelry.h>

#include <persistence/testing/ContextFixture.h>

#include <platform/dbclient/testing/TestLauncher.h>

#include <QProcess>

using namespace contexttest;

namespace {

// The sample model, converted with meta and written by "modelry-tool folder", brought onto a
// new database "Veritome" by quillary-dbcheck, which creates it with row privileges on the
// test's own launcher.
class SampleDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Keelstone::initialize_Keelstone();
        modelry::Modelry::initialize_Modelry();
        ASSERT_TRUE(launcher.ok());
        const QString folder = launcher.root + QStringLiteral("/Sample.eomodeld");
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        ASSERT_EQ(
            modelrytool::run({QStringLiteral("folder"),
                              QStringLiteral(QUILLARY_SOURCE_DIR
                                             "/objectmodel/tests/converter/data/sample.obmodel"),
                              folder, QStringLiteral("--meta")},
                             outStream, errStream),
            0)
            << err.toStdString();

        QProcess dbcheck;
        dbcheck.setProgram(QStringLiteral(QUILLARY_BINARY_DIR "/bin/quillary-dbcheck"));
        dbcheck.setArguments({folder});
        dbcheck.start();
        ASSERT_TRUE(dbcheck.waitForFinished(300000));
        checked = QString::fromUtf8(dbcheck.readAllStandardOutput());
        checkStatus = dbcheck.exitCode();
        ASSERT_EQ(checkStatus, 0) << checked.toStdString()
                                  << dbcheck.readAllStandardError().toStdString();

        model = FBModel::initWithPath(folder);
        ASSERT_TRUE(model);
        model->setHostDatabasePortUsernamePasswordDatabasePassword(
            QStringLiteral("localhost"), QStringLiteral("Veritome"), QString(),
            QStringLiteral("_SYSTEM"), QString(), QString());
    }

    // Runs the statements as the system user and commits; the server's errors when one fails.
    std::string runAsSystem(const QStringList &statements) const
    {
        auto channel =
            FBDatabaseChannel::initWithConnectionDictionary(model->connectionDictionary());
        if (!channel)
            return "no channel";
        for (const QString &s : statements)
            if (!channel->executeSQL(s))
                return s.toStdString() + ": " + FBErrorManager::errorMessage().toStdString();
        return channel->commit() ? std::string() : std::string("commit refused");
    }

    dbclient::testing::TestLauncher launcher;
    QString checked;
    int checkStatus = -1;
    Ref<FBModel> model;
};

} // namespace

// Every statement is accepted, the privileges views' among them, and the comparisons
// after the update answer nothing, as the system user and as an ordinary user.
TEST_F(SampleDatabase, TheSchemaSettles)
{
    EXPECT_TRUE(checked.startsWith("Logged in to Veritome as _SYSTEM\n")) << checked.toStdString();
    EXPECT_TRUE(checked.contains(
        "\n  CREATE VIEW \"BOOK_EXTRA\" (\"BOOK_EXTRAID\",\"OWNER\",\"GROUP\",\"USER_PRIVILEGES\","
        "\"GROUP_PRIVILEGES\",\"OTHER_PRIVILEGES\") AS SELECT \"BOOKID\",USER,GROUP,"
        "PRIVILEGES(USER),PRIVILEGES(GROUP),PRIVILEGES(*) FROM \"BOOK\"\n"))
        << checked.toStdString();
    for (const char *user : {"_SYSTEM", "DBCHECK"})
        EXPECT_TRUE(checked.contains(QStringLiteral("Comparing _SYSTEM as %1\n"
                                                    "  statementsToUpdateSchema: no statements\n"
                                                    "  statementsToUpdateConstraints: no "
                                                    "statements\n")
                                         .arg(QLatin1String(user))))
            << user << "\n"
            << checked.toStdString();
}

// A saved book reads its row's owner and rights through "extra"; a novel, whose entity has
// no "extra" of its own, reads them through its parent entity's.
TEST_F(SampleDatabase, StoredObjectsReadTheirRowRolesThroughExtra)
{
    {
        Context ctx(model);
        ASSERT_TRUE(ctx);
        for (const char *entity : {"Book", "Novel"}) {
            auto book = FBObject::createObjectForEntity(model->entityNamed(entity));
            ASSERT_TRUE(ctx->insertObject(book));
            book->takeValueForKey(core::str(entity), QStringLiteral("title"));
        }
        ctx->saveChanges();
    }
    EXPECT_FALSE(model->entityNamed("Novel")->relationshipNamed("extra"));
    Context ctx(model);
    for (const char *title : {"Book", "Novel"}) {
        SCOPED_TRACE(title);
        auto book = only(*ctx, "Book", equal("title", core::str(title)));
        ASSERT_TRUE(book);
        EXPECT_EQ(book->entity()->name(), title);
        EXPECT_EQ(text(book, "extra.owner"), "_SYSTEM");
        EXPECT_EQ(text(book, "extra.userPrivileges"), "SELECT+UPDATE+DELETE");
    }
}

// The identifier comes from the "_Model_" row named "_SYSTEM": one SELECT on the first
// call, nothing on the next. Without that row the context cannot tell it.
TEST_F(SampleDatabase, DatabaseIdentIsReadOncePerContext)
{
    {
        Context ctx(model);
        ASSERT_TRUE(ctx);
        EXPECT_EQ(raised([&] { (void)modelry::databaseIdent(*ctx); }),
                  "NSInternalInconsistencyException: FBEditingContext could not determine "
                  "databaseident!");
    }
    ASSERT_EQ(
        runAsSystem({"INSERT INTO \"META\".\"_MODEL_\" (\"MODELID\",\"NAME\",\"DATABASEIDENT\")"
                     " VALUES (1,'_SYSTEM','4f1c-77aa')"}),
        "");
    Context ctx(model);
    StatementLog log;
    log.mark();
    EXPECT_EQ(modelry::databaseIdent(*ctx), "4f1c-77aa");
    const QStringList selects = log.starting({"SELECT"});
    ASSERT_EQ(selects.size(), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(selects.first().contains("\"META\".\"_MODEL_\"")) << selects.first().toStdString();
    log.mark();
    EXPECT_EQ(modelry::databaseIdent(*ctx), "4f1c-77aa");
    EXPECT_EQ(log.lines(), QStringList());
}
