/*
 * Holds a named operation with some arguments fixed in advance and performs it on an object,
 * discarding the result. Fixed arguments are kept by position, and those given at the call fill
 * the positions left open. The whole can be archived with a coder and read back.
 */
#include "FBAction.h"

#include "FixedArgumentCall_p.h"

#include <persistence/model/FBEntity.h>
#include <persistence/model/ModelCoding_p.h>

#include <platform/core/Array.h>
#include <platform/core/Class.h>
#include <platform/core/Dictionary.h>
#include <platform/core/Number.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBAction, core::Object, "FBAction")
{
}

FBAction::FBAction() : _argumentDic(core::make<core::MutableDictionary>()) {}

// Setting nil does not fix a nil argument: it reopens the position for an argument given at the
// call.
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

void FBAction::performActionOnObject(const core::Id &object, const core::Ref<core::Array> &arguments) const
{
    (void)detail::performWithFixedArguments(object, _selector, *_argumentDic, arguments, true,
                                            QStringLiteral("Action %1").arg(_name));
}

void FBAction::encodeWithCoder(core::Coder &coder) const
{
    // initWithCoder reads these four values in the same order, so a change here needs the same
    // change there.
    coder.encodeString(_name);
    coder.encodeString(_selector);
    coder.encodeObject(core::Id(_entity));
    coder.encodeObject(_argumentDic);
}

void FBAction::initWithCoder(core::Coder &coder)
{
    _name = coder.decodeString();
    _selector = coder.decodeString();
    _entity = detail::decodeBackReference<FBEntity>(coder);
    auto arguments = coder.decodeObjectOfClass<core::Dictionary>();
    // A mutable copy is taken, or an empty dictionary if none was stored, so that the setter has
    // something to write to.
    _argumentDic = arguments ? core::cast<core::MutableDictionary>(arguments->mutableCopy())
                             : core::make<core::MutableDictionary>();
    // Lookups use number keys, so an entry under any other key could not be reached by position.
    for (const auto &e : *_argumentDic)
        if (!core::cast<core::Number>(e.key))
            detail::raiseDamagedModel(QStringLiteral("an argument position is no number"));
}

} // namespace keelstone
