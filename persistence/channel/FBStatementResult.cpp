/*
 * Carries a statement's outcome back from its connection. A cursor owns an open fetch: it hands
 * out the batch that came with the statement, then fetches by handle, and cancels the fetch when
 * it closes. A null connection together with handle 0 marks a cursor that owns nothing.
 */
#include "FBStatementResult.h"

#include <platform/dbclient/client/FBDatabaseConnection.h>
#include <platform/dbclient/client/FBMetaData.h>

#include <utility>

namespace keelstone {

FBRowCursor::FBRowCursor(core::Ref<dbclient::FBDatabaseConnection> connection, int handle,
                         core::Id firstBatch)
    : _connection(std::move(connection)), _handle(handle), _firstBatch(std::move(firstBatch))
{
}

FBRowCursor::~FBRowCursor()
{
    close();
}

// The source is left without connection or handle, so its destructor cancels nothing and the fetch
// has one owner.
FBRowCursor::FBRowCursor(FBRowCursor &&other) noexcept
    : _connection(std::exchange(other._connection, nullptr)),
      _handle(std::exchange(other._handle, 0)), _firstBatch(std::exchange(other._firstBatch, {}))
{
}

FBRowCursor &FBRowCursor::operator=(FBRowCursor &&other) noexcept
{
    if (this != &other) {
        // Ends the fetch held so far; its handle is overwritten below and could not be cancelled
        // afterwards.
        close();
        _connection = std::exchange(other._connection, nullptr);
        _handle = std::exchange(other._handle, 0);
        _firstBatch = std::exchange(other._firstBatch, {});
    }
    return *this;
}

core::Ref<core::Array> FBRowCursor::nextBatch(int rowCount)
{
    if (!_connection)
        return {};
    // The batch already at hand goes out first, and rowCount applies to the later fetches only.
    core::Id batch = takeFirstBatch();
    if (!batch && _handle != 0)
        batch = _connection->fetchHandle(rowCount, _handle);
    return batch ? _connection->buildRowsFrom(batch) : core::Ref<core::Array>();
}

core::Id FBRowCursor::takeFirstBatch()
{
    return std::exchange(_firstBatch, {});
}

void FBRowCursor::close()
{
    if (_connection && _handle != 0)
        _connection->cancelFetch(_handle);
    // Forgetting the handle makes a second close(), or the destructor after it, do nothing.
    release();
}

void FBRowCursor::release()
{
    _connection = nullptr;
    _handle = 0;
    _firstBatch = nullptr;
}

FBStatementResult FBStatementResult::accepted(core::Ref<dbclient::FBMetaData> meta,
                                              FBRowCursor rows)
{
    // With _refusal left unset, isAccepted() answers true.
    FBStatementResult result;
    result._meta = std::move(meta);
    result._rows = std::move(rows);
    return result;
}

FBStatementResult FBStatementResult::refused(core::Ref<dbclient::FBMetaData> meta,
                                             FBRefusal refusal)
{
    FBStatementResult result;
    result._meta = std::move(meta);
    result._refusal = std::move(refusal);
    return result;
}

} // namespace keelstone
