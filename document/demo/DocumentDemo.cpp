// quillary-document: the document model on a database.
//   quillary-document fixture [--host HOST] [--password-file FILE] DATABASE USER
//                     (--document N | --book C N)
//     brings the schema in line with the document model, saves a signed document of N
//     sections on three levels, or a book of C chapters of every kind holding N sections, and
//     prints "Document KEY" or "Book KEY".
//   quillary-document outline [--host HOST] [--password-file FILE] DATABASE USER [--book] KEY
//     prints the tree of the section (document) or, with --book, of the book of that key, and
//     its signature.
// Without --password-file the password is asked for. Exit status: 0; 1 when the database
// cannot be reached, the save fails or no object has the key; 2 for a usage error.
#include "Outline.h"

#include <document/model/Book.h>
#include <document/model/Document.h>
#include <document/testing/DocumentDatabase.h>
#include <document/testing/DocumentFixtures.h>

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBModel.h>

#include <platform/core/io/Terminal.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

using namespace tessaline;
using keelstone::FBEditingContext;

const char Usage[] =
    "usage: quillary-document fixture [--host HOST] [--password-file FILE] DATABASE USER\n"
    "                                 (--document N | --book C N)\n"
    "       quillary-document outline [--host HOST] [--password-file FILE] DATABASE USER\n"
    "                                 [--book] KEY\n";

int usage()
{
    std::fputs(Usage, stderr);
    return 2;
}

int fail(const QString &text)
{
    std::fprintf(stderr, "quillary-document: %s\n", qPrintable(text));
    return 1;
}

void print(const QStringList &lines)
{
    for (const QString &line : lines)
        std::printf("%s\n", qPrintable(line));
}

// A whole positive number, or -1.
int count(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n >= 0 ? n : -1;
}

// The login and the context on the database, shut down with the session.
class Session
{
public:
    core::Ref<keelstone::FBModel> model;
    core::Ref<FBEditingContext> context;
    ~Session()
    {
        if (context)
            context->shutdown();
    }
};

// Reads the common options and the database and user; the rest of the arguments stay.
// An empty text when all is well, else the reason to stop.
QString login(QStringList &args, Session &session, bool *usageError)
{
    QString host = QStringLiteral("localhost");
    QString password;
    bool passwordGiven = false;
    const auto isOption = [](const QString &a) {
        return a == QLatin1String("--host") || a == QLatin1String("--password-file");
    };
    while (args.size() >= 2 && isOption(args.first())) {
        if (args.first() == QLatin1String("--host")) {
            host = args.at(1);
        } else {
            QFile file(args.at(1));
            if (!file.open(QIODevice::ReadOnly))
                return QStringLiteral("cannot read the password file");
            QByteArray line = file.readLine();
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            password = QString::fromUtf8(line);
            passwordGiven = true;
        }
        args = args.mid(2);
    }
    if (args.size() < 2) {
        *usageError = true;
        return QStringLiteral("usage");
    }
    const QString database = args.takeFirst();
    const QString user = args.takeFirst().toUpper();
    if (!passwordGiven)
        password = core::readSecretLine(QStringLiteral("Password: "), true);
    session.model = documenttesting::documentDatabaseModelFor(host, database, user, password);
    session.context = FBEditingContext::createEditingContextForModel(session.model);
    return session.context ? QString()
                           : QStringLiteral("cannot log in to %1 as %2").arg(database, user);
}

int fixture(QStringList args)
{
    Session session;
    bool usageError = false;
    if (const QString refused = login(args, session, &usageError); !refused.isEmpty())
        return usageError ? usage() : fail(refused);
    const bool book = !args.isEmpty() && args.first() == QLatin1String("--book");
    const bool document = !args.isEmpty() && args.first() == QLatin1String("--document");
    if ((!book && !document) || args.size() != (book ? 3 : 2))
        return usage();
    const int chapters = book ? count(args.at(1)) : 0;
    const int sections = count(args.last());
    if (chapters < 0 || sections < 0)
        return usage();

    auto channel = keelstone::FBDatabaseChannel::initWithConnectionDictionary(
        session.model->connectionDictionary());
    if (!channel)
        return fail(QStringLiteral("cannot reach the database"));
    if (const QString refused = documenttesting::updateSchema(*channel, session.model);
        !refused.isEmpty())
        return fail(refused);
    try {
        FBEditingContext &context = *session.context;
        const core::Ref<keelstone::FBObject> made =
            book ? core::Ref<keelstone::FBObject>(
                       documenttesting::makeFixtureBook(context, chapters, sections))
                 : documenttesting::makeFixtureDocument(context, sections);
        context.saveChanges();
        std::printf("%s %s\n", book ? "Book" : "Document",
                    qPrintable(core::textOf(made->primaryKey())));
    } catch (const core::Exception &e) {
        return fail(e.reason());
    }
    return 0;
}

int outline(QStringList args)
{
    Session session;
    bool usageError = false;
    if (const QString refused = login(args, session, &usageError); !refused.isEmpty())
        return usageError ? usage() : fail(refused);
    const bool book = !args.isEmpty() && args.first() == QLatin1String("--book");
    if (book)
        args.removeFirst();
    bool ok = false;
    const long long key = args.size() == 1 ? args.first().toLongLong(&ok) : 0;
    if (!ok)
        return usage();
    try {
        const auto object = session.context->objectWithPrimaryKeyEntityName(
            core::Number::withLongLong(key),
            book ? QStringLiteral("Book") : QStringLiteral("Section"));
        if (const auto b = core::cast<Book>(object))
            print(documentdemo::outlineOfBook(*b));
        else if (const auto s = core::cast<Section>(object))
            print(documentdemo::outlineOfSection(*s));
        else
            return fail(QStringLiteral("no %1 has the key %2")
                            .arg(book ? QStringLiteral("book") : QStringLiteral("section"))
                            .arg(key));
    } catch (const core::Exception &e) {
        return fail(e.reason());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == QLatin1String("fixture"))
        return fixture(args);
    if (command == QLatin1String("outline"))
        return outline(args);
    return usage();
}
