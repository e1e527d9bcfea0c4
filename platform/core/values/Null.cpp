/*
 * Gives out one shared Null object and recognises the marker by pointer identity, so decoding
 * answers with that shared object instead of the one just read.
 */
#include "Null.h"

#include "platform/core/runtime/Class.h"

namespace core {

CORE_DEFINE_CLASS(Null, Object, "Null")
{
    c.alias(QStringLiteral("NSNull"));
    c.classMethod("null", [] { return Null::null(); });
}

Ref<Null> Null::null()
{
    static Ref<Null> instance(new Null());
    return instance;
}

bool Null::isNull(const Object *o)
{
    return o && o == null().get();
}

void Null::encodeWithCoder(Coder &) const {}

void Null::initWithCoder(Coder &) {}

Id Null::awakeAfterUsingCoder(Coder &)
{
    return null();
}

} // namespace core
