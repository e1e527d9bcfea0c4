/*
 * Turns the arguments and results of remote calls into archive entries and back. The type string
 * steers both directions: its first character is the return type, the following ones are the
 * arguments. Scalars travel as archived data, objects as the nil marker, a handle text or an
 * archived copy. The calling side pairs encodedArguments with returnValueFromEntry, the serving
 * side decodedArguments with encodedReturnValueWithPort. Handles are resolved through the port
 * when serving and through the connection when calling.
 */
#include "FBInvocationCoding.h"

#include "FBConnection.h"
#include "FBMessage.h"
#include "FBPort.h"
#include "FBProxy.h"

#include <persistence/archive/FBArchiving.h>
#include <persistence/archive/FBDeserializer.h>
#include <persistence/archive/FBSerializer.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/ScalarTypes.h>
#include <platform/core/values/String.h>

namespace keelstone {

using core::Argument;
using core::Id;
using core::Ref;

namespace {

// A scalar as its C type holds it in memory, for the archive readers and writers.
union NativeScalar {
    unsigned char bytes[8];
    // Present for its alignment, so that the bytes can hold an eight-byte integer in place.
    long long alignment;
};

} // namespace

// The archive carries only some scalar types (FBArchiver): for the others the peer reads zero.
QByteArray FBInvocationCoding::serializedScalar(char type, const Argument &value)
{
    const char code[2] = {type, '\0'};
    const core::ScalarType *scalar = core::scalarTypeForCode(type);
    if (!scalar)
        return FBSerializer::serializeValueOfObjCTypeAt(code, nullptr);
    NativeScalar native{};
    core::storeScalarAt(*scalar, value, native.bytes);
    return FBSerializer::serializeValueOfObjCTypeAt(code, native.bytes);
}

Argument FBInvocationCoding::deserializedScalar(char type, QByteArrayView data)
{
    // A selector comes out empty whatever data arrived.
    if (type == ':')
        return Argument(core::Selector());
    const core::ScalarType *scalar = core::scalarTypeForCode(type);
    if (!scalar)
        return Argument::ofType(type, 0LL);
    NativeScalar native{};
    const char code[2] = {type, '\0'};
    // Without data the zeroed bytes stand, giving the type's zero. Both decoding methods rely on
    // this for entries of an unexpected kind.
    if (!data.isEmpty())
        FBDeserializer::deserializeValueOfObjCTypeAtData(code, native.bytes, data);
    return core::scalarAt(*scalar, native.bytes);
}

QByteArray FBInvocationCoding::encodedArguments(const QByteArray &types,
                                                std::span<const Argument> arguments)
{
    auto entries = core::make<core::MutableArray>();
    for (size_t i = 0; i < arguments.size(); ++i) {
        // Position 0 is the return type, so argument i is described at i + 1: in "v@i" argument 1
        // is an 'i'. Arguments past the end of the string are treated as objects.
        const char type = qsizetype(i) + 1 < types.size() ? types.at(qsizetype(i) + 1) : '@';
        if (type != '@') {
            entries->addObject(core::make<core::Data>(serializedScalar(type, arguments[i])));
            continue;
        }
        // The order of the tests matters: a proxy is recognised before isCodable is asked, so it
        // goes out as its handle and not as a copy.
        Id object = arguments[i].object();
        if (!object) {
            entries->addObject(core::str(FBMessagingNilMarker));
        } else if (auto proxy = core::cast<FBProxy>(object)) {
            entries->addObject(core::str(FBMessage::handleText(proxy->identifier())));
        } else if (isCodable(object)) {
            entries->addObject(FBMessage::archiveObject(object));
        } else {
            core::Exception::raise(
                FBGeneralException,
                QStringLiteral("Non codable local objects as parameters are not supported!"));
        }
    }
    return FBSerializer::serializePropertyList(entries);
}

std::vector<Argument> FBInvocationCoding::decodedArguments(const QByteArray &types,
                                                           QByteArrayView argumentList,
                                                           FBPort &port)
{
    Id decoded = FBDeserializer::deserializePropertyListFromData(argumentList);
    auto list = core::cast<core::Array>(decoded);
    if (!list)
        core::Exception::raise(core::InvalidArgumentException,
                               QStringLiteral("An argument list is an array"));
    // The loop indexes types and list together, so the counts must agree: "v@i" takes 2. An empty
    // type string gives -1, which no list matches.
    const qsizetype count = types.size() - 1;
    if (list->count() != count)
        core::Exception::raise(
            core::InvalidArgumentException,
            QStringLiteral("%1 arguments given where %2 are taken").arg(list->count()).arg(count));
    std::vector<Argument> arguments;
    arguments.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const char type = types.at(i + 1);
        const Id &entry = list->objectAtIndex(i);
        if (type != '@') {
            auto data = core::cast<core::Data>(entry);
            // An entry that is not data reads as zero here; it does not raise.
            arguments.push_back(data ? deserializedScalar(type, data->bytes())
                                     : deserializedScalar(type, {}));
            continue;
        }
        if (auto text = core::cast<core::String>(entry)) {
            if (text->string() == FBMessagingNilMarker) {
                arguments.emplace_back(nullptr);
                continue;
            }
            quint32 handle = 0;
            // Text that is no handle and a handle the port does not know both end in the exception
            // below.
            Ref<FBProxy> proxy = FBMessage::handleFromText(text->string(), &handle)
                                     ? port.proxyForHandle(handle)
                                     : nullptr;
            if (!proxy)
                core::Exception::raise(
                    FBGeneralException,
                    QStringLiteral("No object with handle %1 was handed out to this client")
                        .arg(text->string()));
            // The served method gets the object that the handle stands for.
            arguments.emplace_back(proxy->realObject());
        } else if (auto copy = core::cast<core::Data>(entry)) {
            // Passed by value: changes the served method makes to this copy do not reach the
            // caller's object.
            arguments.emplace_back(FBMessage::unarchivedObject(copy->bytes()));
        } else {
            arguments.emplace_back(nullptr);
        }
    }
    return arguments;
}

Id FBInvocationCoding::encodedReturnValueWithPort(char type, const Argument &result, FBPort &port)
{
    if (type == 'v')
        return core::str(FBMessagingNilMarker);
    if (type != '@')
        return core::make<core::Data>(serializedScalar(type, result));
    Id object = result.object();
    if (!object)
        return core::str(FBMessagingNilMarker);
    // A codable result leaves as a copy. Other objects, for which encodedArguments raises, stay
    // here and go out as a handle.
    if (isCodable(object))
        return FBMessage::archiveObject(object);
    return core::str(FBMessage::handleText(port.proxyForLocal(object)->identifier()));
}

Argument FBInvocationCoding::returnValueFromEntry(char type, const Id &entry,
                                                  FBConnection &connection)
{
    if (type == 'v')
        return {};
    if (auto text = core::cast<core::String>(entry)) {
        quint32 handle = 0;
        // The nil marker, malformed text and text for a scalar type fall through to the last
        // return, which gives nil or zero.
        if (type == '@' && text->string() != FBMessagingNilMarker &&
            FBMessage::handleFromText(text->string(), &handle))
            return Argument(Id(connection.proxyForRemote(handle)));
    } else if (auto data = core::cast<core::Data>(entry)) {
        if (type == '@')
            return Argument(FBMessage::unarchivedObject(data->bytes()));
        return deserializedScalar(type, data->bytes());
    }
    return type == '@' ? Argument(nullptr) : deserializedScalar(type, {});
}

} // namespace keelstone
