// The row's MathML: the flat list of children becomes one expression tree by operator
// precedence.
#include "ExpressionPart.h"

#include "TextPart.h"

#include <formula/mathml/ApplyCarrier.h>
#include <formula/tables/FunctionCarrier.h>
#include <formula/tables/FunctionManager.h>
#include <formula/tables/Operator.h>
#include <formula/tables/OperatorCarrier.h>
#include <formula/tables/OperatorManager.h>

#include <platform/core/values/Array.h>

#include <algorithm>
#include <vector>

namespace tessaline {

namespace {

using Items = std::vector<core::Id>;

const TextPart *textOfKind(const core::Id &item, PARTKIND kind)
{
    const auto *text = dynamic_cast<const TextPart *>(item.get());
    return text && text->kind() == kind ? text : nullptr;
}

OperatorCarrier *carrierOf(const core::Id &item)
{
    return dynamic_cast<OperatorCarrier *>(item.get());
}

// A function name with no argument of its own: written as an identifier ("<ci>sin</ci>"),
// so that a name raised to a power (sin²x) or standing last keeps its place in the stored
// formula and reads back as the name.
class NameCarrier : public core::Object, public MathMLWriting
{
public:
    explicit NameCarrier(QString name) : _name(std::move(name)) {}
    QString mathml() override { return QStringLiteral("<ci>") + _name + QStringLiteral("</ci>"); }

private:
    QString _name;
};

// Step 1: a function name takes the items up to the next function name or operator sign as
// its arguments; without any it stands as an operand of its own.
void applyFunctions(Items &items)
{
    for (size_t i = 0; i < items.size(); ++i) {
        const TextPart *name = textOfKind(items[i], PKFUNCTION);
        if (!name)
            continue;
        size_t end = i + 1;
        while (end < items.size() && !textOfKind(items[end], PKFUNCTION) &&
               !textOfKind(items[end], PKOPERATOR))
            ++end;
        if (end == i + 1) {
            items[i] = core::make<NameCarrier>(name->contents());
            continue;
        }
        auto arguments = core::Array::with(
            Items(items.begin() + qsizetype(i) + 1, items.begin() + qsizetype(end)));
        const auto carrier = core::make<FunctionCarrier>(
            FunctionManager::functionForScreen(name->contents()), arguments);
        items.erase(items.begin() + qsizetype(i) + 1, items.begin() + qsizetype(end));
        items[i] = carrier;
    }
}

core::Ref<OperatorCarrier> carrierForId(int32_t operatorId)
{
    core::Ref<Operator> op = OperatorManager::operatorForOperatorId(operatorId);
    return op ? core::make<OperatorCarrier>(std::move(op), operatorId) : nullptr;
}

// Step 2: signs become operator carriers (unary where no operand stands before them), and
// two operands side by side get the implicit product between them.
std::vector<core::Ref<OperatorCarrier>> makeCarriers(Items &items)
{
    std::vector<core::Ref<OperatorCarrier>> carriers;
    int operands = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (const TextPart *sign = textOfKind(items[i], PKOPERATOR)) {
            const bool unary = i == 0 || carrierOf(items[i - 1]);
            const core::Ref<OperatorCarrier> carrier =
                carrierForId(OperatorManager::operatorIdForScreenMinArity(
                    sign->contents(), unary ? OPUNARY : OPBINARY));
            operands = 0;
            if (!carrier) { // a sign no entry shows writes nothing
                items.erase(items.begin() + qsizetype(i));
                --i;
                continue;
            }
            items[i] = carrier;
            carriers.push_back(carrier);
            continue;
        }
        if (++operands < 2)
            continue;
        const core::Ref<OperatorCarrier> product =
            carrierForId(OperatorManager::operatorIdForScreen(QString()));
        items.insert(items.begin() + qsizetype(i), product);
        carriers.push_back(product);
        ++i;
        operands = 1;
    }
    return carriers;
}

qsizetype indexOf(const Items &items, const OperatorCarrier *carrier)
{
    const auto at = std::find_if(items.begin(), items.end(),
                                 [&](const core::Id &item) { return item.get() == carrier; });
    return at == items.end() ? -1 : qsizetype(at - items.begin());
}

bool isUnaryCarrier(const core::Id &item)
{
    const OperatorCarrier *carrier = carrierOf(item);
    return carrier && carrier->operator_()->arity() == OPUNARY;
}

// The carrier at the index and the item after it become one application; a carrier with
// nothing after it is removed.
void applyUnary(Items &items, qsizetype at)
{
    auto *carrier = carrierOf(items[size_t(at)]);
    if (at + 1 >= qsizetype(items.size())) {
        items.erase(items.begin() + at);
        return;
    }
    items[size_t(at)] =
        core::make<ApplyCarrier>(carrier->operator_(), core::Array::with({items[size_t(at) + 1]}));
    items.erase(items.begin() + at + 1);
}

// Removes the carrier at the index with the one neighbour it has, if any.
void removeWithNeighbour(Items &items, qsizetype at)
{
    const bool hasLeft = at > 0;
    const bool hasRight = at + 1 < qsizetype(items.size());
    if (hasRight)
        items.erase(items.begin() + at + 1);
    items.erase(items.begin() + at);
    if (hasLeft && !hasRight)
        items.erase(items.begin() + at - 1);
}

void applyCarrier(Items &items, qsizetype at)
{
    auto *carrier = carrierOf(items[size_t(at)]);
    const core::Ref<Operator> &op = carrier->operator_();
    if (op->arity() == OPUNARY) {
        // A run of neighbouring unary signs is applied from right to left, so that each
        // takes the item after it once that item is whole.
        qsizetype last = at;
        while (last + 1 < qsizetype(items.size()) && isUnaryCarrier(items[size_t(last) + 1]))
            ++last;
        for (qsizetype i = last; i >= at; --i)
            applyUnary(items, i);
        return;
    }
    const qsizetype size = qsizetype(items.size());
    if (at == 0 || at + 1 >= size) {
        removeWithNeighbour(items, at);
        return;
    }
    qsizetype first = at;
    qsizetype last = at;
    if (op->arity() == OPNARY) {
        const auto sameOperator = [&](qsizetype i) {
            const OperatorCarrier *other = carrierOf(items[size_t(i)]);
            return other && other->operator_().get() == op.get();
        };
        while (first - 2 >= 1 && sameOperator(first - 2))
            first -= 2;
        while (last + 2 < size - 1 && sameOperator(last + 2))
            last += 2;
    }
    Items operands;
    for (qsizetype i = first - 1; i <= last + 1; i += 2)
        operands.push_back(items[size_t(i)]);
    items[size_t(first) - 1] = core::make<ApplyCarrier>(op, core::Array::with(std::move(operands)));
    items.erase(items.begin() + first, items.begin() + last + 2);
}

} // namespace

QString ExpressionPart::mathml()
{
    Items items(_parts->begin(), _parts->end());
    applyFunctions(items);
    std::vector<core::Ref<OperatorCarrier>> carriers = makeCarriers(items);
    std::stable_sort(carriers.begin(), carriers.end(),
                     [](const core::Ref<OperatorCarrier> &a, const core::Ref<OperatorCarrier> &b) {
                         return a->compare(*b) < 0;
                     });
    // A carrier that has become an operand, or was removed, is no longer an item.
    for (const core::Ref<OperatorCarrier> &carrier : carriers)
        if (const qsizetype at = indexOf(items, carrier.get()); at >= 0)
            applyCarrier(items, at);
    if (items.empty())
        return {};
    auto *writer = dynamic_cast<MathMLWriting *>(items.back().get());
    return writer ? writer->mathml() : QString();
}

} // namespace tessaline
