/*
 * Keeps one shared list of Function entries, built by the first look-up, and answers from it by
 * linear walks. The suffix look-up goes forward and gathers names, so table order shows in its
 * answer. The two exact look-ups share one template, which goes backward and hands out the shared
 * entry itself, not a copy.
 */
#include "FunctionManager.h"

#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <vector>

namespace tessaline {

namespace {

const std::vector<core::Ref<Function>> &functions()
{
    static const std::vector<core::Ref<Function>> table = [] {
        std::vector<core::Ref<Function>> entries;
        auto add = [&](const QString &screen, const QString &mathml) {
            entries.push_back(Function::functionWithScreenMathmlArity(screen, mathml, FCUNARY));
        };
        // sin sinh arcsin arcsinh, cos cosh arccos arccosh, ... csc csch arccsc arccsch
        for (const char *base : {"sin", "cos", "tan", "cot", "sec", "csc"}) {
            const QString name = QLatin1String(base);
            // For "sin" this gives sin, sinh, arcsin, arcsinh in that order; six bases make 24
            // entries, and the four below bring the table to 28.
            for (const QString &screen : {name, name + u'h', QLatin1String("arc") + name,
                                          QLatin1String("arc") + name + u'h'})
                add(screen, screen);
        }
        add(QStringLiteral("ln"), QStringLiteral("ln"));
        add(QStringLiteral("log"), QStringLiteral("log"));
        add(QStringLiteral("det"), QStringLiteral("determinant"));
        add(QStringLiteral("trans"), QStringLiteral("transpose"));
        return entries;
    }();
    return table;
}

template <class Field> core::Ref<Function> lastWith(Field field, const QString &text)
{
    const auto &table = functions();
    // Walking from the back lets the later of two entries with equal text win.
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (((**it).*field)() == text)
            return *it;
    return {};
}

} // namespace

core::Ref<core::Array> FunctionManager::functionsForString(const QString &string)
{
    std::vector<core::Id> names;
    // "xsin" yields "sin" alone, "arcsin" yields "sin" and then "arcsin".
    for (const core::Ref<Function> &function : functions())
        if (string.endsWith(function->screen()))
            names.push_back(core::str(function->screen()));
    return core::Array::with(std::move(names));
}

core::Ref<Function> FunctionManager::functionForScreen(const QString &screen)
{
    return lastWith(&Function::screen, screen);
}

core::Ref<Function> FunctionManager::functionForMathML(const QString &mathml)
{
    return lastWith(&Function::mathml, mathml);
}

} // namespace tessaline
