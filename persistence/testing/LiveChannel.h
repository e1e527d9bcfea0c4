/*
 * Opens channels on the test program's database and turns statements and server errors into text
 * for assertions. liveChannel passes connectionDictionary to a new channel, while texts and joined
 * flatten generated expressions into SQL strings. RUN_ALL executes such strings in order and stops
 * at the first refusal; RUN_AND_COMMIT first requires an answer, then goes through texts and
 * RUN_ALL to the commit. Both macros use ASSERT_TRUE, which returns from the enclosing function,
 * so they belong in functions returning void. They also evaluate their channel and statements
 * arguments more than once, so pass variables rather than calls with effects.
 */
#pragma once

// Channels on the test program's own database (one launcher and server per program).
#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/core/values/String.h>
#include <platform/dbclient/client/FBErrorMetaData.h>
#include <platform/dbclient/testing/LiveDatabase.h>

#include <QStringList>

#include <optional>
#include <vector>

namespace channeltest {

using keelstone::FBDatabaseChannel;

inline core::Ref<core::Dictionary>
connectionDictionary(const QString &user = QStringLiteral("_SYSTEM"),
                     const QString &password = QString())
{
    return core::Dictionary::with(
        {{QStringLiteral("hostName"), core::str("localhost")},
         {QStringLiteral("databaseName"), core::str(livetest::DatabaseName)},
         {QStringLiteral("userName"), core::str(user)},
         {QStringLiteral("password"), core::str(password)}});
}

// A channel on the program's database; nil when it cannot be had.
inline core::Ref<FBDatabaseChannel> liveChannel(const QString &user = QStringLiteral("_SYSTEM"),
                                                const QString &password = QString())
{
    // Without a created database no connection is tried; the caller gets a null Ref and has to
    // test it before use.
    if (!livetest::live().created)
        return {};
    return FBDatabaseChannel::initWithConnectionDictionary(connectionDictionary(user, password));
}

inline std::string errorsOf(const FBDatabaseChannel &channel)
{
    // No error meta data gives an empty string, so the result can be streamed into a failure
    // message in either case.
    return channel.errorMetaData() ? channel.errorMetaData()->allErrorMessages().toStdString()
                                   : std::string();
}

using Statements = std::optional<std::vector<core::Ref<keelstone::FBSQLExpression>>>;

inline QStringList texts(const Statements &statements)
{
    QStringList out;
    // No answer and an empty answer both give an empty list here; only joined tells them apart.
    if (statements)
        for (const auto &e : *statements)
            out << e->statement();
    return out;
}

// The texts of statements, one per line; "<nil>" for no answer.
inline std::string joined(const Statements &statements)
{
    return statements ? texts(statements).join(u'\n').toStdString() : std::string("<nil>");
}

inline std::string joined(const QStringList &texts)
{
    // Same separator as the overload for Statements, so an expected list {"A", "B"} compares equal
    // to two generated statements A and B.
    return texts.join(u'\n').toStdString();
}

} // namespace channeltest

// Runs statement texts on the channel; each must be accepted.
#define RUN_ALL(channel, texts)                                                                    \
    do {                                                                                           \
        for (const QString &text_ : (texts))                                                       \
            ASSERT_TRUE((channel)->executeSQL(text_)) << text_.toStdString() << "\n"               \
                                                      << channeltest::errorsOf(*(channel));        \
    } while (0)

// Runs generated statements, then commits.
#define RUN_AND_COMMIT(channel, statements)                                                        \
    do {                                                                                           \
        ASSERT_TRUE(statements);                                                                   \
        RUN_ALL(channel, channeltest::texts(statements));                                          \
        ASSERT_TRUE((channel)->commit()) << channeltest::errorsOf(*(channel));                     \
    } while (0)
