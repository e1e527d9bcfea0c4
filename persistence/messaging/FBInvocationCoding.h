#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Argument.h>

#include <QByteArray>
#include <QByteArrayView>

#include <span>
#include <vector>

namespace keelstone {

class FBConnection;
class FBPort;

// Arguments and results of remote calls as they cross a connection. Signatures are type
// codes, the return type first. An object goes as the nil marker "<nil>", as a handle text
// (a proxy, or an object that cannot be copied) or as an object copy; a scalar as the
// archive of its value, which carries the type codes "c", "C" and "i" (others arrive as
// zero).
class KEELSTONE_EXPORT FBInvocationCoding
{
public:
    FBInvocationCoding() = delete;

    // The argument list of a call. Raises FBGeneralException ("Non codable local objects
    // as parameters are not supported!") for an object that is neither nil, a proxy nor
    // codable, so that nothing is sent.
    [[nodiscard]] static QByteArray encodedArguments(const QByteArray &types,
                                                     std::span<const core::Argument> arguments);
    // The arguments of a call received on a port. Handle texts must name objects handed out
    // on that port (FBGeneralException otherwise) and stand for their objects.
    [[nodiscard]] static std::vector<core::Argument>
    decodedArguments(const QByteArray &types, QByteArrayView argumentList, FBPort &port);
    // The return entry of a result; an object that cannot be copied is handed out on the
    // port.
    [[nodiscard]] static core::Id
    encodedReturnValueWithPort(char type, const core::Argument &result, FBPort &port);
    // The result that a return entry stands for; a handle text becomes the connection's
    // proxy of it. A missing entry is nil or zero.
    [[nodiscard]] static core::Argument returnValueFromEntry(char type, const core::Id &entry,
                                                             FBConnection &connection);

    // A scalar value of a type code as an archive, and back (zero when it carries none).
    [[nodiscard]] static QByteArray serializedScalar(char type, const core::Argument &value);
    [[nodiscard]] static core::Argument deserializedScalar(char type, QByteArrayView data);
};

} // namespace keelstone
