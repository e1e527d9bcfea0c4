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
// product, which is shown by juxtaposition), its MathML element name, its arity, and its
// form in a formula's LaTeX (mathematics mode: "\times " for the vector product; the sign
// itself where that is LaTeX already). Entries never change once made.
class TESSALINE_EXPORT Operator : public core::Object
{
    CORE_OBJECT(Operator)
public:
    Operator() = default;
    // Without a LaTeX form, the sign stands for itself.
    Operator(const QString &screen, const QString &mathml, OPARITY arity,
             const QString &latex = QString());
    static core::Ref<Operator> operatorWithScreenMathmlArity(const QString &screen,
                                                             const QString &mathml, OPARITY arity);

    [[nodiscard]] const QString &screen() const { return _screen; }
    [[nodiscard]] const QString &mathml() const { return _mathml; }
    [[nodiscard]] OPARITY arity() const { return _arity; }
    [[nodiscard]] const QString &latex() const { return _latex; }
    // The relations: "<", "=" and ">".
    [[nodiscard]] bool isRelation() const { return _isRelation; }

    QString description() const override;

private:
    QString _screen;
    QString _mathml;
    OPARITY _arity = OPUNARY;
    QString _latex;
    bool _isRelation = false;
};

} // namespace tessaline
