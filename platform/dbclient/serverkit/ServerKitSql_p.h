#pragma once

// The server kit's SQL files (serverkit/sql), compiled into the library when it is built.
#include <cstddef>

namespace dbclient::detail {

struct SqlResource
{
    const char *name; // the file's name, e.g. "kit-2.sql"
    const char *text;
    std::size_t size;
};

extern const SqlResource serverKitSql[];
extern const std::size_t serverKitSqlCount;

} // namespace dbclient::detail
