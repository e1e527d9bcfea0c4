// quillary-document: the document model on a database.
//   quillary-document fixture [--host HOST] [--password-file FILE] DATABASE USER
//                     (--document N | --book C N)
//     brings the schema in line with the document model, gives the database its identifier
//     (the "_Model_" row) when it has none, saves a signed document of N
//     sections on three levels, or a book of C chapters of every kind holding N sections, and
//     prints "Document KEY" or "Book KEY".
//   quillary-document outline [--host HOST] [--password-file FILE] DATABASE USER [--book] KEY
//     prints the tree of the section (document) or, with --book, of the book of that key, and
//     its signature.
//   quillary-document wake [--host HOST] [--password-file FILE] DATABASE USER KEY [--section]
//     prints the woken text of the body of that key, or with --section of the section's
//     subtree (its title included, numbered by its document), one run with its attributes a
//     line, then each carrier a line: a formula's size, baseline offset, MathML and LaTeX, a
//     figure's options, an attached file's name; then its theorems, emphases and lists.
//   quillary-document formulas [--host HOST] [--password-file FILE] DATABASE USER KEY
//                     [--section] --png FILE [--test-font]
//     wakes the text as wake does and draws every formula cell of it, one below the other,
//     into the PNG file; with --test-font under the fixed-metric test faces.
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
//   quillary-document latex [--host HOST] [--password-file FILE] DATABASE USER [--book] KEY
//                     OUTDIR [--postscript] [--run] [--style STYLE]
//     writes the document (with --book the book) of that key into OUTDIR as the LaTeX tool
//     does: "output.tex" (article class, or book class with a chapter per chapter), the figure
//     files ("figure<n>.pdf"; with --postscript "figure<n>.eps", boxes of the figure size) and
//     "output.bib" of the cited entries in the style (factory "plainnat"); with --run it runs
//     there pdflatex (--postscript: latex and dvips), bibtex and twice more, self-contained.
//   quillary-document html [--host HOST] [--password-file FILE] DATABASE USER [--book] KEY
//                     OUTDIR
//     writes the document or book of that key into OUTDIR as one page, "index.html", with its
//     images as PNG files.
//   quillary-document export [--host HOST] [--password-file FILE] DATABASE USER
//                     (--document KEY | --book KEY | --folder KEY | --bibliography KEY)... FILE
//     writes the document archive of those objects into FILE.
//   quillary-document import [--ignore-records] [--host HOST] [--password-file FILE] DATABASE
//                     USER FILE
//     reads the document archive into the database, reusing the objects its provenance names
//     there unless --ignore-records, saves, and prints the number of root objects; an archive
//     that is refused changes nothing.
//   quillary-document dump FILE
//     prints the archive dictionary of a document archive as a text property list, or the
//     reason the archive is refused (status 1).
// Without --password-file the password is asked for. Exit status: 0; 1 when the database
// cannot be reached, the save fails or no object has the key; 2 for a usage error.
#include "Carriers.h"
#include "ExportWriter.h"
#include "Outline.h"
#include "Runs.h"

#include <document/archive/DocumentArchiveData.h>
#include <document/archive/ObjectArchiver.h>
#include <document/archive/ObjectUnarchiver.h>
#include <document/model/Bibliography.h>
#include <document/model/Body.h>
#include <document/model/Book.h>
#include <document/model/Document.h>
#include <document/model/Folder.h>
#include <document/model/FolderFile.h>
#include <document/settings/FactorySettings.h>
#include <document/signature/Author.h>
#include <document/testing/DocumentDatabase.h>
#include <document/testing/DocumentFixtures.h>

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/context/FBEditingContext.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>

#include <platform/core/io/Terminal.h>
#include <platform/dbclient/client/FBErrorMetaData.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/system/UserDefaults.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/TestFontScope.h>

#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QUuid>

