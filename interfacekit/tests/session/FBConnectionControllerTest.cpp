/*
 * Takes sessions through their life against a live database: login, model loading, model storing
 * and shutdown. A login runs inside newConnectionController or initWithDatabaseController, so its
 * ModalScript is prepared before the call. A session holds an object model, read from a file, the
 * cache or the database, and derives from it the persistence model that fbmodel() answers. The
 * model-loading test compares readModel's log lines, the loaded class name and the cache file for
 * each mix of file age and write access. TestSession::modelPath() is shared between tests, so each
 * test that opens a TestSession sets it first.
 */
#include "../PaneloreLive.h"

#include <interfacekit/base/Panelore.h>
#include <interfacekit/meta/FBMetaController.h>
#include <interfacekit/monitor/FBDatabaseController.h>
#include <interfacekit/monitor/FBDatabasesManager.h>
#include <interfacekit/session/ConnectController.h>

#include <objectmodel/converter/OBModelConverter.h>
#include <objectmodel/model/OBModel.h>

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/model/FBModel.h>
#include <persistence/sql/FBSQLExpression.h>
#include <persistence/testing/ContextFixture.h>

#include <platform/dbclient/client/FBExecHandler.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Date.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>
#include <tests/support/Raised.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace panelorelive;
using keelstone::FBErrorManager;
using panelore::ConnectController;
using panelore::FBConnectionController;
using panelore::FBDatabaseController;
using panelore::FBDatabasesManager;

