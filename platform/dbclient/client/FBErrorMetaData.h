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
    explicit FBErrorMetaData(QStringList messages) : _messages(std::move(messages)) {}
    // All messages as one text, one per line.
    [[nodiscard]] QString allErrorMessages() const { return _messages.join(QLatin1Char('\n')); }
    [[nodiscard]] const QStringList &messages() const { return _messages; }

private:
    QStringList _messages;
};

} // namespace dbclient
