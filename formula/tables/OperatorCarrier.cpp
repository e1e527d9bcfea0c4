/*
 * Pairs an operator with its table index and orders such pairs by that index alone.
 */
#include "OperatorCarrier.h"

#include "Operator.h"

#include <platform/core/runtime/Class.h>

namespace tessaline {

CORE_DEFINE_CLASS(OperatorCarrier, core::Object, "OperatorCarrier") {}

OperatorCarrier::OperatorCarrier(core::Ref<Operator> anOperator, int32_t operatorId)
    : _operator(std::move(anOperator)), _operatorId(operatorId)
{
}

OperatorCarrier::~OperatorCarrier() = default;

int OperatorCarrier::compare(const OperatorCarrier &other) const
{
    // Two comparisons instead of a subtraction, which could overflow for identifiers far apart.
    return _operatorId < other._operatorId ? -1 : _operatorId > other._operatorId ? 1 : 0;
}

} // namespace tessaline
