#pragma once

#include <platform/dbclient/DBClientExport.h>

#include <platform/core/runtime/Object.h>

namespace dbclient {

// The answer of a session, statement, commit, rollback or stop: whether it failed, the
// handle of the rows it left for fetching (0 when none) and the text answer of an
// EXTRACT statement.
class DBCLIENT_EXPORT FBMetaData final : public core::Object
{
    CORE_OBJECT(FBMetaData)
public:
    FBMetaData() = default;
    FBMetaData(int errorsFound, int fetchHandle = 0, QString message = {})
        : _errorsFound(errorsFound), _fetchHandle(fetchHandle), _message(std::move(message))
    {
    }
    [[nodiscard]] int errorsFound() const { return _errorsFound; }
    [[nodiscard]] int fetchHandle() const { return _fetchHandle; }
    [[nodiscard]] QString message() const { return _message; }

private:
    int _errorsFound = 0;
    int _fetchHandle = 0;
    QString _message;
};

} // namespace dbclient
