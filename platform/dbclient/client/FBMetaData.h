#pragma once

#include <platform/dbclient/DBClientExport.h>

#include <platform/core/runtime/Object.h>

namespace dbclient {

// The answer of a session, statement, commit, rollback or stop: whether it failed, the
// handle of the rows it left for fetching (0 when none), the text answer of an EXTRACT
// statement, and how many rows an INSERT, UPDATE or DELETE touched (-1 for others).
class DBCLIENT_EXPORT FBMetaData final : public core::Object
{
    CORE_OBJECT(FBMetaData)
public:
    FBMetaData() = default;
    FBMetaData(int errorsFound, int fetchHandle = 0, QString message = {}, long long rows = -1)
        : _errorsFound(errorsFound), _fetchHandle(fetchHandle), _message(std::move(message)),
          _rowsAffected(rows)
    {
    }
    [[nodiscard]] int errorsFound() const { return _errorsFound; }
    [[nodiscard]] int fetchHandle() const { return _fetchHandle; }
    [[nodiscard]] QString message() const { return _message; }
    [[nodiscard]] long long rowsAffected() const { return _rowsAffected; }

private:
    int _errorsFound = 0;
    int _fetchHandle = 0;
    QString _message;
    long long _rowsAffected = -1;
};

} // namespace dbclient
