#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace core {
class FileHandle;
}

namespace keelstone {

// Commands of the messaging protocol; a reply carries the negated number of its request.
enum FBMessageCommand : int
{
    FBRootRequestCommand = 1,
    FBInvocationCommand = 4,
    FBReleaseCommand = 5
};

// Posted when a client's socket closes: first with the port as object, then with the
// serving connection.
inline const QString FBClientDidDisconnectNotification =
    QStringLiteral("FBClientDidDisconnectNotification");
// Raised for refused handles, arguments that cannot be sent and calls without a reply.
inline const QString FBGeneralException = QStringLiteral("FBGeneralException");
// nil inside argument lists and return entries.
inline const QString FBMessagingNilMarker = QStringLiteral("<nil>");

// What crosses a messaging connection. A frame is a 4-byte big-endian length followed by
// that many message bytes; a message is the text archive of a dictionary with "c" (the
// command as decimal text) and "p" (the parameters) or "e" (an exception). Inside the
// parameters, a handle entry is 4 bytes (big-endian), a handle text its signed decimal
// form, an object copy the text archive of a one-element array.
class KEELSTONE_EXPORT FBMessage
{
public:
    FBMessage() = delete;

    // The frame of a message, written with one write.
    [[nodiscard]] static QByteArray frameWithMessage(QByteArrayView message);
    static void sendMessage(core::FileHandle &handle, QByteArrayView message);

    // Handle entries; decodeProxy raises FBGeneralException for fewer than 4 bytes.
    [[nodiscard]] static core::Ref<core::Data> encodeProxy(quint32 handle);
    [[nodiscard]] static quint32 decodeProxy(QByteArrayView entry);
    // Handle texts: a handle with the top bit set is written negative.
    [[nodiscard]] static QString handleText(quint32 handle);
    // False for a text that is not a 32-bit decimal number.
    [[nodiscard]] static bool handleFromText(const QString &text, quint32 *handle);

    // Object copies.
    [[nodiscard]] static core::Ref<core::Data> archiveObject(const core::Id &object);
    // The last element of the decoded array; nil when that gives nothing. Raises what
    // reading the archive raises.
    [[nodiscard]] static core::Id unarchivedObject(QByteArrayView copy);

    [[nodiscard]] static QByteArray
    messageWithCommandParameter(int command, const core::Ref<core::Array> &parameter);
    [[nodiscard]] static QByteArray messageWithCommandException(int command,
                                                                const core::Exception &exception);
    // Reads a message. A message with "e" raises that exception at once and stores
    // nothing; otherwise the command and the parameters (nil when absent) are stored
    // where asked. Raises NSParseErrorException or NSInvalidArgumentException for bytes
    // that are no message.
    static void extractCommandParameter(QByteArrayView message, int *command,
                                        core::Ref<core::Array> *parameter);
};

} // namespace keelstone
