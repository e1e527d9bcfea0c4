/*
 * Turns calls by name into direct calls or into requests over the connection. perform wraps the
 * call in an invocation, and forwardInvocation either runs it on the local object or encodes it,
 * obtains the reply and stores the decoded result. A remote proxy takes its signatures from its
 * protocol, so that must be set before the first call. The connection can cut the proxy off, so
 * _connection is tested before it is used.
 */
#include "FBProxy.h"

#include "FBConnection.h"
#include "FBInvocationCoding.h"
#include "FBMessage.h"

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Data.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/runtime/Protocol.h>
#include <platform/core/values/String.h>

namespace keelstone {

using core::Id;
using core::Ref;

CORE_DEFINE_CLASS(FBProxy, core::Object, "FBProxy") {}

FBProxy::FBProxy(quint32 handle, FBConnection *connection)
    : _connection(connection), _handle(handle)
{
}

FBProxy::FBProxy(Id object, quint32 handle, FBConnection *connection)
    : _connection(connection), _handle(handle), _localObject(std::move(object))
{
}

FBProxy::~FBProxy()
{
    if (!_connection)
        return;
    // The member is cleared first, so the proxy already counts as cut off while the connection
    // removes it.
    FBConnection *connection = _connection;
    _connection = nullptr;
    connection->removeProxy(this);
    // A local proxy owes no release: its handle was assigned on this side.
    if (_localObject)
        return;
    // The serving side may let go of the object now; nobody waits for an answer.
    try {
        // Sending can fail, and an exception that left a destructor would end the process, so it
        // is only logged.
        connection->sendCommand(FBMessage::messageWithCommandParameter(
            FBReleaseCommand, core::Array::with({FBMessage::encodeProxy(_handle)})));
    } catch (const std::exception &e) {
        core::Log::warning(QStringLiteral("The release of a remote object could not be sent: %1")
                               .arg(QString::fromUtf8(e.what())));
    }
}

bool FBProxy::respondsToSelector(core::Selector sel) const
{
    if (_localObject)
        return _localObject->respondsToSelector(sel);
    return !methodSignatureForSelector(sel).isEmpty();
}

QByteArray FBProxy::methodSignatureForSelector(core::Selector sel) const
{
    if (_localObject)
        return _localObject->methodSignatureForSelector(sel);
    // Without a protocol the signature is empty, so a remote proxy responds to no selector.
    if (!_protocol)
        return {};
    const core::MethodDescription *d = _protocol->descriptionFor(sel);
    return d ? d->types : QByteArray();
}

core::Argument FBProxy::perform(core::Selector sel, std::span<const core::Argument> args)
{
    core::Invocation invocation(Id(this), sel, args);
    forwardInvocation(invocation);
    return invocation.returnValue();
}

void FBProxy::forwardInvocation(core::Invocation &invocation)
{
    const core::Selector sel = invocation.selector();
    if (_localObject) {
        invocation.invokeWithTarget(_localObject.get());
        return;
    }
    const QByteArray types = methodSignatureForSelector(sel);
    if (types.isEmpty())
        doesNotRecognizeSelector(sel);
    const auto &arguments = invocation.arguments();
    // The first type code is the result, so the signature "iCc" calls for two arguments. A
    // mismatch is caught before anything is encoded or sent.
    if (qsizetype(arguments.size()) != types.size() - 1)
        core::Exception::raise(core::InvalidArgumentException,
                               QStringLiteral("%1 takes %2 arguments, %3 given")
                                   .arg(sel.string())
                                   .arg(types.size() - 1)
                                   .arg(arguments.size()));
    if (!_connection)
        core::Exception::raise(
            FBGeneralException,
            QStringLiteral("%1 cannot be sent: the connection is gone").arg(sel.string()));

    QByteArray argumentList = FBInvocationCoding::encodedArguments(types, arguments);
    // The order is fixed by FBPort::invocationReply, which reads handle, selector name and
    // argument list at indexes 0, 1 and 2.
    auto parameter = core::Array::with({FBMessage::encodeProxy(_handle), core::str(sel.string()),
                                        core::make<core::Data>(std::move(argumentList))});
    // Keeps the proxy alive over the round trip; if it were freed meanwhile, its destructor would
    // send a release of the handle in the middle of the request.
    Ref<FBProxy> self(this);
    FBConnection *connection = _connection;
    auto reply = connection->responseForRequest(
        FBMessage::messageWithCommandParameter(FBInvocationCommand, parameter));
    if (!reply)
        core::Exception::raise(
            FBGeneralException,
            QStringLiteral("%1 got no reply: the serving process is gone").arg(sel.string()));
    Ref<core::Array> result;
    FBMessage::extractCommandParameter(*reply, nullptr, &result); // raises the remote exception
    // A reply without parameters or with an empty list leaves the entry nil, which decodes to nil
    // or zero.
    Id entry = result && result->count() > 0 ? result->objectAtIndex(0) : Id();
    invocation.setReturnValue(
        FBInvocationCoding::returnValueFromEntry(types.at(0), entry, *connection));
}

QString FBProxy::description() const
{
    if (_localObject)
        return _localObject->description();
    static const core::Selector describe("description");
    // The protocol is asked first because an undeclared selector would raise; a cut-off or
    // undeclared proxy describes itself by its handle instead.
    if (_connection && _protocol && _protocol->descriptionFor(describe))
        return core::textOf(const_cast<FBProxy *>(this)->perform(describe).object());
    return QStringLiteral("<FBProxy: handle %1>").arg(FBMessage::handleText(_handle));
}

} // namespace keelstone
