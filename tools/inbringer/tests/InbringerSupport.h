#pragma once

// Inbringer jobs for the tests: two databases, "ArchiveA" and "ArchiveB", on one private
// launcher made once per test program, both with the document model's schema; the import window's
// job for B, run by the real tool through the gate harness.
#include <tools/testing/JobDictionaries.h>
#include <tools/testing/JobGate.h>
#include <tools/testing/TableRows.h>

#include <document/testing/DocumentDatabase.h>

#include <objectmodel/converter/OBModelConverter.h>
#include <objectmodel/model/OBModel.h>

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/core/io/FileHandle.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBDatabaseConnection.h>
#include <platform/dbclient/client/FBErrorMetaData.h>
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/client/FBMetaData.h>
#include <platform/dbclient/testing/TestLauncher.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace inbringertest {

inline const QString DatabaseA = QStringLiteral("ArchiveA");
inline const QString DatabaseB = QStringLiteral("ArchiveB");

inline QString inbringer()
{
    return QStringLiteral(QUILLARY_BINARY_DIR "/bin/Inbringer");
}

inline const QString IdentB = QStringLiteral("ident-B");

// The runs of the SQL statements as the system user of the database, committed: an empty text,
// or what failed.
inline QString runAsSystem(const QString &database, const QStringList &statements);

struct Databases
{
    dbclient::testing::TestLauncher launcher;
    QString failure; // empty when both are up
    Databases()
    {
        if (!launcher.ok()) {
            failure = QStringLiteral("no launcher");
            return;
        }
        auto handler = dbclient::FBExecHandler::handlerForHost(QStringLiteral("localhost"));
        for (const QString &name : {DatabaseA, DatabaseB}) {
            if (!handler ||
                !handler->startDatabaseNamedWithOptions(name, QStringLiteral("-create -rlpriv")) ||
                handler->statusForDatabaseNamed(name) != dbclient::FBRunning) {
                failure = QStringLiteral("%1 did not start").arg(name);
                return;
            }
            auto channel = keelstone::FBDatabaseChannel::initWithConnectionDictionary(
                model(name)->connectionDictionary());
            failure = channel ? documenttesting::updateSchema(*channel, model(name))
                              : QStringLiteral("no channel on %1").arg(name);
            if (!failure.isEmpty())
                return;
        }
        // B names itself as a session's database does, in its model row (A gets its own from
        // the fixture command).
        QStringList statements{QStringLiteral("CREATE SCHEMA \"META\"")};
        for (const auto &s : keelstone::FBSQLExpression::createTableStatementsForEntity(
                 model(DatabaseB)->entityNamed(QStringLiteral("_Model_"))))
            statements << s->statement();
        statements << QStringLiteral("INSERT INTO \"META\".\"_MODEL_\" (\"MODELID\",\"NAME\","
                                     "\"DATABASEIDENT\") VALUES (1,'_SYSTEM','%1')")
                          .arg(IdentB);
        failure = runAsSystem(DatabaseB, statements);
    }
    // A's model is the document model's; B's also holds the meta entities, as a session's.
    static core::Ref<keelstone::FBModel> model(const QString &database,
                                               const QString &user = QStringLiteral("_SYSTEM"),
                                               const QString &password = QString())
    {
        auto model = database == DatabaseA ? documenttesting::documentDatabaseModel()
                                           : modelry::OBModelConverter::initWithOBModel(
                                                 documenttesting::documentObjectModel().value())
                                                 ->fbmodelIncludingMeta(true);
        model->setHostDatabasePortUsernamePasswordDatabasePassword(
            QStringLiteral("localhost"), database, QString(), user, password, QString());
        return model;
    }
};

inline std::unique_ptr<Databases> &databasesSlot()
{
    static std::unique_ptr<Databases> slot;
    return slot;
}

// Stops the launcher (and its servers) when the program ends, while the application object
// still lives.
class DatabasesEnd : public ::testing::EmptyTestEventListener
{
public:
    void OnTestProgramEnd(const ::testing::UnitTest &) override { databasesSlot().reset(); }
};

// The two databases, made on first use and kept for the rest of the program.
inline Databases &databases()
{
    if (!databasesSlot()) {
        databasesSlot() = std::make_unique<Databases>();
        ::testing::UnitTest::GetInstance()->listeners().Append(new DatabasesEnd);
    }
    return *databasesSlot();
}

