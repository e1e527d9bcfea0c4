#pragma once

#include <formula/TessalineExport.h>

#include "MathMLWriting.h"

#include <platform/core/runtime/Object.h>

namespace core {
class Array;
}

namespace tessaline {

class Function;

// A function applied to its arguments, made while a row writes its MathML. Each argument
// writes its own MathML (MathMLWriting: a part or another carrier).
class TESSALINE_EXPORT FunctionCarrier : public core::Object, public MathMLWriting
{
    CORE_OBJECT(FunctionCarrier)
public:
    FunctionCarrier() = default;
    FunctionCarrier(core::Ref<Function> function, core::Ref<core::Array> arguments);
    ~FunctionCarrier() override;

    [[nodiscard]] const core::Ref<Function> &function() const { return _function; }
    [[nodiscard]] const core::Ref<core::Array> &arguments() const { return _arguments; }

    // "<apply><name/>argument</apply>": the one argument's MathML, or the product of all
    // of them ("<apply><times/>...</apply>", empty without arguments). Raises
    // NSInvalidArgumentException for an argument that writes no MathML.
    QString mathml() override;

private:
    core::Ref<Function> _function;
    core::Ref<core::Array> _arguments;
};

} // namespace tessaline
