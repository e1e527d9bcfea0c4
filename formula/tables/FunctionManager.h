#pragma once

#include <formula/TessalineExport.h>

#include "Function.h"

#include <platform/core/runtime/Ref.h>

#include <QString>

namespace core {
class Array;
}

namespace tessaline {

// The function table, built at first use and never changed: 28 one-argument functions,
// sin sinh arcsin arcsinh, cos ..., tan ..., cot ..., sec ..., csc ... (each in that
// pattern), ln, log, and "det" (MathML "determinant") and "trans" ("transpose"); every
// other entry shows its MathML name.
class TESSALINE_EXPORT FunctionManager
{
public:
    FunctionManager() = delete;

    // The names (String) of the entries that the text ends with, in table order; empty when
    // none. "arcsinh" gives "sinh", "arcsinh".
    [[nodiscard]] static core::Ref<core::Array> functionsForString(const QString &string);
    // The last entry showing the text; nil when none.
    [[nodiscard]] static core::Ref<Function> functionForScreen(const QString &screen);
    // The last entry with the MathML name; nil when none.
    [[nodiscard]] static core::Ref<Function> functionForMathML(const QString &mathml);
};

} // namespace tessaline