namespace {

const QString Localhost = QStringLiteral("localhost");

// The session of the model-cache cases: the base class's readModel, with a stored model
// newer than the cache fetched when asked.
class CacheSession : public FBConnectionController
{
    CORE_OBJECT(CacheSession)
public:
    // Overridden so that a test can give the session's answer through a plain field between two
    // readModel calls.
    bool downloadModelFromDatabase() override { return download; }
    bool download = false;
};

// The run-time name differs from the C++ one, which keeps this test class apart from others in the
// class registry.
CORE_DEFINE_CLASS(CacheSession, FBConnectionController, "PaneloreTestCacheSession") {}

// Creates the database and stops it again before asking the shared manager for its controller.
// Answers null when either step fails, so callers assert the result before using it.
core::Ref<FBDatabaseController> stoppedDatabase(Live &live)
{
    if (!live.createDatabase() || !live.stopDatabase())
        return {};
    return FBDatabasesManager::sharedManager()->databaseControllerForDatabaseHost(Veritome,
                                                                                  Localhost);
}

// A login on a stopped database starts it and waits, opens the meta controller, reads the
// model and shows the session; the user list remembers the name as typed.
TEST(FBConnectionController, LoginStartsTheDatabaseAndOpensTheSession)
{
    Live live;
    ASSERT_TRUE(live.ok());
    auto controller = stoppedDatabase(live);
    ASSERT_TRUE(controller);
    EXPECT_TRUE(controller->isStopped());
    TestSession::modelPath() = writeObjectModel(live.path(QStringLiteral("model.plist")));

    ui::testing::ModalScript login;
    // Has to be in place before newConnectionController, which does not return until the panel is
    // answered.
    confirmLogin(login, QStringLiteral("_system"), QStringLiteral("panelore_login"));
    const core::Ref<FBConnectionController> session = controller->newConnectionController();
    ASSERT_TRUE(session);
    // No polling is needed: newConnectionController returns only after the database is up, so both
    // the controller and the server's status of 2 can be checked at once.
    EXPECT_TRUE(controller->isRunning());
    EXPECT_EQ(live.statusOf(), 2);
    ASSERT_TRUE(session->metaController());
    // The name was typed in small letters; the session uses it in capitals and therefore still
    // counts as the system user's.
    EXPECT_TRUE(session->isSystemSession());
    EXPECT_EQ(session->username(), QStringLiteral("_SYSTEM"));
    EXPECT_EQ(session->databaseController(), controller.get());
    EXPECT_EQ(controller->connectionControllers()->count(), 1);
    EXPECT_EQ(controller->connectionControllers()->firstObject(), core::Id(session));
    EXPECT_EQ(session->obmodel()->classNames(), QStringList{QStringLiteral("Note")});
    EXPECT_TRUE(session->fbmodel());
    // The cast answers null for another class, so the assertion below also proves that the
    // controller made a TestSession.
    auto shown = core::cast<TestSession>(session);
    ASSERT_TRUE(shown && shown->mainWin());
    EXPECT_TRUE(shown->mainWin()->isVisible());
    // "_system" and "_SYSTEM" both appear: the list compares names exactly, although they mean the
    // same user at login.
    EXPECT_EQ(ConnectController::readUserList(ConnectController::userListPath(Veritome, Localhost)),
              (QStringList{QStringLiteral("_system"), QStringLiteral("_SYSTEM")}));
    // Shutting down undoes the link on both sides: the controller drops the session from its list,
    // and the session forgets its controller.
    session->shutdown();
    EXPECT_TRUE(controller->connectionControllers()->isEmpty());
    EXPECT_EQ(session->databaseController(), nullptr);
}

// A database whose status the controller has not heard of yet opens at once; a second
// session asks first, showing the open one, and "No" makes none.
TEST(FBConnectionController, SecondConnectionAsks)
{
    Live live;
    ASSERT_TRUE(live.ok());
    TestSession::modelPath() = writeObjectModel(live.path(QStringLiteral("model.plist")));
    auto manager = FBDatabasesManager::sharedManager();
    manager->createDatabaseOnHost(Veritome, Localhost);
    auto controller = manager->databaseControllerForDatabaseHost(Veritome, Localhost);
    ASSERT_TRUE(controller);
    core::Ref<FBConnectionController> first;
    {
        // The status the controller holds is older than the database: the launcher's last
        // word on it has not arrived yet.
        ui::testing::ModalScript login;
        // This step runs while the login panel is open, after newConnectionController has begun
        // and before the login is confirmed, which is when the late status has to arrive.
        login.then([&](ui::Window *window) {
            // Both values go through a single arg call, which replaces them in one pass, so a
            // percent sign in the host name is not taken for another placeholder.
            dbclient::FBExecHandler::postBroadcast(
                QStringLiteral("FBX$100$%1$%2$1$0")
                    .arg(controller->execHandler()->hostName(), Veritome));
            // Confirms that the broadcast was handled at once and that the controller really holds
            // the older status when Return is pressed.
            EXPECT_EQ(controller->status(), 1);
            ui::testing::typeKey(window, Qt::Key_Return, 0, QStringLiteral("\r"));
        });
        first = controller->newConnectionController();
    }
    ASSERT_TRUE(first);
    auto window = core::cast<TestSession>(first)->mainWin();
    // Hidden on purpose, so that a visible window further down proves the second request brought
    // it back.
    window->orderOut(nullptr);
    {
        ui::testing::AlertScript alerts;
        // The default return stands for the first button, which the check below shows to be "No".
        alerts.expect(QStringLiteral("New Connection"),
                      core::format(panelore::Panelore::localizedString(
                                       QStringLiteral("NewConnectionWarning")),
                                   Veritome),
                      ui::AlertDefaultReturn, QStringLiteral("panelore_new_connection_alert"));
        // There is no ModalScript in this scope, because after "No" the login panel must not open.
        EXPECT_FALSE(controller->newConnectionController());
        // Fatal, since the next line reads the first alert.
        ASSERT_EQ(alerts.alerts().size(), 1u);
        EXPECT_EQ(alerts.alerts()[0].buttons,
                  (QStringList{panelore::Panelore::localizedString(QStringLiteral("No")),
                               panelore::Panelore::localizedString(QStringLiteral("Yes"))}));
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controller->connectionControllers()->count(), 1);
    first->shutdown();
}

// Makes a folder read-only for the scope, also for root (immutable where the file system
// allows it); says when it could not.
class ReadOnlyFolder
{
public:
    // Permission bits do not stop root from writing, so root needs the immutable flag instead,
    // while for other users removing the write bits is enough. Failures are not reported here;
    // callers ask holds().
    explicit ReadOnlyFolder(const QString &path) : _path(path)
    {
        if (::geteuid() == 0) {
            _fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            // The current flags are read first because setting them replaces the whole set; only
            // the immutable bit is added to what was there.
            if (_fd >= 0 && ::ioctl(_fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags |= FS_IMMUTABLE_FL;
                // Remembers whether the flag was really set. File systems without such flags, or a
                // root without the needed capability, refuse it.
                _immutable = ::ioctl(_fd, FS_IOC_SETFLAGS, &flags) == 0;
            }
        } else {
            ::chmod(path.toLocal8Bit().constData(), 0555);
        }
    }
    // The immutable flag has to go first, as an immutable folder refuses the chmod that follows.
    // It is cleared only if this object set it.
    ~ReadOnlyFolder()
    {
        if (_immutable) {
            int flags = 0;
            if (::ioctl(_fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(_fd, FS_IOC_SETFLAGS, &flags);
            }
        }
        if (_fd >= 0)
            ::close(_fd);
        ::chmod(_path.toLocal8Bit().constData(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;
    // Tests the outcome, not the way it was reached, so it answers for both the permission bits
    // and the immutable flag.
    [[nodiscard]] bool holds() const { return !QFileInfo(_path).isWritable(); }

private:
    QString _path;
    // Open only when running as root, and kept open so that the destructor can reach the same
    // folder again; -1 means there is nothing to close.
    int _fd = -1;
    bool _immutable = false;
};

// The lines readModel writes to the log.
QStringList modelLines(const LogCapture &capture)
{
    QStringList out;
    // Other log lines are dropped and the order is kept. The comparison heeds capitals, so
    // "Loading propertyList" (from the database) and "loading propertyList" (from disk) need an
    // entry each.
    for (const QString &line : capture.lines())
        if (line.startsWith(QLatin1String("cacheWritable")) ||
            line.startsWith(QLatin1String("download")) ||
            line.startsWith(QLatin1String("Loading propertyList")) ||
            line.startsWith(QLatin1String("loading propertyList")) ||
            line.endsWith(QLatin1String("successfully written!")))
            out << line;
    return out;
}

// Reads the file independently of the session. Trouble is answered as a name in angle brackets, so
// it can be compared like a class list and appears in the failure text.
QStringList classesIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no file>")};
    auto model = modelry::OBModel::initWithPropertyList(
        core::cast<core::Array>(core::propertyListFromData(file.readAll())));
    return model ? model->classNames() : QStringList{QStringLiteral("<unreadable>")};
}

// Where the model comes from: the stored one when there is no cache file, else the cache
// file unless the stored model is newer and the session wants it; what is fetched is
// written to the cache when its folder is writable.
TEST(FBConnectionController, ReadModelDecisions)
{
    Live live;
    ASSERT_TRUE(live.ok());
    ASSERT_TRUE(live.createDatabase());
    auto controller =
        FBDatabasesManager::sharedManager()->databaseControllerForDatabaseHost(Veritome, Localhost);
    ASSERT_TRUE(controller);
    // Made directly and not through newConnectionController, so that the test decides when
    // readModel runs and which subclass it runs on.
    auto session = core::make<CacheSession>();
    {
        ui::testing::ModalScript login;
        confirmLogin(login);
        ASSERT_TRUE(session->initWithDatabaseController(controller.get()));
    }
    // These two paths have to match the ones readModel uses: a Cache folder in the main bundle and
    // a file named after the process.
    const QString folder = core::Bundle::mainBundle()->bundlePath() + QStringLiteral("/Cache");
    const QString file = folder + QLatin1Char('/') + core::InstallPaths::processName() +
                         QStringLiteral(".lumenforms");
    // Removes the cache folder even when a failed assertion leaves the test early.
    struct CleanUp
    {
        QString folder;
        ~CleanUp() { QDir(folder).removeRecursively(); }
    } cleanUp{folder};
    QDir(folder).removeRecursively();

    // Nothing stored and no cache: no model.
    EXPECT_FALSE(session->readModel());

    // The single class name marks the origin: "Stored" comes from the database, "Cached" from the
    // file, so the class list alone tells which one was loaded.
    auto stored = core::readPropertyList("({name = Stored; })");
    ASSERT_TRUE(stored);
    ASSERT_TRUE(
        session->metaController()->setOBModelPropertyList(core::cast<core::Array>(*stored)));
    // The cache file is dated relative to the date the database holds and not to this machine's
    // clock, so a difference between the two cannot turn older into newer.
    const core::Ref<core::Date> storedDate = session->metaController()->propertyListDate();
    ASSERT_TRUE(storedDate);
    // The interval is in seconds, Qt wants milliseconds.
    const QDateTime storedTime =
        QDateTime::fromMSecsSinceEpoch(qint64(storedDate->timeIntervalSince1970() * 1000));

    // The state of the cache before readModel: no folder, an empty folder, or a file dated a day
    // before or after the stored model.
    enum class Cache
    {
        NoFolder,
        NoFile,
        Older,
        Newer
    };
    // The first four fields set up a case, and the last three say what must come of it.
    struct Case
    {
        const char *what;
        Cache cache;
        bool writable;
        bool wantsNewer;
        QStringList lines;
        QString model;     // where the object model came from
        QString fileAfter; // what the cache file holds afterwards
    };
    const QString path = file;
    const QStringList fromDatabase{QStringLiteral("download 1"),
                                   QStringLiteral("Loading propertyList from database...")};
    const QString written = path + QStringLiteral(" successfully written!");
    // The logged "download" value is the decision, not the session's wish: without a file it is 1
    // although wantsNewer is false, and with a newer file it is 0 although wantsNewer is true. In
    // the read-only case with an older file, the session gets "Stored" while the file keeps
    // "Cached".
    const Case cases[] = {
        {"no cache folder", Cache::NoFolder, false, false,
         QStringList{QStringLiteral("cacheWritable 0")} + fromDatabase, QStringLiteral("Stored"),
         QStringLiteral("<no file>")},
        {"no cache file", Cache::NoFile, true, false,
         QStringList{QStringLiteral("cacheWritable 1")} + fromDatabase + QStringList{written},
         QStringLiteral("Stored"), QStringLiteral("Stored")},
        {"cache newer",
         Cache::Newer,
         true,
         true,
         {QStringLiteral("cacheWritable 1"), QStringLiteral("download 0"),
          QStringLiteral("loading propertyList from disk")},
         QStringLiteral("Cached"),
         QStringLiteral("Cached")},
        {"cache older, not wanted",
         Cache::Older,
         true,
         false,
         {QStringLiteral("cacheWritable 1"), QStringLiteral("download 0"),
          QStringLiteral("loading propertyList from disk")},
         QStringLiteral("Cached"),
         QStringLiteral("Cached")},
        {"cache older, wanted", Cache::Older, true, true,
         QStringList{QStringLiteral("cacheWritable 1")} + fromDatabase + QStringList{written},
         QStringLiteral("Stored"), QStringLiteral("Stored")},
        {"cache older, wanted, read-only", Cache::Older, false, true,
         QStringList{QStringLiteral("cacheWritable 0")} + fromDatabase, QStringLiteral("Stored"),
         QStringLiteral("Cached")},
        {"cache newer, read-only",
         Cache::Newer,
         false,
         true,
         {QStringLiteral("cacheWritable 0"), QStringLiteral("download 0"),
          QStringLiteral("loading propertyList from disk")},
         QStringLiteral("Cached"),
         QStringLiteral("Cached")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from nothing, since the one before may have written or replaced the
        // cache file.
        QDir(folder).removeRecursively();
        if (c.cache != Cache::NoFolder) {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        if (c.cache == Cache::Older || c.cache == Cache::Newer) {
            QFile cached(file);
            ASSERT_TRUE(cached.open(QIODevice::WriteOnly));
            cached.write("({name = Cached; })");
            // Flushed before the date is set, because a write that happened later, on closing,
            // would give the file the current time again.
            ASSERT_TRUE(cached.flush());
            // A whole day either way leaves no doubt about the order, whatever the resolution of
            // the file times.
            ASSERT_TRUE(cached.setFileTime(storedTime.addDays(c.cache == Cache::Older ? -1 : 1),
                                           QFileDevice::FileModificationTime));
        }
        session->download = c.wantsNewer;
        // Lives for one turn of the loop, so the folder is writable again before the next case or
        // the final clean-up deletes it.
        std::optional<ReadOnlyFolder> readOnly;
        // Without a folder there is nothing to protect, and readModel reports it as not writable
        // anyway. The cache file was written above, while that was still possible.
        if (!c.writable && c.cache != Cache::NoFolder) {
            readOnly.emplace(folder);
            if (!readOnly->holds()) {
                ADD_FAILURE() << "the cache folder could not be made read-only here";
                // Gives up this case only, with a recorded failure; the remaining ones still run.
                continue;
            }
        }
        // Started after the preparations, so it holds only what this readModel call logs.
        LogCapture capture;
        ASSERT_TRUE(session->readModel());
        EXPECT_EQ(modelLines(capture), c.lines);
        EXPECT_EQ(session->obmodel()->classNames(), QStringList{c.model});
        EXPECT_EQ(classesIn(file), QStringList{c.fileAfter});
    }
}

// A schema the server refuses is reported with message 12 as the button; a model that does
// not convert is reported and tried again at the next request; the database controller
// stays as it is.
TEST(FBConnectionController, RefusedStoreAndFailedConversion)
{
    Live live;
    ASSERT_TRUE(live.ok());
    ASSERT_TRUE(live.createDatabase());
    TestSession::modelPath() = writeObjectModel(live.path(QStringLiteral("model.plist")));
    auto controller =
        FBDatabasesManager::sharedManager()->databaseControllerForDatabaseHost(Veritome, Localhost);
    ASSERT_TRUE(controller);
    core::Ref<FBConnectionController> session;
    {
        ui::testing::ModalScript login;
        confirmLogin(login);
        session = controller->newConnectionController();
    }
    ASSERT_TRUE(session);
    // A session already bound to its controller raises even when given the same one again, and
    // keeps the one it has.
    EXPECT_EQ(
        raised([&] { session->setDatabaseController(controller.get()); }),
        QStringLiteral("NSInternalInconsistencyException: DatabaseController cannot altered!"));
    EXPECT_EQ(session->databaseController(), controller.get());

    // Two classes whose tables are one: the second table is refused. The same statements
    // tried first on a channel of their own tell the server's words.
    const QString twins = writeObjectModel(live.path(QStringLiteral("twins.plist")),
                                           {QStringLiteral("Book"), QStringLiteral("BOOK")});
    // The conversion accepts the two class names as different, so the clash shows up only when the
    // server is asked to create the second table.
    ASSERT_TRUE(session->readFromFile(twins));
    ASSERT_TRUE(session->fbmodel());
    QString refusal;
    {
        auto channel = keelstone::FBDatabaseChannel::initWithConnectionDictionary(
            session->metaController()->connectionDictionary());
        ASSERT_TRUE(channel);
        // The last argument is false: nothing that exists may be dropped to make the schema fit.
        auto statements = keelstone::FBSQLExpression::
            statementsToUpdateSchemaForModelDatabaseChannelAllowDestruction(
                QStringLiteral("_SYSTEM"), session->fbmodel(), channel, false);
        ASSERT_TRUE(statements);
        // Cleared first, so that the text collected below is the server's refusal and nothing
        // older.
        FBErrorManager::clear();
        // Stops at the first refused statement, as later ones could add further messages to the
        // expected text.
        for (const auto &statement : *statements)
            if (!channel->executeSQL(statement->statement()))
                break;
        refusal = FBErrorManager::errorMessage();
        // Takes back the table that was accepted before the refusal, so writeModel meets the same
        // schema and fails with the same words.
        channel->rollback();
    }
    ASSERT_FALSE(refusal.isEmpty());
    {
        ui::testing::AlertScript alerts;
        alerts.expect(core::Log::processName(), refusal, ui::AlertDefaultReturn);
        EXPECT_FALSE(session->writeModel());
        ASSERT_EQ(alerts.alerts().size(), 1u);
        EXPECT_EQ(alerts.alerts()[0].buttons,
                  QStringList{panelore::Panelore::messageForErrorCode(12)});
    }
    // The table that succeeded before the refusal must be gone as well: the failed writeModel
    // leaves nothing behind. On an empty answer value(0) gives an empty string, which fails the
    // check without reading past the list.
    EXPECT_TRUE(live.column(QStringLiteral("SELECT \"TEXT\" FROM \"_SYSTEM\".\"BOOK\""))
                    .value(0)
                    .startsWith(QLatin1String("<refused>")));

    const QString clash = live.path(QStringLiteral("clash.plist"));
    QFile file(clash);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Here the class list sits under the key "obmodel" of a dictionary, whereas the cache files
    // above hold the bare list.
    file.write("{obmodel = ({name = Book; }, {name = Book_Extra; }); }");
    // Closed now, so that the content is on disk before the session reads it.
    file.close();
    // Reading succeeds even though the model cannot be converted: the conversion happens only when
    // fbmodel() is asked for.
    ASSERT_TRUE(session->readFromFile(clash));
    {
        contexttest::Shown shown;
        EXPECT_FALSE(session->fbmodel());
        // The second request is deliberate. A failure that was remembered would answer null
        // silently, while a new attempt shows a second text, hence the two expected below.
        EXPECT_FALSE(session->fbmodel());
        ASSERT_EQ(shown.texts.size(), 2);
        EXPECT_TRUE(shown.texts[0].contains(QStringLiteral("Book_Extra")))
            << shown.texts[0].toStdString();
    }
    // After the failures a convertible model brings the same session back to work.
    ASSERT_TRUE(session->readFromFile(TestSession::modelPath()));
    EXPECT_TRUE(session->fbmodel());
    EXPECT_FALSE(session->readFromFile(live.path(QStringLiteral("missing.plist"))));
    session->shutdown();
}

} // namespace
