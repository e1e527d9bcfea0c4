// quillary-dbcheck MODELFOLDER
// Brings the local database "Veritome" in line with a model folder, as a session of the
// system user does: starts the local launcher and creates the database when needed,
// secures the meta tables of the schema "META", updates the schema "_SYSTEM" (nothing is
// dropped), prints the statements it ran, then compares again, as the system user and as
// a second user, and prints what each comparison answers. Exit status 0 when every second
// comparison answers no statements.
#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/foundation/Keelstone.h>
#include <persistence/model/FBModel.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBExecHandler.h>

#include <QCoreApplication>

#include <cstdio>
#include <optional>

using keelstone::FBDatabaseChannel;
using keelstone::FBErrorManager;
using keelstone::FBModel;
using keelstone::FBSQLExpression;

namespace {

const QString Database = QStringLiteral("Veritome");
const QString System = QStringLiteral("_SYSTEM");
const QString Meta = QStringLiteral("META");
// The second user, made as the administration makes users.
const QString Checker = QStringLiteral("DBCHECK");

using Statements = std::optional<std::vector<core::Ref<FBSQLExpression>>>;

struct Failure
{
    QString text;
};

[[noreturn]] void fail(const QString &text)
{
    const QString collected = FBErrorManager::errorMessage();
    throw Failure{collected.isEmpty() ? text : text + u'\n' + collected};
}

core::Ref<FBDatabaseChannel> login(const QString &user)
{
    auto channel = FBDatabaseChannel::initWithConnectionDictionary(
        core::Dictionary::with({{QStringLiteral("hostName"), core::str("localhost")},
                                {QStringLiteral("databaseName"), core::str(Database)},
                                {QStringLiteral("userName"), core::str(user)},
                                {QStringLiteral("password"), core::str(QString())},
                                {QStringLiteral("sessionName"), core::str("quillary-dbcheck")}}));
    if (!channel)
        fail(QStringLiteral("Cannot log in to %1 as %2").arg(Database, user));
    return channel;
}

// Runs the statements in order and prints each; a refusal ends the check.
void run(FBDatabaseChannel &channel, const Statements &statements, const QString &what)
{
    if (!statements)
        fail(QStringLiteral("Cannot read the schema for %1").arg(what));
    std::printf("%s: %zu statements\n", qPrintable(what), statements->size());
    for (const auto &s : *statements) {
        std::printf("  %s\n", qPrintable(s->statement()));
        if (!channel.executeSQL(s->statement()))
            fail(QStringLiteral("Refused: %1").arg(s->statement()));
    }
}

// Schema first, then the key constraints of the tables it made, in one transaction.
void update(const core::Ref<FBDatabaseChannel> &channel, const QString &schema,
            const core::Ref<FBModel> &model)
{
    run(*channel,
        FBSQLExpression::statementsToUpdateSchemaForModelDatabaseChannelAllowDestruction(
            schema, model, channel, false),
        schema + QStringLiteral(" schema"));
    run(*channel,
        FBSQLExpression::statementsToUpdateConstraintsForModelDatabaseChannel(schema, model,
                                                                              channel),
        schema + QStringLiteral(" constraints"));
    if (!channel->commit())
        fail(QStringLiteral("Commit refused"));
}

// Compares once more and prints the answers; whether both answer no statements.
bool settled(const core::Ref<FBDatabaseChannel> &channel, const core::Ref<FBModel> &model)
{
    const auto schema =
        FBSQLExpression::statementsToUpdateSchemaForModelDatabaseChannelAllowDestruction(
            System, model, channel, false);
    const auto constraints = FBSQLExpression::statementsToUpdateConstraintsForModelDatabaseChannel(
        System, model, channel);
    channel->rollback();
    bool none = true;
    const auto show = [&](const char *name, const Statements &answer) {
        if (!answer) {
            std::printf("  %s: cannot read the schema\n", name);
            none = false;
        } else if (answer->empty()) {
            std::printf("  %s: no statements\n", name);
        } else {
            none = false;
            std::printf("  %s: %zu statements\n", name, answer->size());
            for (const auto &s : *answer)
                std::printf("    %s\n", qPrintable(s->statement()));
        }
    };
    std::printf("Comparing %s as %s\n", qPrintable(System), qPrintable(channel->username()));
    show("statementsToUpdateSchema", schema);
    show("statementsToUpdateConstraints", constraints);
    return none;
}

int check(const QString &folder)
{
    keelstone::Keelstone::initialize_Keelstone();
    FBErrorManager::setRaiseImmediately(false);
    auto model = FBModel::initWithPath(folder);
    if (!model)
        fail(QStringLiteral("Cannot read the model folder %1").arg(folder));
    auto meta = FBModel::initWithModelName(QStringLiteral("Meta"));
    if (!meta)
        fail(QStringLiteral("Cannot read the meta model"));

    // As the application's Open does: an existing database is opened instead.
    auto exec = dbclient::FBExecHandler::handlerForHost(QStringLiteral("localhost"));
    if (!exec)
        fail(dbclient::FBExecHandler::errorMessage());
    if (!exec->startDatabaseNamedWithOptions(Database, QStringLiteral("-rlpriv -create")))
        fail(QStringLiteral("Cannot create or start %1: %2")
                 .arg(Database, dbclient::FBExecHandler::errorMessage()));

    auto system = login(System);
    std::printf("Logged in to %s as %s\n", qPrintable(Database), qPrintable(system->username()));
    if (!system->setPessimistic())
        fail(QStringLiteral("Cannot set the transaction mode"));
    system->setSessionAuthorization(Meta);
    update(system, Meta, meta);
    system->setSessionAuthorizationSuperPassword(System, QString(QLatin1String("")));
    FBErrorManager::clear();
    update(system, System, model);

    bool none = settled(system, model);
    // The administration's addUser: a user whose default schema is the application's.
    if (!system->executeSQL(QStringLiteral("CREATE USER \"%1\";SET DEFAULT SCHEMA \"_SYSTEM\" FOR "
                                           "USER \"%1\";")
                                .arg(Checker)) ||
        !system->commit())
        std::printf("User %s not made (it may be there already)\n", qPrintable(Checker));
    FBErrorManager::clear();
    none = settled(login(Checker), model) && none;
    return none ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    core::Log::setProcessName(QStringLiteral("quillary-dbcheck"));
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        std::fprintf(stderr, "Usage: %s MODELFOLDER\n", argv[0]);
        return 2;
    }
    try {
        return check(args.first());
    } catch (const Failure &f) {
        std::fprintf(stderr, "quillary-dbcheck: %s\n", qPrintable(f.text));
    } catch (const core::Exception &e) {
        std::fprintf(stderr, "quillary-dbcheck: %s: %s\n", qPrintable(e.name()),
                     qPrintable(e.reason()));
    }
    return 1;
}
