/*
 * Builds and takes apart the bytes that cross a messaging connection. A message is serialized from
 * a dictionary and gets its length prefix only in frameWithMessage, whereas
 * extractCommandParameter expects the bytes with that prefix already removed. Handles and object
 * copies are encoded on their own and then placed inside a message. The functions share no state,
 * so they can be called in any order.
 */
#include "FBMessage.h"

#include <persistence/archive/FBDeserializer.h>
#include <persistence/archive/FBSerializer.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/io/FileHandle.h>
#include <platform/core/values/String.h>

#include <QtEndian>

namespace keelstone {

using core::Id;
using core::Ref;

QByteArray FBMessage::frameWithMessage(QByteArrayView message)
{
    QByteArray frame;
    frame.reserve(4 + message.size());
    // The length counts the message alone, not its own 4 bytes: a 5-byte message gives 00 00 00 05
    // and a frame of 9 bytes.
    quint32 length = qToBigEndian(quint32(message.size()));
    frame.append(reinterpret_cast<const char *>(&length), 4);
    frame.append(message.data(), message.size());
    return frame;
}

void FBMessage::sendMessage(core::FileHandle &handle, QByteArrayView message)
{
    handle.writeData(frameWithMessage(message));
}

Ref<core::Data> FBMessage::encodeProxy(quint32 handle)
{
    quint32 big = qToBigEndian(handle);
    return core::make<core::Data>(QByteArray(reinterpret_cast<const char *>(&big), 4));
}

quint32 FBMessage::decodeProxy(QByteArrayView entry)
{
    if (entry.size() < 4)
        core::Exception::raise(FBGeneralException,
                               QStringLiteral("An object handle takes 4 bytes"));
    return qFromBigEndian<quint32>(entry.data());
}

QString FBMessage::handleText(quint32 handle)
{
    return QString::number(qint32(handle));
}

bool FBMessage::handleFromText(const QString &text, quint32 *handle)
{
    bool ok = false;
    // Signed parsing mirrors handleText: 0xFFFFFFFF travels as "-1" and comes back whole, while
    // "4294967295" is refused. On failure *handle keeps its old value.
    qint32 value = text.toInt(&ok);
    if (ok && handle)
        *handle = quint32(value);
    return ok;
}

Ref<core::Data> FBMessage::archiveObject(const Id &object)
{
    return core::make<core::Data>(FBSerializer::serializePropertyList(core::Array::with({object})));
}

Id FBMessage::unarchivedObject(QByteArrayView copy)
{
    auto list = core::cast<core::Array>(FBDeserializer::deserializePropertyListFromData(copy));
    return list ? list->lastObject() : Id();
}

QByteArray FBMessage::messageWithCommandParameter(int command, const Ref<core::Array> &parameter)
{
    auto message = core::make<core::MutableDictionary>();
    message->setObjectForKey(core::str(QString::number(command)), QStringLiteral("c"));
    // Without parameters the key is left out, which the reader turns back into nil.
    if (parameter)
        message->setObjectForKey(parameter, QStringLiteral("p"));
    return FBSerializer::serializePropertyList(message);
}

QByteArray FBMessage::messageWithCommandException(int command, const core::Exception &exception)
{
    auto message = core::make<core::MutableDictionary>();
    message->setObjectForKey(core::str(QString::number(command)), QStringLiteral("c"));
    // The exception is archived on its own and nested as data, so extractCommandParameter has to
    // decode twice: first the message, then this entry.
    message->setObjectForKey(archiveObject(core::make<core::Exception>(exception)),
                             QStringLiteral("e"));
    return FBSerializer::serializePropertyList(message);
}

void FBMessage::extractCommandParameter(QByteArrayView bytes, int *command,
                                        Ref<core::Array> *parameter)
{
    Id decoded = FBDeserializer::deserializePropertyListFromData(bytes);
    auto message = core::cast<core::Dictionary>(decoded);
    if (!message)
        core::Exception::raise(core::InvalidArgumentException,
                               QStringLiteral("A message is a dictionary, not %1")
                                   .arg(decoded ? decoded->className() : QStringLiteral("nil")));
    // The failure entry is examined before anything is stored, so the caller's variables stay
    // untouched when this raises.
    if (Id entry = message->objectForKey("e")) {
        auto copy = core::cast<core::Data>(entry);
        auto exception =
            copy ? core::cast<core::Exception>(unarchivedObject(copy->bytes())) : nullptr;
        if (!exception)
            core::Exception::raise(
                core::InvalidArgumentException,
                QStringLiteral("A message reports a failure that is no exception"));
        exception->raise();
    }
    if (command) {
        // A command that is missing or is no text becomes 0, which matches no FBMessageCommand.
        auto text = core::cast<core::String>(message->objectForKey("c"));
        *command = text ? text->intValue() : 0;
    }
    if (parameter)
        *parameter = core::cast<core::Array>(message->objectForKey("p"));
}

} // namespace keelstone