#include <cstdio>
#include <functional>
#include <memory>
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
    "       quillary-document formulas [--host HOST] [--password-file FILE] DATABASE USER\n"
    "                                  KEY [--section] --png FILE [--test-font]\n"
    "       quillary-document store [--host HOST] [--password-file FILE] DATABASE USER KEY\n"
    "       quillary-document bibtex [--host HOST] [--password-file FILE] DATABASE USER KEY...\n"
    "       quillary-document folder-import [--host HOST] [--password-file FILE] DATABASE USER\n"
    "                                       DIR\n"
    "       quillary-document folder-export [--host HOST] [--password-file FILE] DATABASE USER\n"
    "                                       KEY DIR\n"
    "       quillary-document latex [--host HOST] [--password-file FILE] DATABASE USER [--book]\n"
    "                               KEY OUTDIR [--postscript] [--run] [--style STYLE]\n"
    "       quillary-document html [--host HOST] [--password-file FILE] DATABASE USER [--book]\n"
    "                              KEY OUTDIR\n"
    "       quillary-document export [--host HOST] [--password-file FILE] DATABASE USER\n"
    "                                (--document KEY | --book KEY | --folder KEY |\n"
    "                                 --bibliography KEY)... FILE\n"
    "       quillary-document import [--ignore-records] [--host HOST] [--password-file FILE]\n"
    "                                DATABASE USER FILE\n"
    "       quillary-document dump FILE\n";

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
        // The "_Model_" row names the database in document archives, as in every database the
        // application makes.
        if (const auto meta = keelstone::FBModel::initWithModelName(QStringLiteral("Meta")))
            if (const auto entity = meta->entityNamed(QStringLiteral("_Model_")))
                model->addEntity(entity);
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

// Gives a database that has none the identity every database the application makes has: the
// "_Model_" row named "_SYSTEM" with an identifier of its own, made once. An empty text, or
// what failed.
QString giveIdentity(Session &session)
{
    try {
        (void)session.context->perform("databaseIdent");
        return {};
    } catch (const core::Exception &) {
    }
    auto channel = keelstone::FBDatabaseChannel::initWithConnectionDictionary(
        session.model->connectionDictionary());
    if (!channel)
        return QStringLiteral("cannot reach the database");
    // Either may exist already; a refusal rolls back and the next statement starts anew.
    if (channel->executeSQL(QStringLiteral("CREATE SCHEMA \"META\"")))
        (void)channel->commit();
    if (channel->executeSQL(QStringLiteral(
            "CREATE TABLE \"META\".\"_MODEL_\" (\"MODELID\" INTEGER NOT NULL,\"NAME\" "
            "VARCHAR(128) NOT NULL,\"DATABASEIDENT\" VARCHAR(128) NOT NULL,\"PROPERTYLIST\" "
            "BLOB,\"DATE\" TIMESTAMP )")) &&
        channel->executeSQL(QStringLiteral("ALTER TABLE \"META\".\"_MODEL_\" ADD PRIMARY KEY "
                                           "(\"MODELID\") NOT DEFERRABLE INITIALLY IMMEDIATE;")))
        (void)channel->commit();
    const QString ident = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!channel->executeSQL(
            QStringLiteral("INSERT INTO \"META\".\"_MODEL_\" (\"MODELID\", \"NAME\", "
                           "\"DATABASEIDENT\") VALUES (1, '_SYSTEM', '%1')")
                .arg(ident)) ||
        !channel->commit())
        return QStringLiteral("cannot give the database its identifier: %1")
            .arg(channel->errorMetaData() ? channel->errorMetaData()->allErrorMessages()
                                          : QString());
    session.context->setDatabaseIdentField(ident);
    return {};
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
        if (const QString refused = giveIdentity(session); !refused.isEmpty())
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

// The woken text of the body of that key, or with `section` of the section's subtree; nil
// when no object has the key.
core::Ref<core::AttributedString> wokenText(Session &session, long long key, bool section)
{
    if (section) {
        if (const auto s = fetch<Section>(session, QStringLiteral("Section"), key))
            return s->attributedStringForLevelIncludeTitlePropertyObserver(0, true, nullptr);
    } else if (const auto body = fetch<Body>(session, QStringLiteral("Body"), key)) {
        return body->attributedString();
    }
    return nullptr;
}

int noSuchText(long long key, bool section)
{
    return fail(QStringLiteral("no %1 has the key %2")
                    .arg(section ? QStringLiteral("section") : QStringLiteral("body"))
                    .arg(key));
}

int wake(const Login &login, QStringList args)
{
    const bool section = args.removeAll(QStringLiteral("--section")) > 0;
    const long long key = args.size() == 1 ? keyOf(args.first()) : -1;
    if (key < 0)
        return usage();
    return withSession(login, [&](Session &session) {
        const core::Ref<core::AttributedString> text = wokenText(session, key, section);
        if (!text)
            return noSuchText(key, section);
        print(documentdemo::describeRuns(*text));
        print(documentdemo::describeCarriers(*text));
        print(documentdemo::describeStructures(*text));
        return 0;
    });
}

