#include "ContextFixture.h"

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
        _in->fileHandleForWriting()->writeData((command + u'\n').toUtf8());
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

} // namespace

// Two contexts in two processes edit one row. A context that fetched the row before the
// other saved reads it again before its first change, so each keeps the other's changes
// of other columns; for the same column the later save wins, as no locking clause is
// written.
TEST_F(LiveContext, TwoProcessesEditOneRow)
{
    ASSERT_EQ(runAsSystem({"INSERT INTO \"SHELF\" (\"PK\",\"NAME\") VALUES (1,'Start');"}), "");
    Context ctx(library.model);
    ASSERT_TRUE(ctx);
    auto shelf = only(*ctx, "Shelf", equal("pk", core::num(1)));
    ASSERT_TRUE(shelf);
    EXPECT_EQ(text(shelf, "name"), "Start");
    endOfEvent();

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
