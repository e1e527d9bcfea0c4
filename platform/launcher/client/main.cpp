#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/core/io/Terminal.h>
#include <platform/dbclient/FBExecHandler.h>
#include <platform/dbclient/FBPasswordDigest.h>

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

using dbclient::FBExecHandler;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: quillary-launcher [--host HOST] COMMAND\n"
                 "  list | status NAME | create NAME [OPTIONS...] | start NAME [OPTIONS...]\n"
                 "  stop NAME [--user USER] (password of the system user on standard input, empty "
                 "for none)\n"
                 "  delete NAME | watch | set-password (password on standard input)\n");
    return 2;
}

int fail(const QString &text)
{
    std::fprintf(stderr, "quillary-launcher: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    core::Log::setProcessName(QStringLiteral("quillary-launcher"));
    QStringList args = app.arguments().mid(1);
    QString host = QStringLiteral("localhost");
    if (args.size() >= 2 && args.first() == QLatin1String("--host")) {
        host = args.at(1);
        args = args.mid(2);
    }
    if (args.isEmpty())
        return usage();
    const QString cmd = args.takeFirst();
    if (cmd == QLatin1String("watch"))
        FBExecHandler::setIgnoreBroadcasts(false);
    auto h = FBExecHandler::handlerForHost(host);
    if (!h)
        return fail(FBExecHandler::errorMessage());
    if (cmd == QLatin1String("list")) {
        auto r = h->request(QStringLiteral("LIST"), {});
        if (!r)
            return fail(r.error());
        for (qsizetype i = 0; i + 1 < r->size(); i += 2)
            std::printf("%s\t%s\n", qPrintable(r->at(i)), qPrintable(r->at(i + 1)));
        return 0;
    }
    if (cmd == QLatin1String("status") && args.size() == 1) {
        auto r = h->request(QStringLiteral("STATUS"), {args.first()});
        if (!r)
            return fail(r.error());
        std::printf("%s\n", qPrintable(r->value(0)));
        return 0;
    }
    if ((cmd == QLatin1String("create") || cmd == QLatin1String("start")) && !args.isEmpty()) {
        const QString name = args.takeFirst();
        QStringList options = args;
        if (cmd == QLatin1String("create"))
            options.prepend(QStringLiteral("-create"));
        auto r = h->request(QStringLiteral("START"), {name, options.join(QLatin1Char(' '))});
        if (!r)
            return fail(r.error());
        std::printf("%s\n", qPrintable(r->value(0)));
        return 0;
    }
    if (cmd == QLatin1String("stop") && !args.isEmpty()) {
        const QString name = args.takeFirst();
        QString user = QStringLiteral("_SYSTEM");
        if (args.size() == 2 && args.first() == QLatin1String("--user"))
            user = args.at(1).toUpper();
        const QString password = core::readSecretLine(QStringLiteral("Password: "));
        const QString digest = password.isEmpty()
                                   ? QString()
                                   : dbclient::FBPasswordDigest::digestPassword(password, user);
        auto r = h->stopDatabase(name, user, digest);
        if (!r)
            return fail(r.error());
        // The server shuts down after the reply: wait for it, so that a command that
        // follows finds the database stopped.
        QString status;
        for (int i = 0; i < 200; ++i) {
            auto s = h->request(QStringLiteral("STATUS"), {name});
            if (!s)
                return fail(s.error());
            status = s->value(0);
            if (status != QLatin1String("3"))
                break;
            ::usleep(50 * 1000);
        }
        std::printf("%s\n", qPrintable(status));
        return status == QLatin1String("3") ? 1 : 0;
    }
    if (cmd == QLatin1String("delete") && args.size() == 1) {
        auto r = h->request(QStringLiteral("DELETE"), {args.first()});
        if (!r)
            return fail(r.error());
        return 0;
    }
    if (cmd == QLatin1String("set-password") && args.isEmpty()) {
        auto r =
            h->setLauncherPassword(core::readSecretLine(QStringLiteral("New launcher password: ")));
        if (!r)
            return fail(r.error());
        return 0;
    }
    if (cmd == QLatin1String("watch") && args.isEmpty()) {
        core::NotificationCenter::defaultCenter()->addObserver(
            &app, FBExecHandler::FBExecBroadcastNotification(), nullptr,
            [](const core::Ref<core::Notification> &n) {
                std::printf("%s\n", qPrintable(core::textOf(n->object())));
                std::fflush(stdout);
            });
        return app.exec();
    }
    return usage();
}
