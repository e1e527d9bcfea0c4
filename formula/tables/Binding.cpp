/*
 * Holds one link between a part class name, a MathML name and a stroke code, and registers its
 * readers by name with the runtime class.
 */
#include "Binding.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Number.h>

namespace tessaline {

CORE_DEFINE_CLASS(Binding, core::Object, "Binding")
{
    c.method("className", &Binding::className);
    c.method("mathml", &Binding::mathml);
    c.method("strokeNumber", &Binding::strokeNumber);
}

Binding::Binding(const QString &className, const QString &mathml, char16_t stroke)
    : _className(className), _mathml(mathml), _stroke(stroke)
{
}

core::Ref<Binding> Binding::bindingWithClassNameMathmlStroke(const QString &className,
                                                             const QString &mathml, char16_t stroke)
{
    return core::make<Binding>(className, mathml, stroke);
}

core::Ref<core::Number> Binding::strokeNumber() const
{
    // The stroke goes in as a plain integer: 0xE001 gives 57345.
    return core::num(int(_stroke));
}

QString Binding::description() const
{
    // The code is printed in upper-case hexadecimal without padding, so 0xE001 shows as U+E001 but
    // 4 as U+4.
    return QStringLiteral("Binding %1 %2 U+%3")
        .arg(_className, _mathml, QString::number(_stroke, 16).toUpper());
}

} // namespace tessaline
