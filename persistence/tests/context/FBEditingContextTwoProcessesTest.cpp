#include <persistence/testing/ContextFixture.h>

#include <platform/core/io/FileHandle.h>
#include <platform/core/io/Pipe.h>
#include <platform/core/io/Task.h>
#include <platform/core/values/Data.h>

using namespace contexttest;

namespace {

// The second process, driven one command and one answer line at a time.
class Peer
{
public:
    Peer()
    {
        _task->setLaunchPath(QStringLiteral(QUILLARY_BINARY_DIR "/bin/keelstone_context_peer"));
        _task->setArguments({livetest::DatabaseName});
        _task->setStandardInput(_in);
        _task->setStandardOutput(_out);
        _task->launch();
    }
    ~Peer()
    {
        _in->fileHandleForWriting()->writeData(QByteArray("quit\n"));
        _in->fileHandleForWriting()->closeFile();
        _task->waitUntilExit();
    }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    QString ask(const QString &command)
    {
        send(command);
        return answer();
    }
    // A command whose answer is read later: the peer may wait on the server meanwhile.
    void send(const QString &command)
    {
        _in->fileHandleForWriting()->writeData((command + u'\n').toUtf8());
    }
    QString answer()
    {
        while (!_pending.contains('\n')) {
            const QByteArray more = _out->fileHandleForReading()->availableData()->bytes();
            if (more.isEmpty())
                return QStringLiteral("<peer ended>");
            _pending += more;
        }
        const qsizetype end = _pending.indexOf('\n');
        const QString line = QString::fromUtf8(_pending.left(end));
        _pending.remove(0, end + 1);
        return line;
    }

private:
    Ref<core::Pipe> _in = core::Pipe::pipe();
    Ref<core::Pipe> _out = core::Pipe::pipe();
    Ref<core::Task> _task = core::make<core::Task>();
    QByteArray _pending;
};

// The shelf of key 1, "Start", fetched by the context, whose fetch has ended.
Ref<FBObject> startShelf(FBEditingContext &context)
{
    if (runAsSystem({"INSERT INTO \"SHELF\" (\"PK\",\"NAME\") VALUES (1,'Start');"}) != "")
        return {};
    auto shelf = only(context, "Shelf", equal("pk", core::num(1)));
    endOfEvent();
    return shelf;
}

const QString GoneRow = QStringLiteral("The row of Shelf was changed or deleted by another user.");

// Waits until a session of the database waits for a lock another holds.
bool someoneWaitsForALock()
{
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired())
        if (column(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_locks WHERE NOT granted;")) !=
            QStringList{QStringLiteral("0")})
            return true;
    return false;
}

} // namespace

// Two contexts in two processes edit one row. A context that fetched the row before the
// other saved reads it again before its first change, so each keeps the other's changes
// of other columns; for the same column the later save wins, as no locking clause is
// written.
TEST_F(LiveContext, TwoProcessesEditOneRow)
{
    Context ctx(library.model);
    ASSERT_TRUE(ctx);
    auto shelf = startShelf(*ctx);
    ASSERT_TRUE(shelf);
    EXPECT_EQ(text(shelf, "name"), "Start");

    Peer peer;
    EXPECT_EQ(peer.ask("fetch 1"), "Start");
    EXPECT_EQ(peer.ask("end"), "ended");
    EXPECT_EQ(peer.ask("set name Peer"), "ok");
    EXPECT_EQ(peer.ask("save"), "saved");

    StatementLog log;
    shelf->takeValueForKey(core::num(7), "featuredKey");
    EXPECT_EQ(log.starting({"SELECT", "UPDATE"}),
              QStringList{R"(SELECT t0."PK",t0."NAME",t0."FEATURED_PK" FROM "SHELF" as t0 WHERE )"
                          R"(t0."PK" = 1;)"});
    EXPECT_EQ(text(shelf, "name"), "Peer");
    ctx->saveChanges();
    EXPECT_EQ(log.starting({"UPDATE"}),
              QStringList{R"(UPDATE "SHELF" SET "FEATURED_PK" = 7 WHERE "PK" = 1;)"});
    EXPECT_EQ(column(R"(SELECT "NAME" || '|' || "FEATURED_PK" FROM "SHELF";)"),
              QStringList{"Peer|7"});

    // Both change the name; the one that saves last wins.
    shelf->takeValueForKey(core::str("Mine"), "name");
    EXPECT_EQ(peer.ask("set name Theirs"), "ok");
    EXPECT_EQ(peer.ask("save"), "saved");
    EXPECT_EQ(column(R"(SELECT "NAME" FROM "SHELF";)"), QStringList{"Theirs"});
    ctx->saveChanges();
    EXPECT_EQ(column(R"(SELECT "NAME" || '|' || "FEATURED_PK" FROM "SHELF";)"),
              QStringList{"Mine|7"});
}

