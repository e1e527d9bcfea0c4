#pragma once

#include "FBQualifier.h"

#include <vector>

namespace keelstone::detail {

// The members for a new conjunction (Kind = FBAndQualifier) or disjunction (FBOrQualifier):
// nil entries are dropped and members of the same kind contribute their own members, so
// member lists stay flat (one level is enough: stored lists are flat already).
template <class Kind>
std::vector<core::Ref<FBQualifier>>
flattenedMembers(const std::vector<core::Ref<FBQualifier>> &given)
{
    std::vector<core::Ref<FBQualifier>> out;
    for (const core::Ref<FBQualifier> &q : given) {
        if (!q)
            continue;
        if (auto *same = dynamic_cast<const Kind *>(q.get()))
            out.insert(out.end(), same->qualifiers().begin(), same->qualifiers().end());
        else
            out.push_back(q);
    }
    return out;
}

// qualifierWithQualifierArray sent to the class T: nil for no member, the member itself for
// one, otherwise a new T; nil when the new T ends up without members.
template <class T>
core::Ref<FBQualifier> compoundQualifier(const std::vector<core::Ref<FBQualifier>> &given)
{
    std::vector<core::Ref<FBQualifier>> members;
    for (const core::Ref<FBQualifier> &q : given)
        if (q)
            members.push_back(q);
    if (members.empty())
        return {};
    if (members.size() == 1)
        return members.front();
    auto made = core::make<T>(members);
    if (made->qualifiers().empty())
        return {};
    return made;
}

} // namespace keelstone::detail
