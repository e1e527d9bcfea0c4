#pragma once

#include <cstdint>

namespace keelstone {

// How a database channel's transactions lock and what they may change.
enum FBTransactionMode : std::int32_t
{
    FBReadOnlyTransaction = 0,
    FBOptimisticTransaction = 1,
    FBPessimisticTransaction = 2,
};

} // namespace keelstone
