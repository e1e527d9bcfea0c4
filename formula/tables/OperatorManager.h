#pragma once

#include <formula/TessalineExport.h>

#include "Operator.h"

#include <platform/core/runtime/Ref.h>

#include <QString>

#include <cstdint>
#include <limits>

namespace tessaline {

// The operator table, built at first use and never changed. An operator's identifier is
// its index in the table, and the table's order is the binding order, tightest first:
//   0 ""  times  n-ary (the product: juxtaposition)   5 "<"    lt             n-ary
//   1 "-" minus  unary                                6 ">"    gt             n-ary
//   2 "-" minus  binary                               7 U+00D7 vectorproduct  binary
//   3 "+" plus   n-ary                                8 U+22C5 scalarproduct  binary
//   4 "=" eq     n-ary
class TESSALINE_EXPORT OperatorManager
{
public:
    OperatorManager() = delete;

    // What the identifier look-ups answer when nothing matches.
    static constexpr int32_t NotFound = std::numeric_limits<int32_t>::max();

    // Of the entries showing the text, in table order, the first whose arity is at least
    // the given one; its identifier, or NotFound.
    [[nodiscard]] static int32_t operatorIdForScreenMinArity(const QString &screen, OPARITY arity);
    // The same with OPUNARY: the first entry showing the text.
    [[nodiscard]] static int32_t operatorIdForScreen(const QString &screen);
    // Of the entries with the MathML name, in table order, the first whose arity is at least
    // the given one; nil when none.
    [[nodiscard]] static core::Ref<Operator> operatorForMathMLMinArity(const QString &mathml,
                                                                       OPARITY arity);
    // The entry of the identifier; nil outside the table (NotFound included).
    [[nodiscard]] static core::Ref<Operator> operatorForOperatorId(int32_t operatorId);
};

} // namespace tessaline
