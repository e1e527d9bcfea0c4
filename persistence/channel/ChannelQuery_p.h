#pragma once

#include <platform/core/runtime/Fwd.h>

#include <QString>

namespace keelstone {

class FBDatabaseChannel;

namespace detail {

// The rows of the first batch (1000) of a query run through the channel, the fetch then
// cancelled; nil when the server refused it or the channel has no connection.
core::Ref<core::Array> rowsOfQuery(FBDatabaseChannel &channel, const QString &query);

} // namespace detail
} // namespace keelstone
