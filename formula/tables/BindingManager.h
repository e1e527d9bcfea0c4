#pragma once

#include <formula/TessalineExport.h>

#include "Binding.h"

#include <platform/core/runtime/Ref.h>

#include <QString>

namespace tessaline {

// The binding table, built at first use and never changed:
//   "PowerPart"    power   superscriptStroke U+E001
//   "FractionPart" divide  fractionStroke    U+E003
//   "IntegralPart" int     integralStroke    U+E004
//   "RootPart"     root    rootStroke        U+E010
// It only names the classes; the scheme parts register them with the class registry.
// Each look-up answers the last matching entry, nil when none.
class TESSALINE_EXPORT BindingManager
{
public:
    BindingManager() = delete;

    [[nodiscard]] static core::Ref<Binding> bindingForMathML(const QString &mathml);
    [[nodiscard]] static core::Ref<Binding> bindingForClassName(const QString &className);
    [[nodiscard]] static core::Ref<Binding> bindingForStroke(char16_t stroke);
};

} // namespace tessaline
