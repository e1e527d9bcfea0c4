/*
 * Sends a named operation to an object, with arguments fixed in advance merged with those given at
 * the call. setArgumentAtIndex fills a dictionary keyed by position, and performOnObject walks the
 * positions and looks each one up there before taking the next given argument. Archiving carries
 * the same dictionary, so a decoded operation merges its arguments as the encoded one did.
 */
#include "FBEntityOperation.h"

#include <persistence/model/FBEntity.h>
#include <persistence/model/ModelCoding_p.h>
#include <persistence/model/ModelLog_p.h>

#include <platform/dbclient/client/FBNull.h>

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Coding.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>

#include <vector>

namespace keelstone {

CORE_DEFINE_CLASS(FBEntityOperation, core::Object, "FBEntityOperation") {}

namespace {

bool isDatabaseNull(const core::Id &o)
{
    return o && o->isKindOfClass(dbclient::FBNull::staticClass());
}

} // namespace

FBEntityOperation::FBEntityOperation() : _argumentDic(core::make<core::MutableDictionary>()) {}

// Clearing removes the entry instead of storing a nil, because performOnObject uses the number of
// entries to work out how many arguments to send.
void FBEntityOperation::setArgumentAtIndex(const core::Id &argument, int index)
{
    core::Id key = core::Number::withInt(index);
    if (argument)
        _argumentDic->setObjectForKey(argument, key);
    else
        _argumentDic->removeObjectForKey(key);
}

core::Id FBEntityOperation::argumentAtIndex(int index) const
{
    return _argumentDic->objectForKey(core::Id(core::Number::withInt(index)));
}

// A nil object answers nothing and is not logged, unlike an operation name that is empty or not
// registered.
std::optional<core::Argument>
FBEntityOperation::performOnObject(const core::Id &object, const core::Ref<core::Array> &given,
                                   bool nullAsNil, const QString &owner) const
{
    const QString &selector = _selector;
    const core::Dictionary &fixed = *_argumentDic;
    if (!object)
        return std::nullopt;
    core::Selector sel(selector);
    // The operation's name comes from the model: it must be one the object registered.
    if (selector.isEmpty() || object->methodSignatureForSelector(sel).isEmpty()) {
        detail::logModelErrorOnce(
            QStringLiteral("%1: %2 has no operation %3").arg(owner, object->className(), selector));
        return std::nullopt;
    }
    qsizetype givenCount = given ? given->count() : 0;
    qsizetype count = fixed.count() + givenCount;
    std::vector<core::Argument> arguments;
    arguments.reserve(size_t(count));
    qsizetype next = 0;
    // With X fixed at 1 and A, B given, count is 3 and the operation receives A, X, B.
    for (qsizetype i = 0; i < count; ++i) {
        core::Id a = fixed.objectForKey(core::Id(core::Number::withInt(int(i))));
        if (!a && next < givenCount)
            a = given->objectAtIndex(next++);
        // Replaced after the merge, so a fixed FBNull still holds its position and does not use up
        // a given argument.
        if (nullAsNil && isDatabaseNull(a))
            a = nullptr;
        arguments.emplace_back(a);
    }
    return object->perform(sel, arguments);
}

void FBEntityOperation::encodeWithCoder(core::Coder &coder) const
{
    coder.encodeString(_name);
    coder.encodeString(_selector);
    coder.encodeObject(core::Id(_entity));
    coder.encodeObject(_argumentDic);
}

// Reads in the order encodeWithCoder writes.
void FBEntityOperation::initWithCoder(core::Coder &coder)
{
    _name = coder.decodeString();
    _selector = coder.decodeString();
    _entity = detail::decodeBackReference<FBEntity>(coder);
    auto decoded = coder.decodeObjectOfClass<core::Dictionary>();
    _argumentDic = decoded ? core::cast<core::MutableDictionary>(decoded->mutableCopy())
                           : core::make<core::MutableDictionary>();
    // A key of another kind would raise the argument count although no position lookup could find
    // it.
    for (const auto &e : *_argumentDic)
        if (!core::cast<core::Number>(e.key))
            detail::raiseDamagedModel(QStringLiteral("an argument position is no number"));
}

} // namespace keelstone
