#include "OperatorManager.h"

#include <algorithm>
#include <vector>

namespace tessaline {

namespace {

const std::vector<core::Ref<Operator>> &operators()
{
    // The last column is the sign's form in a formula's LaTeX, where the sign is not LaTeX
    // of its own: pdflatex takes neither U+00D7 nor U+22C5 in mathematics mode. A command
    // ends in a blank, so that a letter after it stays apart.
    static const std::vector<core::Ref<Operator>> table = [] {
        auto entry = [](const QString &screen, const char *mathml, OPARITY arity,
                        const QString &latex = QString()) {
            return core::make<Operator>(screen, QString::fromLatin1(mathml), arity, latex);
        };
        return std::vector<core::Ref<Operator>>{
            entry(QString(), "times", OPNARY),
            entry(QStringLiteral("-"), "minus", OPUNARY),
            entry(QStringLiteral("-"), "minus", OPBINARY),
            entry(QStringLiteral("+"), "plus", OPNARY),
            entry(QStringLiteral("="), "eq", OPNARY),
            entry(QStringLiteral("<"), "lt", OPNARY),
            entry(QStringLiteral(">"), "gt", OPNARY),
            entry(QString(QChar(0x00D7)), "vectorproduct", OPBINARY, QStringLiteral("\\times ")),
            entry(QString(QChar(0x22C5)), "scalarproduct", OPBINARY, QStringLiteral("\\cdot ")),
        };
    }();
    return table;
}

// The index of the first entry whose field equals the text and whose arity is at least
// the given one; NotFound when none.
template <class Field> int32_t firstIndex(Field field, const QString &text, OPARITY arity)
{
    // Compared here, character by character: layout asks for the operator of every sign.
    auto same = [&](const QString &entry) {
        return entry.size() == text.size() && std::equal(entry.begin(), entry.end(), text.begin());
    };
    const auto &table = operators();
    for (size_t i = 0; i < table.size(); ++i)
        if (same((*table[i].*field)()) && table[i]->arity() >= arity)
            return int32_t(i);
    return OperatorManager::NotFound;
}

} // namespace

int32_t OperatorManager::operatorIdForScreenMinArity(const QString &screen, OPARITY arity)
{
    return firstIndex(&Operator::screen, screen, arity);
}

int32_t OperatorManager::operatorIdForScreen(const QString &screen)
{
    return operatorIdForScreenMinArity(screen, OPUNARY);
}

core::Ref<Operator> OperatorManager::operatorForMathMLMinArity(const QString &mathml, OPARITY arity)
{
    return operatorForOperatorId(firstIndex(&Operator::mathml, mathml, arity));
}

core::Ref<Operator> OperatorManager::operatorForOperatorId(int32_t operatorId)
{
    const auto &table = operators();
    if (operatorId < 0 || size_t(operatorId) >= table.size())
        return {};
    return table[size_t(operatorId)];
}

} // namespace tessaline
