#pragma once

#include "platform/core/runtime/Exception.h"

namespace core::detail {

// Comparing collections that contain themselves (or each other) would recurse without
// end; such comparisons, and absurdly deep ones, raise instead of exhausting the stack.
// Archives from outside can hold such collections as set members or dictionary keys.
class ComparisonDepth
{
public:
    static constexpr int Max = 2000;
    ComparisonDepth()
    {
        if (++depth() > Max) {
            --depth();
            Exception::raise(InvalidArgumentException,
                             QStringLiteral("collections nested too deeply to compare"));
        }
    }
    ~ComparisonDepth() { --depth(); }
    ComparisonDepth(const ComparisonDepth &) = delete;
    ComparisonDepth &operator=(const ComparisonDepth &) = delete;

private:
    static int &depth()
    {
        static int d = 0;
        return d;
    }
};

} // namespace core::detail
