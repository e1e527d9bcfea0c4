#include "FBAction.h"

#include "FixedArgumentCall_p.h"

#include <persistence/model/FBEntity.h>

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBAction, core::Object, "FBAction") {}

FBAction::FBAction() : _argumentDic(core::make<core::MutableDictionary>()) {}

void FBAction::setArgumentAtIndex(const core::Id &argument, int index)
{
    core::Id key = core::Number::withInt(index);
    if (argument)
        _argumentDic->setObjectForKey(argument, key);
    else
        _argumentDic->removeObjectForKey(key);
}

core::Id FBAction::argumentAtIndex(int index) const
{
    return _argumentDic->objectForKey(core::Id(core::Number::withInt(index)));
}

void FBAction::performActionOnObject(const core::Id &object,
                                     const core::Ref<core::Array> &arguments) const
{
    (void)detail::performWithFixedArguments(object, _selector, *_argumentDic, arguments, true,
                                            QStringLiteral("Action %1").arg(_name));
}

void FBAction::encodeWithCoder(core::Coder &coder) const
{
    detail::encodeCallFields(coder, _name, _selector, _entity, _argumentDic);
}

void FBAction::initWithCoder(core::Coder &coder)
{
    detail::decodeCallFields(coder, _name, _selector, _entity, _argumentDic);
}

} // namespace keelstone