int formulas(const Login &login, QStringList args)
{
    const bool section = args.removeAll(QStringLiteral("--section")) > 0;
    const bool testFont = args.removeAll(QStringLiteral("--test-font")) > 0;
    const qsizetype png = args.indexOf(QStringLiteral("--png"));
    if (png < 0 || png + 1 >= args.size())
        return usage();
    const QString file = args.at(png + 1);
    args.remove(png, 2);
    const long long key = args.size() == 1 ? keyOf(args.first()) : -1;
    if (key < 0)
        return usage();
    // Formulas are laid out as they wake: the faces must be switched on before.
    const std::unique_ptr<ui::TestFontScope> fonts =
        testFont ? std::make_unique<ui::TestFontScope>() : nullptr;
    return withSession(login, [&](Session &session) {
        const core::Ref<core::AttributedString> text = wokenText(session, key, section);
        if (!text)
            return noSuchText(key, section);
        const QImage image = documentdemo::drawFormulaCells(*text);
        if (image.isNull())
            return fail(QStringLiteral("the text holds no formula"));
        if (!image.save(file, "PNG"))
            return fail(QStringLiteral("cannot write %1").arg(file));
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
        if (const QString refused = giveIdentity(session); !refused.isEmpty())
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

// The document or book to write and the folder to write it to, off the arguments.
struct Written
{
    long long key = -1;
    bool book = false;
    QString folder;
};

std::optional<Written> readWritten(QStringList &args)
{
    Written w;
    w.book = args.removeAll(QStringLiteral("--book")) > 0;
    if (args.size() != 2 || (w.key = keyOf(args.first())) < 0)
        return std::nullopt;
    w.folder = QFileInfo(args.last()).absoluteFilePath();
    return w;
}

// The document or book to write, its folder made; nil after saying why.
core::Ref<keelstone::FBObject> fetchRoot(Session &session, const Written &w)
{
    const auto root = session.context->objectWithPrimaryKeyEntityName(
        core::Number::withLongLong(w.key),
        w.book ? QStringLiteral("Book") : QStringLiteral("Section"));
    if (!root)
        fail(QStringLiteral("no %1 has the key %2")
                 .arg(w.book ? QStringLiteral("book") : QStringLiteral("document"))
                 .arg(w.key));
    else if (!QDir().mkpath(w.folder))
        fail(QStringLiteral("cannot make the directory %1").arg(w.folder));
    else
        return root;
    return nullptr;
}

int latex(const Login &login, QStringList args)
{
    const bool postScript = args.removeAll(QStringLiteral("--postscript")) > 0;
    const bool run = args.removeAll(QStringLiteral("--run")) > 0;
    QString style = QStringLiteral("plainnat");
    if (const qsizetype at = args.indexOf(QStringLiteral("--style")); at >= 0) {
        if (at + 1 >= args.size())
            return usage();
        style = args.at(at + 1);
        args.remove(at, 2);
    }
    const std::optional<Written> w = readWritten(args);
    if (!w)
        return usage();
    return withSession(login, [&](Session &session) {
        const auto root = fetchRoot(session, *w);
        if (!root)
            return 1;
        documentdemo::FileGenerator generator(style, postScript, w->folder, *session.context);
        const QString body = documentdemo::latexOfRoot(*root, generator);
        const bool cited = !generator.bibliographyIds().isEmpty();
        QFile file(QDir(w->folder).filePath(QStringLiteral("output.tex")));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(documentdemo::wrapInPreamble(body, style, w->book, cited).toUtf8()) < 0 ||
            (cited && !generator.writeBibliography()))
            return fail(QStringLiteral("cannot write into %1").arg(w->folder));
        file.close();
        if (const QString message = keelstone::FBErrorManager::errorMessage(); !message.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(message));
        if (run)
            if (const QString failed = documentdemo::compileLatex(w->folder, postScript, cited);
                !failed.isEmpty())
                return fail(failed);
        return 0;
    });
}

int html(const Login &login, QStringList args)
{
    const std::optional<Written> w = readWritten(args);
    if (!w)
        return usage();
    return withSession(login, [&](Session &session) {
        const auto root = fetchRoot(session, *w);
        if (!root)
            return 1;
        documentdemo::PageGenerator generator(w->folder);
        const auto book = core::cast<Book>(root);
        const auto section = core::cast<Section>(root);
        const QString title = book ? book->string() : section ? section->string() : QString();
        const QString page =
            documentdemo::wrapInPage(documentdemo::htmlOfRoot(*root, generator), title);
        QFile file(QDir(w->folder).filePath(QStringLiteral("index.html")));
        if (!file.open(QIODevice::WriteOnly) || file.write(page.toUtf8()) < 0)
            return fail(QStringLiteral("cannot write into %1").arg(w->folder));
        return 0;
    });
}

// The document archive of the objects named, written to the file.
int exportArchive(const Login &login, const QStringList &args)
{
    static const QHash<QString, QString> entities{
        {QStringLiteral("--document"), QStringLiteral("Document")},
        {QStringLiteral("--book"), QStringLiteral("Book")},
        {QStringLiteral("--folder"), QStringLiteral("Folder")},
        {QStringLiteral("--bibliography"), QStringLiteral("Bibliography")}};
    if (args.size() < 3 || args.size() % 2 == 0)
        return usage();
    QList<std::pair<QString, long long>> named;
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        bool ok = false;
        const long long key = args.at(i + 1).toLongLong(&ok);
        if (!entities.contains(args.at(i)) || !ok)
            return usage();
        named.append({entities.value(args.at(i)), key});
    }
    const QString path = args.last();
    return withSession(login, [&](Session &session) {
        auto roots = core::MutableArray::with();
        for (const auto &[entity, key] : named) {
            auto root = session.context->objectWithPrimaryKeyEntityName(
                core::Number::withLongLong(key), entity);
            if (!root)
                return fail(QStringLiteral("no %1 with the key %2").arg(entity).arg(key));
            roots->addObject(root);
        }
        const QByteArray bytes = ObjectArchiver::archivedObjects(roots);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return fail(QStringLiteral("cannot write %1").arg(path));
        return 0;
    });
}

// The archive file read into the database and saved; the read never saves a refused archive.
int importArchive(const Login &login, const QStringList &args, bool ignoreRecords)
{
    if (args.size() != 1)
        return usage();
    QFile file(args.first());
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(args.first()));
    const QByteArray bytes = file.readAll();
    return withSession(login, [&](Session &session) {
        const auto roots = ObjectUnarchiver::unarchivedObjectsEditingContextIgnoreRecords(
            bytes, session.context, ignoreRecords);
        session.context->saveChanges();
        std::printf("%lld\n", (long long)(roots ? roots->count() : 0));
        return 0;
    });
}

