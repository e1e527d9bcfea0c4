#pragma once

#include <cstdint>

namespace keelstone {

// How the rows of a relationship's two entities are joined.
enum FBJoinSemantic : std::int32_t
{
    FBInnerJoin = 0,
    FBFullOuterJoin = 1,
    FBLeftOuterJoin = 2,
    FBRightOuterJoin = 3,
};

} // namespace keelstone
