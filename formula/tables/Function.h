#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Object.h>

#include <QString>

#include <cstdint>

namespace tessaline {

// How many arguments a function takes; ordered like OPARITY.
enum FCARITY : int32_t
{
    FCUNARY = 0,
    FCBINARY = 1,
    FCNARY = 2
};

// One entry of the function table: the name shown in a formula, its MathML element name
// and its arity. Entries never change once made.
class TESSALINE_EXPORT Function : public core::Object
{
    CORE_OBJECT(Function)
public:
    Function() = default;
    Function(const QString &screen, const QString &mathml, FCARITY arity);
    static core::Ref<Function> functionWithScreenMathmlArity(const QString &screen,
                                                             const QString &mathml, FCARITY arity);

    [[nodiscard]] const QString &screen() const { return _screen; }
    [[nodiscard]] const QString &mathml() const { return _mathml; }
    [[nodiscard]] FCARITY arity() const { return _arity; }

    QString description() const override;

private:
    QString _screen;
    QString _mathml;
    FCARITY _arity = FCUNARY;
};

} // namespace tessaline
