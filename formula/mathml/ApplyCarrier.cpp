/*
 * Writes an operator and its operands as a MathML apply element, keeping the nested applications
 * still open on a stack instead of recursing into them.
 */
#include "ApplyCarrier.h"

#include <formula/tables/Operator.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>

#include <vector>

namespace tessaline {

CORE_DEFINE_CLASS(ApplyCarrier, core::Object, "ApplyCarrier")
{
    c.method("mathml", &ApplyCarrier::mathml);
}

ApplyCarrier::ApplyCarrier(core::Ref<Operator> anOperator, core::Ref<core::Array> parameters)
    : _operator(std::move(anOperator)), _parameters(std::move(parameters))
{
}

ApplyCarrier::~ApplyCarrier() = default;

namespace {

QString openingOf(const ApplyCarrier &carrier)
{
    return QStringLiteral("<apply><%1/>").arg(carrier.operator_()->mathml());
}

qsizetype operandCount(const ApplyCarrier &carrier)
{
    return carrier.parameters() ? carrier.parameters()->count() : 0;
}

} // namespace

QString ApplyCarrier::mathml()
{
    struct Level
    {
        ApplyCarrier *carrier;
        qsizetype next;
    };
    std::vector<Level> open{{this, 0}};
    QString text = openingOf(*this);
    while (!open.empty()) {
        // A copy, since the push_back below may move the vector's elements and leave a reference
        // dangling.
        const Level level = open.back();
        if (level.next == operandCount(*level.carrier)) {
            text += QStringLiteral("</apply>");
            open.pop_back();
            continue;
        }
        // Moved on before a nested carrier is pushed, so that its parent resumes at the operand
        // after it.
        ++open.back().next;
        core::Object *operand = level.carrier->parameters()->objectAtIndex(level.next).get();
        // Tested first because an ApplyCarrier is a MathMLWriting too, and the other branch would
        // call its mathml() and recurse. An operand that is neither adds nothing.
        if (auto *nested = dynamic_cast<ApplyCarrier *>(operand)) {
            text += openingOf(*nested);
            open.push_back({nested, 0});
        } else if (auto *writer = dynamic_cast<MathMLWriting *>(operand)) {
            text += writer->mathml();
        }
    }
    return text;
}

} // namespace tessaline
