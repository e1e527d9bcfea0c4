#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Object.h>

#include <cstdint>

namespace tessaline {

class Operator;

// One occurrence of an operator in a row whose MathML is being written, with the
// operator's index in the operator table, by which carriers are ordered: the lower the
// index, the tighter the operator binds.
class TESSALINE_EXPORT OperatorCarrier : public core::Object
{
    CORE_OBJECT(OperatorCarrier)
public:
    OperatorCarrier() = default;
    OperatorCarrier(core::Ref<Operator> anOperator, int32_t operatorId);
    ~OperatorCarrier() override;

    [[nodiscard]] const core::Ref<Operator> &operator_() const { return _operator; }
    [[nodiscard]] int32_t operatorId() const { return _operatorId; }
    // -1, 0 or 1 as this identifier is lower than, equal to or higher than the other's.
    [[nodiscard]] int compare(const OperatorCarrier &other) const;

private:
    core::Ref<Operator> _operator;
    int32_t _operatorId = 0;
};

} // namespace tessaline
