#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Object.h>

#include <QString>

#include <cstdint>

namespace tessaline {

// How many operands an operator takes. The values are ordered: a look-up with a minimum
// arity takes the entries whose arity is at least that value.
enum OPARITY : int32_t
{
    OPUNARY = 0,
    OPBINARY = 1,
    OPNARY = 2
};

// One entry of the operator table: the sign shown in a formula (the empty text for the
// product, which is shown by juxtaposition), its MathML element name and its arity.
// Entries never change once made.
class TESSALINE_EXPORT Operator : public core::Object
{
    CORE_OBJECT(Operator)
public:
    Operator() = default;
    Operator(const QString &screen, const QString &mathml, OPARITY arity);
    static core::Ref<Operator> operatorWithScreenMathmlArity(const QString &screen,
                                                             const QString &mathml, OPARITY arity);

    [[nodiscard]] const QString &screen() const { return _screen; }
    [[nodiscard]] const QString &mathml() const { return _mathml; }
    [[nodiscard]] OPARITY arity() const { return _arity; }
    // The relations: "<", "=" and ">".
    [[nodiscard]] bool isRelation() const;

    QString description() const override;

private:
    QString _screen;
    QString _mathml;
    OPARITY _arity = OPUNARY;
};

} // namespace tessaline
