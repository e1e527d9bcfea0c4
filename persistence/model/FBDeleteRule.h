#pragma once

#include <cstdint>

namespace keelstone {

// What deleting a source object does to the destinations of a relationship.
enum FBDeleteRule : std::int32_t
{
    FBDeleteRuleNullify = 0,
    FBDeleteRuleCascade = 1,
    FBDeleteRuleDeny = 2,
    FBDeleteRuleNoAction = 3,
};

} // namespace keelstone
