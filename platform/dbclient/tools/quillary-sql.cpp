// quillary-sql: a statement shell over the database client.
//   quillary-sql [--host HOST] [--password-file FILE] DATABASE USER
// Reads FrontBase statements (ended by ";" at the end of a line) from standard input and
// prints each answer. Besides statements:
//   \clob NAME TEXT   writes TEXT as a large object; ${NAME} then stands for its handle
//   \blob NAME HEX    the same for data given in hexadecimal
//   \commit  \rollback
#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Data.h>
#include <platform/core/io/Terminal.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/FBBlobHandle.h>
#include <platform/dbclient/FBDatabaseConnection.h>
#include <platform/dbclient/FBErrorMetaData.h>
#include <platform/dbclient/FBExecHandler.h>
#include <platform/dbclient/FBMetaData.h>
#include <platform/dbclient/FBPasswordDigest.h>

#include <QCoreApplication>
#include <QFile>
#include <QHash>

#include <cstdio>
#include <iostream>
#include <pwd.h>
#include <string>
#include <unistd.h>

using namespace dbclient;

namespace {

QString show(const core::Id &v, FBDatabaseConnection &c)
{
    if (!v)
        return QStringLiteral("nil");
    const QString cls = v->className();
    if (auto h = core::cast<FBBlobHandle>(v)) {
        if (h->isText())
            return cls + QStringLiteral(" CLOB '") + c.readCLOB(v)->string() + QLatin1Char('\'');
        return cls + QStringLiteral(" BLOB <") +
               QString::fromLatin1(c.readBLOB(v)->bytes().toHex()) + QLatin1Char('>');
    }
    return cls + QLatin1Char(' ') + v->description();
}

void printError(FBDatabaseConnection &c)
{
    std::printf("errorsFound 1\n%s\n", qPrintable(c.errorMetaData()->allErrorMessages()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString host = QStringLiteral("localhost");
    QString password;
    bool passwordGiven = false;
    while (args.size() > 2) {
        if (args.first() == QLatin1String("--host")) {
            host = args.at(1);
            args = args.mid(2);
        } else if (args.first() == QLatin1String("--password-file")) {
            QFile f(args.at(1));
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "quillary-sql: cannot read the password file\n");
                return 1;
            }
            password = QString::fromUtf8(f.readLine()).trimmed();
            passwordGiven = true;
            args = args.mid(2);
        } else {
            break;
        }
    }
    if (args.size() != 2) {
        std::fprintf(stderr,
                     "usage: quillary-sql [--host HOST] [--password-file FILE] DATABASE USER\n");
        return 2;
    }
    const QString database = args.at(0);
    const QString user = args.at(1).toUpper();
    if (!passwordGiven)
        password = core::readSecretLine(QStringLiteral("Password: "), true);

    auto exec = FBExecHandler::handlerForHost(host);
    if (!exec) {
        std::fprintf(stderr, "quillary-sql: %s\n", qPrintable(FBExecHandler::errorMessage()));
        return 1;
    }
    if (exec->statusForDatabaseNamed(database) == FBStopped)
        exec->startDatabaseNamed(database);
    for (int i = 0; i < 100 && exec->statusForDatabaseNamed(database) != FBRunning; ++i)
        ::usleep(100 * 1000);
    auto conn =
        FBDatabaseConnection::connectToDatabaseNamedOnHostPassword(database, host, QString());
    if (!conn) {
        std::fprintf(stderr, "quillary-sql: %s\n",
                     qPrintable(FBDatabaseConnection::errorMessage()));
        return 1;
    }
    passwd *pw = ::getpwuid(::getuid());
    const QString digest =
        password.isEmpty() ? QString() : FBPasswordDigest::digestPassword(password, user);
    auto session = conn->createSessionSessionUserPasswordSystemUser(
        QStringLiteral("quillary-sql"), user, digest,
        pw ? QString::fromLocal8Bit(pw->pw_name) : QString());
    if (session->errorsFound()) {
        std::fprintf(stderr, "quillary-sql: %s\n",
                     qPrintable(conn->errorMetaData()->allErrorMessages()));
        return 1;
    }
    std::printf("connected to %s as %s\n", qPrintable(database), qPrintable(user));

    QHash<QString, QString> handles;
    QString pending;
    std::string raw;
    while (std::getline(std::cin, raw)) {
        QString line = QString::fromStdString(raw);
        const QString trimmed = line.trimmed();
        if (pending.isEmpty() && trimmed.startsWith(QLatin1Char('\\'))) {
            const QStringList parts = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString cmd = parts.first();
            if (cmd == QLatin1String("\\commit") || cmd == QLatin1String("\\rollback")) {
                auto m = cmd == QLatin1String("\\commit") ? conn->commit() : conn->rollback();
                if (m->errorsFound())
                    printError(*conn);
                else
                    std::printf("ok\n");
            } else if ((cmd == QLatin1String("\\clob") || cmd == QLatin1String("\\blob")) &&
                       parts.size() >= 2) {
                const QString value = trimmed.section(QLatin1Char(' '), 2);
                if (cmd == QLatin1String("\\clob")) {
                    core::Id h = conn->writeCLOB(value);
                    if (!h) {
                        printError(*conn);
                        continue;
                    }
                    handles.insert(parts.at(1), core::textOf(h));
                } else {
                    auto h =
                        conn->writeBLOB(core::Data::with(QByteArray::fromHex(value.toLatin1())));
                    handles.insert(parts.at(1), h->handle());
                }
                std::printf("handle %s\n", qPrintable(parts.at(1)));
            } else {
                std::printf("unknown command %s\n", qPrintable(cmd));
            }
            continue;
        }
        if (trimmed.isEmpty() && pending.isEmpty())
            continue;
        pending += (pending.isEmpty() ? QString() : QStringLiteral("\n")) + line;
        if (!trimmed.endsWith(QLatin1Char(';')))
            continue;
        QString statement = pending;
        pending.clear();
        for (auto it = handles.begin(); it != handles.end(); ++it)
            statement.replace(QStringLiteral("${") + it.key() + QLatin1Char('}'), it.value());
        core::Id batch;
        auto meta = conn->executeDirectSQLPreFetchInto(statement, 1000, &batch);
        if (meta->errorsFound()) {
            printError(*conn);
            continue;
        }
        if (!meta->message().isEmpty())
            std::printf("%s\n", qPrintable(meta->message()));
        if (!meta->fetchHandle()) {
            std::printf("ok\n");
            continue;
        }
        int count = 0;
        while (batch) {
            auto rows = conn->buildRowsFrom(batch);
            for (const core::Id &row : *rows) {
                auto values = core::cast<core::Array>(row);
                QStringList shown;
                for (const core::Id &v : *values)
                    shown << show(v, *conn);
                std::printf("%s\n", qPrintable(shown.join(QStringLiteral(" | "))));
                ++count;
            }
            batch = conn->fetchHandle(1000, meta->fetchHandle());
        }
        conn->cancelFetch(meta->fetchHandle());
        std::printf("(%d rows)\n", count);
    }
    conn->rollback();
    conn->close();
    return 0;
}
