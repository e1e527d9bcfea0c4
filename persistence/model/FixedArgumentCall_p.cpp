/*
 * Calls an operation named by model data on an object, and reads or writes the fields that
 * describe such a call. The fixed arguments live in a dictionary keyed by position number; the
 * call merges them with the caller's arguments, and decoding refuses keys that are no numbers,
 * since the merge looks positions up as numbers. Encoding and decoding have to keep the same field
 * order.
 */
#include "FixedArgumentCall_p.h"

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

namespace keelstone::detail {

namespace {

bool isDatabaseNull(const core::Id &o)
{
    return o && o->isKindOfClass(dbclient::FBNull::staticClass());
}

} // namespace

std::optional<core::Argument> performWithFixedArguments(const core::Id &object,
                                                        const QString &selector,
                                                        const core::Dictionary &fixed,
                                                        const core::Ref<core::Array> &given,
                                                        bool nullAsNil, const QString &owner)
{
    // A nil receiver answers nothing and, unlike an unknown operation, logs nothing.
    if (!object)
        return std::nullopt;
    core::Selector sel(selector);
    // The operation's name comes from the model: it must be one the object registered.
    if (selector.isEmpty() || object->methodSignatureForSelector(sel).isEmpty()) {
        logModelErrorOnce(
            QStringLiteral("%1: %2 has no operation %3").arg(owner, object->className(), selector));
        return std::nullopt;
    }
    qsizetype givenCount = given ? given->count() : 0;
    qsizetype count = fixed.count() + givenCount;
    std::vector<core::Argument> arguments;
    arguments.reserve(size_t(count));
    qsizetype next = 0;
    // With position 1 fixed to X and a, b given, count is 3 and the call gets a, X, b; a position
    // with neither stays nil. Fixed positions have to lie below count to be reached.
    for (qsizetype i = 0; i < count; ++i) {
        core::Id a = fixed.objectForKey(core::Id(core::Number::withInt(int(i))));
        if (!a && next < givenCount)
            a = given->objectAtIndex(next++);
        // Applies to fixed and given arguments alike.
        if (nullAsNil && isDatabaseNull(a))
            a = nullptr;
        arguments.emplace_back(a);
    }
    return object->perform(sel, arguments);
}

void encodeCallFields(core::Coder &coder, const QString &name, const QString &selector,
                      const FBEntity *entity, const core::Ref<core::MutableDictionary> &arguments)
{
    coder.encodeString(name);
    coder.encodeString(selector);
    coder.encodeObject(core::Id(const_cast<FBEntity *>(entity)));
    coder.encodeObject(arguments);
}

void decodeCallFields(core::Coder &coder, QString &name, QString &selector, FBEntity *&entity,
                      core::Ref<core::MutableDictionary> &arguments)
{
    name = coder.decodeString();
    selector = coder.decodeString();
    entity = decodeBackReference<FBEntity>(coder);
    // The copy lets the caller change the arguments without touching the decoded dictionary; nil
    // becomes an empty one, so the loop below has something to walk.
    auto decoded = coder.decodeObjectOfClass<core::Dictionary>();
    arguments = decoded ? core::cast<core::MutableDictionary>(decoded->mutableCopy())
                        : core::make<core::MutableDictionary>();
    for (const auto &e : *arguments)
        if (!core::cast<core::Number>(e.key))
            raiseDamagedModel(QStringLiteral("an argument position is no number"));
}

} // namespace keelstone::detail
