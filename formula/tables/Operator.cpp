/*
 * Builds the immutable operator entries, settling the LaTeX form and the relation flag at
 * construction, and registers two of the getters by name with the runtime class.
 */
#include "Operator.h"

#include <platform/core/runtime/Class.h>

namespace tessaline {

CORE_DEFINE_CLASS(Operator, core::Object, "Operator")
{
    c.method("screen", &Operator::screen);
    c.method("mathml", &Operator::mathml);
}

// A null latex means that none was given, so the sign is used; an empty but non-null text is kept
// as it is.
Operator::Operator(const QString &screen, const QString &mathml, OPARITY arity,
                   const QString &latex)
    : _screen(screen), _mathml(mathml), _arity(arity), _latex(latex.isNull() ? screen : latex),
      _isRelation(screen == u"<" || screen == u"=" || screen == u">")
{
}

core::Ref<Operator> Operator::operatorWithScreenMathmlArity(const QString &screen,
                                                            const QString &mathml, OPARITY arity)
{
    return core::make<Operator>(screen, mathml, arity);
}

QString Operator::description() const
{
    return QStringLiteral("Operator \"%1\" %2 %3").arg(_screen, _mathml).arg(int(_arity));
}

} // namespace tessaline
