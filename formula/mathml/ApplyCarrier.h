#pragma once

#include <formula/TessalineExport.h>

#include <formula/tables/MathMLWriting.h>

#include <platform/core/runtime/Object.h>

namespace core {
class Array;
}

namespace tessaline {

class Operator;

// An operator applied to its operands, made while a row writes its MathML. An operand is a
// part, a function carrier, another apply carrier or an operator carrier (which writes
// nothing).
class TESSALINE_EXPORT ApplyCarrier : public core::Object, public MathMLWriting
{
    CORE_OBJECT(ApplyCarrier)
public:
    ApplyCarrier() = default;
    ApplyCarrier(core::Ref<Operator> anOperator, core::Ref<core::Array> parameters);
    ~ApplyCarrier() override;

    [[nodiscard]] const core::Ref<Operator> &operator_() const { return _operator; }
    [[nodiscard]] const core::Ref<core::Array> &parameters() const { return _parameters; }

    // "<apply><name/>operands</apply>". Nested applications are written from a list of
    // their own, not by recursion: a long chain of signs nests one level per sign.
    QString mathml() override;

private:
    core::Ref<Operator> _operator;
    core::Ref<core::Array> _parameters;
};

} // namespace tessaline
