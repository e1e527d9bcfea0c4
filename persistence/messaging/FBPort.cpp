/*
 * Serves one client over its socket. After start, each completed read feeds the frame reader, and
 * every whole message is dispatched by its command to a root reply, an invocation or a release.
 * The handle table _proxies ties these together: handing out an object adds an entry, an
 * invocation finds its target there, and a release or the end of the port drops entries. Closing
 * is final, and code that runs after a request checks _closed before it touches the socket again.
 */
#include "FBPort.h"

#include "FBConnection.h"
#include "FBInvocationCoding.h"
#include "FBMessage.h"
#include "FBProxy.h"

#include <platform/core/values/Array.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/io/FileHandle.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Protocol.h>
#include <platform/core/values/String.h>

namespace keelstone {

using core::Id;
using core::Ref;

CORE_DEFINE_CLASS(FBPort, core::Object, "FBPort") {}

namespace {

// The operation of the protocol (or of one it inherits) with this name. Names from a
// client are compared, never interned: a client cannot grow the selector table.
const core::MethodDescription *describedOperation(const core::Protocol *protocol,
                                                  const QByteArray &name, int depth = 0)
{
    // The depth limit ends the search even if protocols inherit each other in a circle.
    if (!protocol || depth > 32)
        return nullptr;
    // The protocol's own operations come before inherited ones, so the nearest declaration of a
    // name wins.
    for (const core::MethodDescription &m : protocol->methods())
        if (name == m.selector.name())
            return &m;
    for (const core::Protocol *inherited : protocol->inherited())
        if (const core::MethodDescription *m = describedOperation(inherited, name, depth + 1))
            return m;
    return nullptr;
}

// The failure of a request as a reply; an exception whose user information cannot be
// copied goes without it, so that the client always gets an answer.
QByteArray exceptionReply(int command, const core::Exception &exception)
{
    // Three attempts, each carrying less: the whole exception, then only its name and reason, then
    // a fixed text that depends on nothing from the failure.
    try {
        return FBMessage::messageWithCommandException(command, exception);
    } catch (const core::Exception &) {
    }
    try {
        return FBMessage::messageWithCommandException(
            command, core::Exception(exception.name(), exception.reason()));
    } catch (const core::Exception &) {
    }
    return FBMessage::messageWithCommandException(
        command,
        core::Exception(core::GenericException, QStringLiteral("The failure cannot be sent")));
}

} // namespace

FBPort::FBPort(Ref<core::FileHandle> handle, FBConnection *connection)
    : _handle(std::move(handle)), _connection(connection)
{
}

FBPort::~FBPort()
{
    // The teardown is done here without close, so no notification is posted that would refer to a
    // port already being destroyed.
    core::NotificationCenter::defaultCenter()->removeObserver(this);
    _proxies.clear();
    if (_handle)
        _handle->closeFile();
}

void FBPort::start()
{
    // The observer is in place before the first read is requested, so its completion cannot be
    // missed. The block holds a plain pointer to the port, which is why both close and the
    // destructor must remove the observer.
    core::NotificationCenter::defaultCenter()->addObserver(
        this, core::FileHandleReadCompletionNotification, _handle.get(),
        [this](const Ref<core::Notification> &n) { readCompleted(n); });
    _handle->readInBackgroundAndNotify();
}

void FBPort::close()
{
    if (_closed)
        return;
    // Set before the teardown, so that a nested call to close returns at once and the notification
    // is posted a single time.
    _closed = true;
    core::NotificationCenter::defaultCenter()->removeObserver(this);
    _message.clear();
    _handle->closeFile();
    _proxies.clear();
    // Posted last, when the socket is closed and the table is empty. Observers may drop their
    // references to the port here, so callers hold one of their own.
    core::NotificationCenter::defaultCenter()->postNotificationNameObject(
        FBClientDidDisconnectNotification, Id(this));
}

void FBPort::readCompleted(const Ref<core::Notification> &notification)
{
    Ref<FBPort> self(this); // the connection lets go of the port when the client is gone
    if (_closed)
        return;
    // The date is set before the chunk is examined, so the read that reports the end of the stream
    // counts too.
    if (_connection)
        _connection->setLastMessageDate(core::CalendarDate::calendarDate());
    auto info = notification->userInfo();
    auto chunk =
        info ? core::cast<core::Data>(info->objectForKey(core::FileHandleNotificationDataItem))
             : nullptr;
    if (!chunk || chunk->length() == 0) {
        close(); // the client closed its socket (or reading failed)
        return;
    }
    // Chunks do not follow frame borders. If two frames of 14 bytes each arrive as 20 bytes and
    // then 8, the first pass handles one message, the next finds 6 bytes of the second frame and
    // waits for the rest.
    _message.append(chunk->bytes());
    for (;;) {
        QByteArray message;
        switch (_message.next(&message)) {
        case FBFrameReader::Status::Incomplete:
            // The next read is requested only once the buffered messages are used up, which keeps
            // requests in order, one at a time.
            _handle->readInBackgroundAndNotify();
            return;
        case FBFrameReader::Status::TooLong:
            core::Log::error(
                QStringLiteral("A message of %1 bytes exceeds the limit of %2 bytes: the "
                               "client is closed")
                    .arg(_message.announcedLength())
                    .arg(FBFrameReader::MaxMessageLength));
            close();
            return;
        case FBFrameReader::Status::Message:
            handleReceivedMessage(message);
            // Handling the message may have closed the port; going on would take further requests
            // from a client that is gone.
            if (_closed)
                return;
            break;
        }
    }
}

void FBPort::handleReceivedMessage(const QByteArray &message)
{
    Ref<FBPort> self(this);
    int command = 0;
    Ref<core::Array> parameter;
    try {
        // A client message with an "e" entry also ends in the handler below, because reading it
        // raises the exception it carries.
        FBMessage::extractCommandParameter(message, &command, &parameter);
    } catch (const std::exception &e) {
        // The stream cannot be trusted past a message that is none.
        core::Log::error(
            QStringLiteral("An unreadable message from a client: %1; the client is closed")
                .arg(QString::fromUtf8(e.what())));
        close();
        return;
    }
    QByteArray reply;
    switch (command) {
    case FBRootRequestCommand:
        reply = rootReply();
        break;
    case FBInvocationCommand:
        reply = invocationReply(parameter);
        break;
    case FBReleaseCommand:
        // A release has no reply, so the client must not wait for one.
        releaseHandle(parameter);
        return;
    // Unknown commands, including the 0 of a message without "c", are dropped without an answer
    // and the port stays open.
    default:
        return;
    }
    // The operation just carried out may have led to the port being closed, and then there is no
    // socket left to write to.
    if (_closed)
        return;
    try {
        FBMessage::sendMessage(*_handle, reply);
    } catch (const core::Exception &e) {
        core::Log::error(QStringLiteral("A reply could not be written: %1; the client is closed")
                             .arg(e.reason()));
        close();
    }
}

QByteArray FBPort::rootReply()
{
    // Having no root object is not a failure: the reply carries no parameters, which the client
    // reads as nil.
    if (!_connection || !_connection->rootObject())
        return FBMessage::messageWithCommandParameter(-FBRootRequestCommand, nullptr);
    try {
        // This lists the proxy on the port before its handle is sent, so the client's first
        // invocation finds it.
        Ref<FBProxy> proxy = proxyForLocal(_connection->rootObject());
        return FBMessage::messageWithCommandParameter(
            -FBRootRequestCommand,
            core::Array::with({FBMessage::encodeProxy(proxy->identifier())}));
    } catch (const core::Exception &e) {
        return exceptionReply(-FBRootRequestCommand, e);
    }
}

QByteArray FBPort::invocationReply(const Ref<core::Array> &parameter)
{
    try {
        // Each step is tried only if the one before succeeded, so the single test of argumentList
        // covers the whole shape: exactly three entries, being handle data, selector text and
        // argument data.
        auto handleEntry = parameter && parameter->count() == 3
                               ? core::cast<core::Data>(parameter->objectAtIndex(0))
                               : nullptr;
        auto selectorName =
            handleEntry ? core::cast<core::String>(parameter->objectAtIndex(1)) : nullptr;
        auto argumentList =
            selectorName ? core::cast<core::Data>(parameter->objectAtIndex(2)) : nullptr;
        if (!argumentList)
            core::Exception::raise(core::InvalidArgumentException,
                                   QStringLiteral("An invocation without "
                                                  "target, operation or "
                                                  "arguments"));
        const quint32 handle = FBMessage::decodeProxy(handleEntry->bytes());
        // The lookup is limited to this port's table, so a handle that only another client
        // received is refused.
        Ref<FBProxy> proxy = proxyForHandle(handle);
        if (!proxy)
            core::Exception::raise(
                FBGeneralException,
                QStringLiteral("No object with handle %1 was handed out to this client")
                    .arg(FBMessage::handleText(handle)));
        // This reference keeps the target alive through the call, even if its handle is released
        // meanwhile.
        Id target = proxy->realObject();
        const QByteArray name = selectorName->string().toUtf8();
        // The served protocol decides what a client may call; a method that the object has but the
        // protocol does not declare is refused below.
        const core::Protocol *protocol =
            _connection ? _connection->servedProtocolForObject(target.get()) : nullptr;
        const core::MethodDescription *operation = describedOperation(protocol, name);
        if (!operation)
            core::Exception::raise(
                core::InvalidArgumentException,
                QStringLiteral("-[%1 %2]: not an operation that the object serves remotely")
                    .arg(target->className(), selectorName->string()));
        const core::Selector selector = operation->selector;
        // The types come from the target itself, not from the protocol, and steer both the
        // decoding of the arguments and the encoding of the result.
        const QByteArray types = target->methodSignatureForSelector(selector);
        if (types.isEmpty())
            core::Exception::raise(
                core::InvalidArgumentException,
                QStringLiteral("-[%1 %2]: unrecognized selector sent to instance")
                    .arg(target->className(), selectorName->string()));
        std::vector<core::Argument> arguments =
            FBInvocationCoding::decodedArguments(types, argumentList->bytes(), *this);
        core::Argument result = target->perform(selector, arguments);
        Id entry = FBInvocationCoding::encodedReturnValueWithPort(types.at(0), result, *this);
        return FBMessage::messageWithCommandParameter(-FBInvocationCommand,
                                                      core::Array::with({entry}));
    } catch (const core::Exception &e) {
        // Failures of the checks, of the decoding and of the called operation all become replies,
        // so the waiting client sees them raised on its side and the port goes on serving.
        return exceptionReply(-FBInvocationCommand, e);
    } catch (const std::exception &e) {
        return exceptionReply(-FBInvocationCommand,
                              core::Exception(core::GenericException, QString::fromUtf8(e.what())));
    }
}

void FBPort::releaseHandle(const Ref<core::Array> &parameter)
{
    auto entry = parameter && parameter->count() > 0
                     ? core::cast<core::Data>(parameter->objectAtIndex(0))
                     : nullptr;
    // A malformed release is ignored. The length is tested first because decodeProxy would raise,
    // and nothing on this path catches that.
    if (!entry || entry->length() < 4)
        return;
    // An unknown handle changes nothing. Otherwise the port gives up its reference, and the proxy
    // goes if nobody else holds it.
    _proxies.remove(FBMessage::decodeProxy(entry->bytes()));
}

Ref<FBProxy> FBPort::proxyForLocal(const Id &object)
{
    if (!_connection)
        core::Exception::raise(FBGeneralException,
                               QStringLiteral("The serving connection is gone"));
    if (!_connection->servedProtocolForObject(object.get()))
        core::Exception::raise(FBGeneralException,
                               QStringLiteral("Objects of class %1 serve no protocol remotely")
                                   .arg(object->className()));
    Ref<FBProxy> proxy = _connection->proxyForLocal(object);
    // The table does not count: listing the same handle again replaces its entry, so one release
    // removes it however often the object was handed out.
    _proxies.insert(proxy->identifier(), proxy);
    return proxy;
}

void FBPort::removeProxy(FBProxy *proxy)
{
    if (!proxy)
        return;
    auto it = _proxies.find(proxy->identifier());
    // The pointer is compared as well, so an entry that holds a different proxy under the same
    // handle stays.
    if (it != _proxies.end() && it.value().get() == proxy)
        _proxies.erase(it);
}

Ref<FBProxy> FBPort::proxyForHandle(quint32 handle) const
{
    return _proxies.value(handle);
}

} // namespace keelstone
