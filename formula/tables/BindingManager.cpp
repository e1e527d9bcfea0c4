/*
 * Answers look-ups in one fixed table of bindings by MathML name, class name or stroke code. The
 * three public methods differ only in the test they hand to the shared search, which runs over a
 * table built on the first call.
 */
#include "BindingManager.h"

#include <formula/strokes/QYStroke.h>

#include <vector>

namespace tessaline {

namespace {

const std::vector<core::Ref<Binding>> &bindings()
{
    static const std::vector<core::Ref<Binding>> table = [] {
        auto entry = &Binding::bindingWithClassNameMathmlStroke;
        return std::vector<core::Ref<Binding>>{
            entry(QStringLiteral("PowerPart"), QStringLiteral("power"), superscriptStroke),
            entry(QStringLiteral("FractionPart"), QStringLiteral("divide"), fractionStroke),
            entry(QStringLiteral("IntegralPart"), QStringLiteral("int"), integralStroke),
            entry(QStringLiteral("RootPart"), QStringLiteral("root"), rootStroke),
        };
    }();
    return table;
}

// Searches from the end, so a later entry would win over an earlier one with the same key. The
// scan is linear, which suits a table of four entries.
template <class Matches> core::Ref<Binding> lastWhere(Matches matches)
{
    const auto &table = bindings();
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (matches(**it))
            return *it;
    return {};
}

} // namespace

core::Ref<Binding> BindingManager::bindingForMathML(const QString &mathml)
{
    // The comparison is exact and case-sensitive: "power" finds PowerPart, "Power" finds nothing.
    return lastWhere([&](const Binding &b) { return b.mathml() == mathml; });
}

core::Ref<Binding> BindingManager::bindingForClassName(const QString &className)
{
    return lastWhere([&](const Binding &b) { return b.className() == className; });
}

core::Ref<Binding> BindingManager::bindingForStroke(char16_t stroke)
{
    return lastWhere([&](const Binding &b) { return b.stroke() == stroke; });
}

} // namespace tessaline
