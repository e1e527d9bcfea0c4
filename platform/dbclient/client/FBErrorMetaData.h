#pragma once

#include <platform/dbclient/DBClientExport.h>

#include <platform/core/runtime/Object.h>

#include <QStringList>

namespace dbclient {

// The errors of the last failed call of a connection.
class DBCLIENT_EXPORT FBErrorMetaData final : public core::Object
{
    CORE_OBJECT(FBErrorMetaData)
public:
    FBErrorMetaData() = default;
    explicit FBErrorMetaData(QStringList messages, QString sqlState = {})
        : _messages(std::move(messages)), _sqlState(std::move(sqlState))
    {
    }
    // All messages as one text, one per line.
    [[nodiscard]] QString allErrorMessages() const { return _messages.join(QLatin1Char('\n')); }
    [[nodiscard]] const QStringList &messages() const { return _messages; }
    // The server's five-character SQLSTATE of the refusal (also the last line of the
    // messages); empty when the client refused the call itself.
    [[nodiscard]] const QString &sqlState() const { return _sqlState; }

private:
    QStringList _messages;
    QString _sqlState;
};

} // namespace dbclient
