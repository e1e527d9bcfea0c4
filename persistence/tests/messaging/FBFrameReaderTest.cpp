/*
 * Checks that FBFrameReader gives back whole the messages that FBMessage::frameWithMessage
 * wrapped, however the bytes are split, and that it refuses a frame on its length bytes alone. The
 * first test cuts one stream in several ways and gives each cut a fresh reader. The second writes
 * headers by hand around MaxMessageLength and looks at the status, the announced length and the
 * bytes still held.
 */
#include <tests/support/Printers.h>

#include <persistence/messaging/FBFrameReader.h>
#include <persistence/messaging/FBMessage.h>

#include <QList>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace keelstone;

namespace {

// Feeds the chunks one by one and collects every message taken after each.
QList<QByteArray> readAll(const QList<QByteArray> &chunks, FBFrameReader &reader)
{
    QList<QByteArray> messages;
    for (const QByteArray &chunk : chunks) {
        reader.append(chunk);
        QByteArray message;
        // One chunk can complete several frames or none, so the reader is drained until it stops
        // answering Message. A partial frame stays inside it for the next chunk.
        while (reader.next(&message) == FBFrameReader::Status::Message)
            messages.append(message);
    }
    return messages;
}

QList<QByteArray> cut(const QByteArray &bytes, qsizetype size)
{
    QList<QByteArray> chunks;
    for (qsizetype i = 0; i < bytes.size(); i += size)
        chunks.append(bytes.mid(i, size));
    return chunks;
}

} // namespace

TEST(FBFrameReader, FramesComeOutWholeHoweverTheBytesAreCut)
{
    const QByteArray first = FBMessage::frameWithMessage("sixteen bytes!!!");
    // The header is the payload length in four big-endian bytes: 16 characters give 00000010 in
    // hex.
    EXPECT_EQ(first.left(4), QByteArray::fromHex("00000010"));
    const QByteArray second = FBMessage::frameWithMessage("second");
    const QByteArray empty = FBMessage::frameWithMessage("");
    // The empty message sits between two others, so a reader that took length 0 for "nothing there
    // yet" would fail here.
    const QByteArray stream = first + second + empty + first;
    const QList<QByteArray> expected = {"sixteen bytes!!!", "second", "", "sixteen bytes!!!"};

    struct Case
    {
        const char *what;
        QList<QByteArray> chunks;
    };
    const std::vector<Case> cases = {
        {"all in one chunk", {stream}},
        {"one byte at a time", cut(stream, 1)},
        {"three bytes at a time", cut(stream, 3)},
        {"a bare header first", {stream.left(4), stream.mid(4)}},
        {"a frame and the start of the next",
         {stream.left(first.size() + 2), stream.mid(first.size() + 2)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FBFrameReader reader;
        EXPECT_EQ(readAll(c.chunks, reader), expected);
        EXPECT_EQ(reader.waitingBytes(), 0);
    }
}

TEST(FBFrameReader, AnAnnouncedLengthOverTheLimitIsReportedAtOnce)
{
    FBFrameReader reader;
    QByteArray header(4, '\0');
    qToBigEndian(FBFrameReader::MaxMessageLength, header.data());
    reader.append(header.left(3));
    EXPECT_EQ(reader.next(nullptr), FBFrameReader::Status::Incomplete);
    reader.append(header.mid(3));
    // The limit itself is still awaited...
    EXPECT_EQ(reader.next(nullptr), FBFrameReader::Status::Incomplete);

    // ... one byte more is refused with the header alone, before anything is awaited.
    FBFrameReader over;
    qToBigEndian(FBFrameReader::MaxMessageLength + 1, header.data());
    over.append(header);
    QByteArray message = "untouched";
    EXPECT_EQ(over.next(&message), FBFrameReader::Status::TooLong);
    EXPECT_EQ(over.announcedLength(), FBFrameReader::MaxMessageLength + 1);
    EXPECT_EQ(message, "untouched");
    // A refused header stays in the reader until clear() drops it.
    EXPECT_EQ(over.waitingBytes(), 4);
    over.clear();
    EXPECT_EQ(over.waitingBytes(), 0);

    // Adding the 4 header bytes to this length in 32 bits would wrap round to 3, and the 5 bytes
    // given would then look like a complete frame.
    qToBigEndian(0xFFFFFFFFu, header.data());
    FBFrameReader huge;
    huge.append(header + "x");
    EXPECT_EQ(huge.next(nullptr), FBFrameReader::Status::TooLong);
}