// The archive dictionary of an archive file as a text property list.
int dumpArchive(const QStringList &args)
{
    if (args.size() != 1)
        return usage();
    QFile file(args.first());
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(args.first()));
    const auto archive = readDocumentArchive(file.readAll());
    if (!archive)
        return fail(archive.error());
    std::fputs(core::writePropertyList(archive.value(), core::PlistLayout::Indented).constData(),
               stdout);
    std::fputs("\n", stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Formulas are laid out with fonts, which need the GUI application; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == QLatin1String("dump"))
        return dumpArchive(args);
    const bool ignoreRecords = command == QLatin1String("import") &&
                               args.removeAll(QStringLiteral("--ignore-records")) > 0;
    // The writing commands read the LaTeX and HTML settings: the user's, over the factory
    // values that the application would have registered.
    core::UserDefaults::standardUserDefaults()->registerDefaults(latexPageFactoryValues());
    core::UserDefaults::standardUserDefaults()->registerDefaults(htmlPageFactoryValues());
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
    if (command == QLatin1String("formulas"))
        return formulas(*login, args);
    if (command == QLatin1String("store"))
        return store(*login, args);
    if (command == QLatin1String("bibtex"))
        return bibtex(*login, args);
    if (command == QLatin1String("folder-import"))
        return folderImport(*login, args);
    if (command == QLatin1String("folder-export"))
        return folderExport(*login, args);
    if (command == QLatin1String("latex"))
        return latex(*login, args);
    if (command == QLatin1String("html"))
        return html(*login, args);
    if (command == QLatin1String("export"))
        return exportArchive(*login, args);
    if (command == QLatin1String("import"))
        return importArchive(*login, args, ignoreRecords);
    return usage();
}
