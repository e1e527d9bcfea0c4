#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Object.h>

namespace core {
class Protocol;
}

namespace keelstone {

class FBConnection;

// Stands for an object on the other side of a messaging connection (a remote proxy,
// client side) or for an object that the serving side handed out by handle (a local
// proxy). Every call by name to a remote proxy becomes an invocation request; its
// signature comes from the protocol set with setProtocolForProxy, so a selector the
// protocol does not declare fails here as unrecognised and nothing is sent. A remote
// exception is raised again in the caller; a call whose connection is gone raises
// FBGeneralException. A remote proxy that is freed while its connection lives sends a
// release of its handle. A local proxy passes calls on to its object.
//
// The connection keeps a table of its proxies without owning them; a proxy takes itself
// out when freed. Tear-down of a connection cuts its proxies off (connectionForProxy
// becomes nil).
class KEELSTONE_EXPORT FBProxy final : public core::Object
{
    CORE_OBJECT(FBProxy)
public:
    // A remote proxy of a handle.
    FBProxy(quint32 handle, FBConnection *connection);
    // A local proxy of an object, under the handle that the connection assigned.
    FBProxy(core::Id object, quint32 handle, FBConnection *connection);
    ~FBProxy() override;

    // The local object; nil in a remote proxy.
    [[nodiscard]] const core::Id &realObject() const { return _localObject; }
    [[nodiscard]] quint32 identifier() const { return _handle; }
    [[nodiscard]] bool isRemoteProxy() const { return !_localObject; }

    void setProtocolForProxy(const core::Protocol *protocol) { _protocol = protocol; }
    [[nodiscard]] const core::Protocol *protocolForProxy() const { return _protocol; }
    [[nodiscard]] FBConnection *connectionForProxy() const { return _connection; }
    // Cuts the proxy off: it sends nothing any more.
    void invalidateConnection() { _connection = nullptr; }

    bool respondsToSelector(core::Selector sel) const override;
    QByteArray methodSignatureForSelector(core::Selector sel) const override;
    // Every call goes to forwardInvocation: the proxy answers nothing itself by name.
    core::Argument perform(core::Selector sel, std::span<const core::Argument> args = {}) override;
    using Object::perform;
    void forwardInvocation(core::Invocation &invocation) override;
    // The description of the object the proxy stands for (across the connection when its
    // protocol declares "description").
    QString description() const override;

private:
    FBConnection *_connection =
        nullptr; // not owned: the connection cuts its proxies off when it goes
    quint32 _handle = 0;
    core::Id _localObject;
    const core::Protocol *_protocol = nullptr; // not owned: protocols live for the process
};

} // namespace keelstone