// A context of the system user on the database, shut down at the end of the scope.
class Context
{
public:
    explicit Context(const QString &database)
        : _context(
              keelstone::FBEditingContext::createEditingContextForModel(Databases::model(database)))
    {
    }
    ~Context()
    {
        if (_context)
            _context->shutdown();
    }
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;
    keelstone::FBEditingContext *operator->() const { return _context.get(); }
    keelstone::FBEditingContext &operator*() const { return *_context; }
    explicit operator bool() const { return bool(_context); }

private:
    core::Ref<keelstone::FBEditingContext> _context;
};

// A second connection of the system user, for what the database holds as others see it.
inline core::Ref<dbclient::FBDatabaseConnection> connect(const QString &database)
{
    auto c = dbclient::FBDatabaseConnection::connectToDatabaseNamedOnHostPassword(
        database, QStringLiteral("localhost"), QString());
    if (!c)
        return {};
    auto meta = c->createSessionSessionUserPasswordSystemUser(QStringLiteral("inbringertest"),
                                                              QStringLiteral("_SYSTEM"), QString(),
                                                              QStringLiteral("tester"));
    return meta->errorsFound() ? nullptr : c;
}

inline QString runAsSystem(const QString &database, const QStringList &statements)
{
    auto channel = keelstone::FBDatabaseChannel::initWithConnectionDictionary(
        Databases::model(database)->connectionDictionary());
    if (!channel)
        return QStringLiteral("no channel on %1").arg(database);
    for (const QString &statement : statements)
        if (!channel->executeSQL(statement))
            return statement + QStringLiteral(": ") +
                   (channel->errorMetaData() ? channel->errorMetaData()->allErrorMessages()
                                             : QStringLiteral("refused"));
    return channel->commit() ? QString() : QStringLiteral("commit refused");
}

inline QMap<QString, QStringList> rowsOf(const QString &database)
{
    auto c = connect(database);
    return c ? jobgate::tableRows(*c, *Databases::model(database))
             : QMap<QString, QStringList>{{QStringLiteral("<no database>"), {}}};
}

// The number of rows of a table, as a second connection sees them; -1 when it cannot tell.
inline int countOf(const QString &database, const QString &table)
{
    auto c = connect(database);
    auto rows = c ? livetest::rowsOf(*c, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table))
                  : nullptr;
    return rows ? core::textOf(livetest::cell(rows, 0, 0)).toInt() : -1;
}

// quillary-document run on A as the system user: its standard output, or nothing when it fails
// (its messages then in `failure`).
inline QString documentTool(const QStringList &arguments, QString *failure)
{
    QTemporaryDir folder;
    const QString passwordFile = folder.filePath(QStringLiteral("password"));
    QFile(passwordFile).open(QIODevice::WriteOnly);
    QProcess process;
    process.start(QStringLiteral(QUILLARY_BINARY_DIR "/bin/quillary-document"),
                  QStringList{arguments.first(), QStringLiteral("--password-file"), passwordFile,
                              DatabaseA, QStringLiteral("_SYSTEM")} +
                      arguments.mid(1));
    const bool ran = process.waitForFinished(300000) &&
                     process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ran) {
        *failure += QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// The import window's job for B as that user: the file, and the ignore-records button.
inline core::Ref<core::MutableDictionary> importJob(const QString &path, bool ignoreRecords = false,
                                                    const QString &user = QStringLiteral("_SYSTEM"))
{
    auto model = Databases::model(DatabaseB, user);
    auto job = core::MutableDictionary::with();
    job->setObjectForKey(core::str(QStringLiteral("Inbringer")), QStringLiteral("processResource"));
    job->setObjectForKey(core::Id(jobgate::archivedModel(model)), QStringLiteral("model"));
    job->setObjectForKey(core::str(path), QStringLiteral("path"));
    job->setObjectForKey(core::num(ignoreRecords ? 1 : 0), QStringLiteral("ignoreRecords"));
    return job;
}

inline jobgate::JobRun importRun(const core::Ref<core::Dictionary> &job)
{
    jobgate::JobRun r;
    r.tool = inbringer();
    r.job = job;
    r.strings = {{QStringLiteral("FileReadError"), QStringLiteral("FileReadError %@")},
                 {QStringLiteral("ImportedObjects"), QStringLiteral("ImportedObjects %@")}};
    // A platform that cannot start here: the tool must make its application offscreen.
    r.environment = {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}};
    return r;
}

} // namespace inbringertest