// A change saved while another process has deleted the row (its transaction still open)
// waits for that lock, then changes no row: the save is refused and its change forgotten,
// instead of answering as if saved.
TEST_F(LiveContext, AChangeWaitingOnADeletionIsRefused)
{
    Context ctx(library.model);
    ASSERT_TRUE(ctx);
    auto shelf = startShelf(*ctx);
    ASSERT_TRUE(shelf);

    Peer peer;
    EXPECT_EQ(peer.ask("fetch 1"), "Start");
    EXPECT_EQ(peer.ask("end"), "ended");
    EXPECT_EQ(peer.ask("set name Theirs"), "ok");
    ASSERT_TRUE(ctx->deleteObject(shelf));
    peer.send("save");
    EXPECT_TRUE(someoneWaitsForALock());
    ctx->saveChanges();
    EXPECT_EQ(peer.answer(), "refused: " + GoneRow);
    EXPECT_EQ(column(R"(SELECT "NAME" FROM "SHELF";)"), QStringList());
    // The peer holds no change any more: its next save writes nothing.
    EXPECT_EQ(peer.ask("save"), "saved");
}

// The other order: the deletion is saved first, while this context holds a change of the
// row. Its save and a deletion of its own are refused the same way and forget their work.
TEST_F(LiveContext, AChangeOrDeletionOfADeletedRowIsRefused)
{
    ASSERT_EQ(runAsSystem({"INSERT INTO \"SHELF\" (\"PK\",\"NAME\") VALUES (1,'Start'),"
                           "(2,'Second');"}),
              "");
    Context ctx(library.model);
    ASSERT_TRUE(ctx);
    auto first = only(*ctx, "Shelf", equal("pk", core::num(1)));
    auto second = only(*ctx, "Shelf", equal("pk", core::num(2)));
    ASSERT_TRUE(first && second);
    endOfEvent();

    Peer peer;
    first->takeValueForKey(core::str("Mine"), "name");
    for (int key : {1, 2}) {
        EXPECT_EQ(peer.ask(QStringLiteral("fetch %1").arg(key)), key == 1 ? "Start" : "Second");
        EXPECT_EQ(peer.ask("delete"), "deleted");
        EXPECT_EQ(peer.ask("save"), "saved");
    }

    FBErrorManager::clear();
    Posts rolledBack("FBTransactionDidRollback", ctx->databaseChannel().get());
    Posts invalidated("FBInvalidatedAllObjectsInStoreNotification", ctx.ref().get());
    EXPECT_EQ(raised([&] { ctx->saveChanges(); }), "SQLException: " + GoneRow);
    EXPECT_EQ(FBErrorManager::errorMessage(), GoneRow);
    EXPECT_EQ(rolledBack.count, 1);
    EXPECT_EQ(invalidated.count, 1);
    EXPECT_FALSE(ctx->hasChanges());
    EXPECT_FALSE(ctx->isContextEdited());

    EXPECT_EQ(raised([&] { (void)ctx->deleteObject(second); }), "SQLException: " + GoneRow);
    EXPECT_EQ(rolledBack.count, 2);
    EXPECT_FALSE(ctx->hasChanges());
    EXPECT_EQ(column(R"(SELECT "NAME" FROM "SHELF";)"), QStringList());
}
