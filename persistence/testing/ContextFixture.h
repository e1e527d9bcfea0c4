#pragma once

// A small library on the test program's own database, editing contexts on it, and the
// statement log the contexts' channels write.
#include <persistence/testing/LibraryModel.h>

#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/context/FBEditingContext.h>
#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/objects/FBGlobalID.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/foundation/Keelstone.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBJoin.h>
#include <persistence/model/FBModel.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>
#include <persistence/objects/FBObject.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBErrorMetaData.h>
#include <platform/dbclient/testing/LiveDatabase.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>
#include <tests/support/Raised.h>

#include <QDeadlineTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace contexttest {

using namespace keelstone;
using core::Id;
using core::Ref;

// A channel of the system user on the program's database.
inline Ref<FBDatabaseChannel> systemChannel()
{
    if (!livetest::live().created)
        return {};
    Library library(livetest::DatabaseName);
    return FBDatabaseChannel::initWithConnectionDictionary(library.model->connectionDictionary());
}

// Runs the statements as the system user and commits; the server's errors when one fails.
inline std::string runAsSystem(const QStringList &statements)
{
    auto channel = systemChannel();
    if (!channel)
        return "no database";
    for (const QString &s : statements)
        if (!channel->executeSQL(s))
            return s.toStdString() + ": " +
                   (channel->errorMetaData() ? channel->errorMetaData()->allErrorMessages()
                                             : QString())
                       .toStdString();
    return channel->commit() ? std::string() : std::string("commit refused");
}

// The library's tables, open to every user.
inline std::string createTables(const Library &library)
{
    QStringList statements;
    for (const auto &e : library.model->entities()) {
        for (const auto &s : FBSQLExpression::createTableStatementsForEntity(e))
            statements << s->statement();
        for (const auto &s : FBSQLExpression::primaryKeyConstraintStatementsForEntity(e))
            statements << s->statement();
        statements
            << QStringLiteral("GRANT ALL PRIVILEGES ON \"%1\" TO PUBLIC").arg(e->externalName());
    }
    return runAsSystem(statements);
}

// The values of a one-column query as the system user sees them, as texts.
inline QStringList column(const QString &query)
{
    auto c = livetest::connectAs();
    if (!c)
        return {QStringLiteral("<no database>")};
    auto rows = livetest::rowsOf(*c, query);
    if (!rows)
        return {QStringLiteral("<refused>")};
    QStringList out;
    for (const Id &row : rows->items())
        out << core::textOf(core::cast<core::Array>(row)->firstObject());
    return out;
}

// Every statement of every channel goes to the log while it lives; the lines are also
// written to the test's output at its end.
class StatementLog
{
public:
    StatementLog() { ::setenv("QUILLARY_STATEMENT_LOG", "1", 1); }
    ~StatementLog()
    {
        ::unsetenv("QUILLARY_STATEMENT_LOG");
        for (const QString &line : _capture.lines())
            std::printf("  log: %s\n", qPrintable(line));
    }
    StatementLog(const StatementLog &) = delete;
    StatementLog &operator=(const StatementLog &) = delete;

    // The lines logged from now on.
    void mark() { _from = _capture.lines().size(); }
    [[nodiscard]] QStringList lines() const { return _capture.lines().mid(_from); }
    // The statements of those lines that begin with one of the words.
    [[nodiscard]] QStringList starting(const QStringList &words) const
    {
        QStringList out;
        for (const QString &line : lines())
            for (const QString &w : words)
                if (line.startsWith(w)) {
                    out << line;
                    break;
                }
        return out;
    }
    [[nodiscard]] int count(const QString &start) const { return int(starting({start}).size()); }

private:
    LogCapture _capture;
    qsizetype _from = 0;
};

// A context on the program's database, shut down at the end of the scope.
class Context
{
public:
    explicit Context(const Ref<FBModel> &model)
        : _context(FBEditingContext::createEditingContextForModel(model))
    {
    }
    ~Context()
    {
        if (_context)
            _context->shutdown();
    }
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    explicit operator bool() const { return bool(_context); }
    FBEditingContext *operator->() const { return _context.get(); }
    FBEditingContext &operator*() const { return *_context; }
    const Ref<FBEditingContext> &ref() const { return _context; }

private:
    Ref<FBEditingContext> _context;
};

// Lets the current run-loop pass end: the delayed performs (the automatic rollback) run.
inline void endOfEvent()
{
    core::RunLoop::currentRunLoop()->runUntil(
        [] { return core::RunLoop::currentRunLoop()->pendingPerformCount() == 0; },
        QDeadlineTimer(30000));
}

inline Ref<FBFetchSpecification> query(const QString &entityName,
                                       const Ref<FBQualifier> &qualifier = {})
{
    return FBFetchSpecification::fetchSpecificationWithEntityNameQualifierSortOrderings(
        entityName, qualifier, {});
}

inline Ref<FBQualifier> equal(const QString &key, const Id &value)
{
    return FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
        key, core::Selector("isEqualTo:"), value);
}

// The single object the query finds; nil unless exactly one.
inline Ref<FBObject> only(FBEditingContext &context, const QString &entityName,
                          const Ref<FBQualifier> &qualifier)
{
    auto found = context.objectsWithFetchSpecification(query(entityName, qualifier));
    return found && found->count() == 1 ? core::cast<FBObject>(found->firstObject()) : nullptr;
}

inline QString text(const Ref<FBObject> &object, const QString &key)
{
    return object ? core::textOf(object->valueForKey(key)) : QStringLiteral("<nil>");
}

// Counts the notifications of a name posted for an object while it lives.
class Posts
{
public:
    Posts(const QString &name, const core::Object *object)
    {
        core::NotificationCenter::defaultCenter()->addObserver(
            this, name, object, [this](const Ref<core::Notification> &) { ++count; });
    }
    ~Posts() { core::NotificationCenter::defaultCenter()->removeObserver(this); }
    Posts(const Posts &) = delete;
    Posts &operator=(const Posts &) = delete;
    int count = 0;
};

// What the error manager shows while it lives.
class Shown
{
public:
    Shown()
    {
        Keelstone::initialize_Keelstone();
        _previous = FBErrorManager::setOutput([this](const QString &t) { texts << t; });
    }
    ~Shown() { FBErrorManager::setOutput(_previous); }
    Shown(const Shown &) = delete;
    Shown &operator=(const Shown &) = delete;
    QStringList texts;

private:
    FBErrorManager::Output _previous;
};

// Each test: the library's tables on the program's database.
class LiveContext : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(livetest::live().created);
        ASSERT_EQ(createTables(library), "");
    }
    Library library{livetest::DatabaseName};
};

} // namespace contexttest
