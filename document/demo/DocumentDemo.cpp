// quillary-document: the document model on a database.
//   quillary-document fixture [--host HOST] [--password-file FILE] DATABASE USER
//                     (--document N | --book C N)
//     brings the schema in line with the document model, saves a signed document of N
//     sections on three levels, or a book of C chapters of every kind holding N sections, and
//     prints "Document KEY" or "Book KEY".
//   quillary-document outline [--host HOST] [--password-file FILE] DATABASE USER [--book] KEY
//     prints the tree of the section (document) or, with --book, of the book of that key, and
//     its signature.
//   quillary-document wake [--host HOST] [--password-file FILE] DATABASE USER KEY [--section]
//     prints the woken text of the body of that key, or with --section of the section's
//     subtree (its title included, numbered by its document), one run with its attributes a
//     line.
//   quillary-document store [--host HOST] [--password-file FILE] DATABASE USER KEY
//     wakes the text of the body of that key, stores it back into the body and prints the
//     stored text; nothing is saved.
//   quillary-document bibtex [--host HOST] [--password-file FILE] DATABASE USER KEY...
//     prints the BibTeX text of the bibliography entries of those keys, in order.
//   quillary-document folder-import [--host HOST] [--password-file FILE] DATABASE USER DIR
//     brings the schema in line, stores the directory as a new folder titled by its name and
//     signed by the user, and prints "Folder KEY".
//   quillary-document folder-export [--host HOST] [--password-file FILE] DATABASE USER KEY DIR
//     writes the files of the folder of that key into the directory (made when missing).
// Without --password-file the password is asked for. Exit status: 0; 1 when the database
// cannot be reached, the save fails or no object has the key; 2 for a usage error.
#include "Outline.h"
#include "Runs.h"

#include <document/model/Bibliography.h>
#include <document/model/Body.h>
#include <document/model/Book.h>
#include <document/model/Document.h>
#include <document/model/Folder.h>
#include <document/model/FolderFile.h>
#include <document/signature/Author.h>
#include <document/testing/DocumentDatabase.h>
#include <document/testing/DocumentFixtures.h>

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>

#include <platform/core/io/Terminal.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/FileWrapper.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

using namespace tessaline;
using keelstone::FBEditingContext;

const char Usage[] =
    "usage: quillary-document fixture [--host HOST] [--password-file FILE] DATABASE USER\n"
    "                                 (--document N | --book C N)\n"
    "       quillary-document outline [--host HOST] [--password-file FILE] DATABASE USER\n"
    "                                 [--book] KEY\n"
    "       quillary-document wake [--host HOST] [--password-file FILE] DATABASE USER\n"
    "                              KEY [--section]\n"
    "       quillary-document store [--host HOST] [--password-file FILE] DATABASE USER KEY\n"
    "       quillary-document bibtex [--host HOST] [--password-file FILE] DATABASE USER KEY...\n"
    "       quillary-document folder-import [--host HOST] [--password-file FILE] DATABASE USER\n"
    "                                       DIR\n"
    "       quillary-document folder-export [--host HOST] [--password-file FILE] DATABASE USER\n"
    "                                       KEY DIR\n";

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

// Where to log in, read from the common options before the command's own arguments.
struct Login
{
    QString host = QStringLiteral("localhost");
    QString database;
    QString user;
    QString password;
    bool passwordGiven = false;
};

// Takes the options, the database and the user off the arguments; nothing on a usage error
// (the text says why when it is not one).
std::optional<Login> readLogin(QStringList &args, QString *failure)
{
    Login login;
    const auto isOption = [](const QString &a) {
        return a == QLatin1String("--host") || a == QLatin1String("--password-file");
    };
    while (args.size() >= 2 && isOption(args.first())) {
        if (args.first() == QLatin1String("--host")) {
            login.host = args.at(1);
        } else {
            QFile file(args.at(1));
            if (!file.open(QIODevice::ReadOnly)) {
                *failure = QStringLiteral("cannot read the password file");
                return std::nullopt;
            }
            QByteArray line = file.readLine();
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            login.password = QString::fromUtf8(line);
            login.passwordGiven = true;
        }
        args = args.mid(2);
    }
    if (args.size() < 2)
        return std::nullopt;
    login.database = args.takeFirst();
    login.user = args.takeFirst().toUpper();
    return login;
}

