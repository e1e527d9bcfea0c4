/*
 * Answers client requests, one split line at a time. handle() reads the fields as id, verb and
 * arguments, checks them and the client's rights, lets ServerProcesses do the work and sends back
 * a line that begins with the same id. A START that creates a database is not answered at once:
 * its client is handed on as a Waiter and hears when the creation has ended. What must last
 * between requests of one connection, such as the nonce and the stop key, is kept in its Client.
 */
#include "Requests_p.h"

#include <platform/core/runtime/Log.h>
#include <platform/dbclient/launcherprotocol/DatabaseNames.h>
#include <platform/dbclient/launcherprotocol/ExecProtocol.h>
#include <platform/dbclient/launcherprotocol/LauncherKey.h>
#include <platform/dbclient/serverkit/ServerKit.h>

#include <QRandomGenerator>

namespace launcher {

using dbclient::ExecProtocol::encodeLine;

void Requests::reply(int client, const QString &id, const QStringList &fields)
{
    QStringList all{id, QStringLiteral("OK")};
    all << fields;
    _clients.send(client, encodeLine(all));
}

// The code is a field of its own before the text: request 7 for a missing database gets the fields
// 7, ERR, 404 and the message.
void Requests::replyError(int client, const QString &id, int code, const QString &text)
{
    _clients.send(client, encodeLine({id, QStringLiteral("ERR"), QString::number(code), text}));
}

// The expected proof is computed from the stored key, the client's nonce and the verb, name and
// options asked for, so a proof made for one name or option string does not fit another. While no
// launcher password is set the key is empty and every proof is refused.
bool Requests::provesPassword(const Client &c, const QString &verb, const QString &name,
                              const QString &proof, const QString &options) const
{
    if (_password.key().isEmpty())
        return false;
    return dbclient::LauncherKey::matches(
        dbclient::LauncherKey::proof(_password.key(), c.nonce, verb, name, options), proof);
}

void Requests::handle(int client, const QStringList &f)
{
    Client *cp = _clients.find(client);
    if (!cp)
        return;
    Client &c = *cp;
    if (f.size() < 2) {
        replyError(client, f.value(0), 400, QStringLiteral("Bad request"));
        return;
    }
    const QString id = f[0];
    const QString verb = f[1].toUpper();
    // Fields are read by position, and value() gives an empty string for a missing one. STOPPORT
    // takes this field as a port number and SETPASSWORD as the new password.
    const QString name = f.value(2);
    if (verb == QLatin1String("HELLO")) {
        // Only an exact "0" turns broadcasts on; a missing field turns them off.
        c.wantsBroadcasts = f.value(3) == QLatin1String("0");
        reply(client, id, {_hostName, QString::fromLatin1(_password.salt().toHex()), c.nonce});
    } else if (verb == QLatin1String("LIST")) {
        reply(client, id, _servers.list());
    } else if (verb == QLatin1String("STATUS")) {
        // The status, and why the last create or start failed.
        QStringList out{QString::number(_servers.status(name))};
        if (!_servers.failure(name).isEmpty())
            out << _servers.failure(name);
        reply(client, id, out);
    } else if (verb == QLatin1String("START")) {
        start(client, c, id, f);
    } else if (verb == QLatin1String("STOPKEY")) {
        // A lock to take in a session of "_SYSTEM": whoever holds it could log in so.
        c.hasStopKey = true;
        // The upper bound is exclusive, so each number lies between 1 and 2147483646 and fits a
        // signed 32-bit integer. Another STOPKEY replaces both.
        c.stopKey1 = QRandomGenerator::system()->bounded(1u, 0x7fffffffu);
        c.stopKey2 = QRandomGenerator::system()->bounded(1u, 0x7fffffffu);
        reply(client, id, {QString::number(c.stopKey1), QString::number(c.stopKey2)});
    } else if (verb == QLatin1String("STOP")) {
        stop(client, c, id, name);
    } else if (verb == QLatin1String("STOPPORT")) {
        bool ok = false;
        const int port = name.toInt(&ok);
        const QString onPort = ok ? _servers.nameOnPort(port) : QString();
        if (onPort.isEmpty()) {
            // stop() is not reached on this path, so the key is used up here: a wrong port costs
            // the one try as well.
            c.hasStopKey = false;
            replyError(client, id, 404, QStringLiteral("No such database"));
            return;
        }
        stop(client, c, id, onPort);
    } else if (verb == QLatin1String("DELETE")) {
        if (!dbclient::DatabaseNames::isValid(name)) {
            replyError(client, id, 400, QStringLiteral("Invalid database name"));
            return;
        }
        if (c.tcp && !provesPassword(c, QStringLiteral("DELETE"), name, f.value(3))) {
            replyError(client, id, 403, QStringLiteral("Launcher password required"));
            return;
        }
        if (!_servers.knows(name)) {
            replyError(client, id, 404, QStringLiteral("No database %1").arg(name));
            return;
        }
        // remove() deletes the folder without looking at the status, so this test keeps a running
        // server's files from being deleted under it. A database still being created is refused
        // here too.
        if (_servers.status(name) != Stopped) {
            replyError(client, id, 409, QStringLiteral("The database is not stopped"));
            return;
        }
        auto removed = _servers.remove(name);
        if (!removed) {
            replyError(client, id, 500, removed.error());
            return;
        }
        reply(client, id, {QString::number(Unknown)});
    } else if (verb == QLatin1String("LOCATE")) {
        if (!_servers.knows(name)) {
            replyError(client, id, 404, QStringLiteral("No database %1").arg(name));
            return;
        }
        const QString pw = _servers.databasePassword(name);
        if (!pw.isEmpty() && f.value(3) != pw) {
            replyError(client, id, 403, QStringLiteral("Wrong database password"));
            return;
        }
        // A socket folder is of no use to a TCP client, which gets "-" in its place and connects
        // by the port.
        reply(client, id,
              {c.tcp ? QStringLiteral("-") : _serverSocketFolder,
               QString::number(_servers.port(name)), dbclient::ServerKit::databaseName()});
    } else if (verb == QLatin1String("SETPASSWORD")) {
        if (c.tcp) {
            replyError(client, id, 403,
                       QStringLiteral("The launcher password is set locally only"));
            return;
        }
        auto set = _password.set(f.value(2));
        if (!set) {
            replyError(client, id, 400, set.error());
            return;
        }
        reply(client, id, {});
    } else {
        replyError(client, id, 400, QStringLiteral("Unknown request"));
    }
}

// A request must get exactly one reply. The paths that leave the waiter with ServerProcesses
// therefore return without sending, and the others reply here.
void Requests::start(int client, Client &c, const QString &id, const QStringList &f)
{
    const QString name = f.value(2);
    if (!dbclient::DatabaseNames::isValid(name)) {
        replyError(client, id, 400, QStringLiteral("Invalid database name"));
        return;
    }
    // The option string enters the proof as it was sent, before it is split, so adding -create to
    // a proved request spoils the proof.
    if (c.tcp && !provesPassword(c, QStringLiteral("START"), name, f.value(4), f.value(3))) {
        replyError(client, id, 403, QStringLiteral("Launcher password required"));
        return;
    }
    QStringList options;
    bool create = false;
    // "-create -rlpriv" gives create = true and options = {"-rlpriv"}. For a database that exists
    // already both words are accepted and change nothing.
    for (const QString &w : f.value(3).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (w == QLatin1String("-create")) {
            create = true;
        } else if (w == QLatin1String("-rlpriv")) {
            options << w;
        } else {
            replyError(client, id, 400, QStringLiteral("Unknown start option %1").arg(w.left(40)));
            return;
        }
    }
    const Waiter waiter{client, id};
    if (!_servers.knows(name)) {
        if (!create) {
            replyError(client, id, 404, QStringLiteral("No database %1").arg(name));
            return;
        }
        // Answered once the database runs, so that its users find it running.
        auto made = _servers.create(name, options, waiter);
        // create() stores the waiter near its end, after its last failing step, so an error it
        // returns has not been answered yet.
        if (!made)
            replyError(client, id, 500, made.error());
        return;
    }
    if (_servers.status(name) == Stopping) {
        replyError(client, id, 409, QStringLiteral("The database is stopping"));
        return;
    }
    // Set when the database is still being created: this client then waits with the others.
    // Otherwise the reply is the status of the moment, which is Starting for a database that was
    // stopped.
    bool later = false;
    auto started = _servers.start(name, waiter, &later);
    if (later)
        return;
    if (!started) {
        replyError(client, id, 500, started.error());
        return;
    }
    reply(client, id, {QString::number(*started)});
}

void Requests::stop(int client, Client &c, const QString &id, const QString &name)
{
    // The key is good for one try.
    const bool hadKey = std::exchange(c.hasStopKey, false);
    if (!_servers.knows(name)) {
        replyError(client, id, 404, QStringLiteral("No such database"));
        return;
    }
    if (_servers.status(name) != Running) {
        replyError(client, id, 409, QStringLiteral("The database is not running"));
        return;
    }
    if (!hadKey) {
        replyError(client, id, 403, QStringLiteral("Only the system user may stop the database"));
        return;
    }
    // Only the flag was cleared above; the two numbers are still in the client. Success normally
    // answers Stopping, because the server ends later.
    auto stopped = _servers.stop(name, c.stopKey1, c.stopKey2);
    if (!stopped) {
        replyError(client, id, 403, stopped.error());
        return;
    }
    reply(client, id, {QString::number(*stopped)});
}

} // namespace launcher
