/*
 * Holds one function's shown name, MathML name and arity, and registers the two names, but not the
 * arity, as runtime methods.
 */
#include "Function.h"

#include <platform/core/runtime/Class.h>

namespace tessaline {

CORE_DEFINE_CLASS(Function, core::Object, "Function")
{
    c.method("screen", &Function::screen);
    c.method("mathml", &Function::mathml);
}

Function::Function(const QString &screen, const QString &mathml, FCARITY arity)
    : _screen(screen), _mathml(mathml), _arity(arity)
{
}

core::Ref<Function> Function::functionWithScreenMathmlArity(const QString &screen,
                                                            const QString &mathml, FCARITY arity)
{
    return core::make<Function>(screen, mathml, arity);
}

QString Function::description() const
{
    // The arity is printed as its number, so a unary entry ends in 0 and a binary one in 1.
    return QStringLiteral("Function \"%1\" %2 %3").arg(_screen, _mathml).arg(int(_arity));
}

} // namespace tessaline