// The model and an editing context on the database, shut down at the end.
class Session
{
public:
    explicit Session(Login login)
    {
        if (!login.passwordGiven)
            login.password = core::readSecretLine(QStringLiteral("Password: "), true);
        model = documenttesting::documentDatabaseModelFor(login.host, login.database, login.user,
                                                          login.password);
        user = login.user;
        context = FBEditingContext::createEditingContextForModel(model);
    }
    ~Session()
    {
        if (context)
            context->shutdown();
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    core::Ref<keelstone::FBModel> model;
    core::Ref<FBEditingContext> context;
    QString user;
};

// Runs the work on a session; a refused login or a raised exception ends with status 1.
int withSession(const Login &login, const std::function<int(Session &)> &work)
{
    Session session(login);
    if (!session.context)
        return fail(QStringLiteral("cannot log in to %1 as %2").arg(login.database, login.user));
    try {
        return work(session);
    } catch (const core::Exception &e) {
        return fail(e.reason());
    }
}

// The schema brought in line with the model: an empty text, or what failed.
QString bringSchemaUp(Session &session)
{
    auto channel = keelstone::FBDatabaseChannel::initWithConnectionDictionary(
        session.model->connectionDictionary());
    if (!channel)
        return QStringLiteral("cannot reach the database");
    return documenttesting::updateSchema(*channel, session.model);
}

int fixture(const Login &login, const QStringList &args)
{
    const bool book = !args.isEmpty() && args.first() == QLatin1String("--book");
    const bool document = !args.isEmpty() && args.first() == QLatin1String("--document");
    if ((!book && !document) || args.size() != (book ? 3 : 2))
        return usage();
    const int chapters = book ? count(args.at(1)) : 0;
    const int sections = count(args.last());
    if (chapters < 0 || sections < 0)
        return usage();
    return withSession(login, [&](Session &session) {
        if (const QString refused = bringSchemaUp(session); !refused.isEmpty())
            return fail(refused);
        FBEditingContext &context = *session.context;
        const core::Ref<keelstone::FBObject> made =
            book ? core::Ref<keelstone::FBObject>(
                       documenttesting::makeFixtureBook(context, chapters, sections))
                 : documenttesting::makeFixtureDocument(context, sections);
        context.saveChanges();
        std::printf("%s %s\n", book ? "Book" : "Document",
                    qPrintable(core::textOf(made->primaryKey())));
        return 0;
    });
}

int outline(const Login &login, QStringList args)
{
    const bool book = !args.isEmpty() && args.first() == QLatin1String("--book");
    if (book)
        args.removeFirst();
    bool ok = false;
    const long long key = args.size() == 1 ? args.first().toLongLong(&ok) : 0;
    if (!ok)
        return usage();
    return withSession(login, [&](Session &session) {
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
        return 0;
    });
}

// A whole key, or -1.
long long keyOf(const QString &text)
{
    bool ok = false;
    const long long key = text.toLongLong(&ok);
    return ok && key >= 0 ? key : -1;
}

// The object of that entity and key in the session; nil when there is none.
template <class T> core::Ref<T> fetch(Session &session, const QString &entity, long long key)
{
    return core::cast<T>(
        session.context->objectWithPrimaryKeyEntityName(core::Number::withLongLong(key), entity));
}

int wake(const Login &login, QStringList args)
{
    const bool section = args.removeAll(QStringLiteral("--section")) > 0;
    const long long key = args.size() == 1 ? keyOf(args.first()) : -1;
    if (key < 0)
        return usage();
    return withSession(login, [&](Session &session) {
        core::Ref<core::AttributedString> text;
        if (section) {
            if (const auto s = fetch<Section>(session, QStringLiteral("Section"), key))
                text = s->attributedStringForLevelIncludeTitlePropertyObserver(0, true, nullptr);
        } else if (const auto body = fetch<Body>(session, QStringLiteral("Body"), key)) {
            text = body->attributedString();
        }
        if (!text)
            return fail(QStringLiteral("no %1 has the key %2")
                            .arg(section ? QStringLiteral("section") : QStringLiteral("body"))
                            .arg(key));
        print(documentdemo::describeRuns(*text));
        return 0;
    });
}

int store(const Login &login, const QStringList &args)
{
    const long long key = args.size() == 1 ? keyOf(args.first()) : -1;
    if (key < 0)
        return usage();
    return withSession(login, [&](Session &session) {
        const auto body = fetch<Body>(session, QStringLiteral("Body"), key);
        if (!body)
            return fail(QStringLiteral("no body has the key %1").arg(key));
        body->setAttributedString(*body->attributedString());
        std::printf("%s\n", qPrintable(body->string()));
        return 0;
    });
}

int bibtex(const Login &login, const QStringList &args)
{
    QList<long long> keys;
    for (const QString &arg : args)
        keys << keyOf(arg);
    if (keys.isEmpty() || keys.contains(-1))
        return usage();
    return withSession(login, [&](Session &session) {
        QStringList texts;
        for (const long long key : keys) {
            const auto entry = fetch<Bibliography>(session, QStringLiteral("Bibliography"), key);
            if (!entry)
                return fail(QStringLiteral("no bibliography entry has the key %1").arg(key));
            texts << entry->latexRepresentation();
        }
        std::fputs(qPrintable(texts.join(QString())), stdout);
        return 0;
    });
}

int folderImport(const Login &login, const QStringList &args)
{
    if (args.size() != 1)
        return usage();
    const QString directory = QFileInfo(args.first()).absoluteFilePath();
    const auto wrapper = ui::FileWrapper::initWithPath(directory);
    if (!wrapper || !wrapper->isDirectory())
        return fail(QStringLiteral("%1 is not a directory").arg(directory));
    return withSession(login, [&](Session &session) {
        if (const QString refused = bringSchemaUp(session); !refused.isEmpty())
            return fail(refused);
        FBEditingContext &context = *session.context;
        const auto folder = core::cast<Folder>(keelstone::FBObject::createObjectForEntity(
            session.model->entityNamed(QStringLiteral("Folder"))));
        if (!folder || !context.insertObject(folder))
            return fail(QStringLiteral("cannot make a folder"));
        folder->setTitle(QFileInfo(directory).fileName());
        folder->createSignatureWithAuthor(
            Author::authorWithNameOrganization(session.user, QString()));
        folder->updateFromFileWrapperWithPath(wrapper, directory);
        context.saveChanges();
        std::printf("Folder %s\n", qPrintable(core::textOf(folder->primaryKey())));
        return 0;
    });
}

int folderExport(const Login &login, const QStringList &args)
{
    const long long key = args.size() == 2 ? keyOf(args.first()) : -1;
    if (key < 0)
        return usage();
    const QString directory = QFileInfo(args.last()).absoluteFilePath();
    return withSession(login, [&](Session &session) {
        const auto folder = fetch<Folder>(session, QStringLiteral("Folder"), key);
        if (!folder)
            return fail(QStringLiteral("no folder has the key %1").arg(key));
        if (!QDir().mkpath(directory))
            return fail(QStringLiteral("cannot make the directory %1").arg(directory));
        QStringList failed;
        if (const auto files =
                core::cast<core::Array>(folder->valueForKey(QStringLiteral("files"))))
            for (const core::Id &member : *files)
                if (const auto file = core::cast<FolderFile>(member);
                    file && !file->writeToDirectory(directory))
                    failed << file->name();
        if (!failed.isEmpty())
            return fail(QStringLiteral("cannot write %1").arg(failed.join(QStringLiteral(", "))));
        return 0;
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    QString failure;
    const std::optional<Login> login = readLogin(args, &failure);
    if (!login)
        return failure.isEmpty() ? usage() : fail(failure);
    if (command == QLatin1String("fixture"))
        return fixture(*login, args);
    if (command == QLatin1String("outline"))
        return outline(*login, args);
    if (command == QLatin1String("wake"))
        return wake(*login, args);
    if (command == QLatin1String("store"))
        return store(*login, args);
    if (command == QLatin1String("bibtex"))
        return bibtex(*login, args);
    if (command == QLatin1String("folder-import"))
        return folderImport(*login, args);
    if (command == QLatin1String("folder-export"))
        return folderExport(*login, args);
    return usage();
}
