#pragma once

// One database on a private launcher per test, made on first use: the tests of a program
// pass alike when they run in one process and when each runs in its own.
#include <platform/core/values/Array.h>
#include <platform/dbclient/client/FBDatabaseConnection.h>
#include <platform/dbclient/client/FBErrorMetaData.h>
#include <platform/dbclient/client/FBExecHandler.h>
#include <platform/dbclient/client/FBMetaData.h>
#include <platform/dbclient/testing/TestLauncher.h>

#include <gtest/gtest.h>

#include <memory>

namespace livetest {

inline const QString DatabaseName = QStringLiteral("Live");

struct Live
{
    dbclient::testing::TestLauncher launcher;
    bool created = false;
    // Tells one test's database from the next one's.
    const int serial = nextSerial();
    static int nextSerial()
    {
        static int n = 0;
        return ++n;
    }
    Live()
    {
        if (!launcher.ok())
            return;
        auto h = dbclient::FBExecHandler::handlerForHost(QStringLiteral("localhost"));
        created =
            h &&
            h->startDatabaseNamedWithOptions(DatabaseName, QStringLiteral("-create -rlpriv")) &&
            h->statusForDatabaseNamed(DatabaseName) == dbclient::FBRunning;
    }
};

inline std::unique_ptr<Live> &liveSlot()
{
    static std::unique_ptr<Live> slot;
    return slot;
}

// The test whose database the slot holds.
inline const ::testing::TestInfo *&liveOwner()
{
    static const ::testing::TestInfo *owner = nullptr;
    return owner;
}

// Ends a test's database (and launcher) with the test, so that nothing of it is seen
// by the tests after it.
class LiveEnd : public ::testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const ::testing::TestInfo &) override;
};

inline Live &live()
{
    static const bool listening = [] {
        ::testing::UnitTest::GetInstance()->listeners().Append(new LiveEnd);
        return true;
    }();
    (void)listening;
    const ::testing::TestInfo *current = ::testing::UnitTest::GetInstance()->current_test_info();
    if (liveSlot() && liveOwner() != current)
        liveSlot().reset(); // the database of an earlier test: its launcher stops it
    if (!liveSlot()) {
        liveSlot() = std::make_unique<Live>();
        liveOwner() = current;
    }
    return *liveSlot();
}

inline void LiveEnd::OnTestEnd(const ::testing::TestInfo &)
{
    liveSlot().reset();
    liveOwner() = nullptr;
}

// Stops the launcher (and its servers) before the program ends.
class LiveEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { liveSlot().reset(); }
};

inline core::Ref<dbclient::FBDatabaseConnection>
connectAs(const QString &user = QStringLiteral("_SYSTEM"), const QString &digest = QString())
{
    if (!live().created)
        return {};
    auto c = dbclient::FBDatabaseConnection::connectToDatabaseNamedOnHostPassword(
        DatabaseName, QStringLiteral("localhost"), QString());
    if (!c)
        return {};
    auto m = c->createSessionSessionUserPasswordSystemUser(QStringLiteral("livetest"), user, digest,
                                                           QStringLiteral("tester"));
    if (m->errorsFound())
        return {};
    return c;
}

// All rows of a statement, or nil when it failed.
inline core::Ref<core::Array> rowsOf(dbclient::FBDatabaseConnection &c, const QString &sql)
{
    core::Id batch;
    auto meta = c.executeDirectSQLPreFetchInto(sql, 1000, &batch);
    if (meta->errorsFound())
        return {};
    auto all = core::MutableArray::with();
    while (batch) {
        all->addObjectsFromArray(c.buildRowsFrom(batch));
        batch = c.fetchHandle(1000, meta->fetchHandle());
    }
    c.cancelFetch(meta->fetchHandle());
    return all;
}

inline core::Id cell(const core::Ref<core::Array> &rows, qsizetype row, qsizetype column)
{
    return core::cast<core::Array>(rows->objectAtIndex(row))->objectAtIndex(column);
}

} // namespace livetest
