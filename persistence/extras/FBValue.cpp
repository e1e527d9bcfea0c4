/*
 * Computes a value by sending a named operation to an object, with fixed arguments by position and
 * the call's own arguments in the gaps.
 */
#include "FBValue.h"

#include "FixedArgumentCall_p.h"

#include <platform/core/Array.h>
#include <platform/core/Class.h>
#include <platform/core/Dictionary.h>
#include <platform/core/Number.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBValue, core::Object, "FBValue")
{
    c.method("name", &FBValue::name);
}

FBValue::FBValue() : _argumentDic(core::make<core::MutableDictionary>()) {}

// A nil argument frees the position again for one given at the call.
void FBValue::setArgumentAtIndex(const core::Id &argument, int index)
{
    core::Id key = core::Number::withInt(index);
    if (argument)
        _argumentDic->setObjectForKey(argument, key);
    else
        _argumentDic->removeObjectForKey(key);
}

core::Id FBValue::argumentAtIndex(int index) const
{
    return _argumentDic->objectForKey(core::Id(core::Number::withInt(index)));
}

core::Id FBValue::determineValueOnObject(const core::Id &object, const core::Ref<core::Array> &arguments) const
{
    // The false leaves an FBNull argument as it is, where FBAction has it passed as nil.
    auto result = detail::performWithFixedArguments(object, _selector, *_argumentDic, arguments, false,
                                                    QStringLiteral("Value %1").arg(_name));
    // A missing operation and one without a result both give nil, so callers cannot tell them
    // apart.
    if (!result || result->isVoid())
        return {};
    // A scalar result is boxed in a number that keeps the result's type code.
    return result->object();
}

} // namespace keelstone
