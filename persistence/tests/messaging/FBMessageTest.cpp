/*
 * Pins down the bytes and values that FBMessage and FBInvocationCoding exchange: commands with
 * parameters, failures carried in replies, object handles and scalars by type code. The tests
 * encode a value, read it back with the matching decoder and compare with literal bytes, text or
 * stored lines. The last test damages two joined frames and takes them through FBFrameReader,
 * extractCommandParameter and unarchivedObject in that order, accepting only a fixed set of
 * exception names.
 */
#include <tests/support/DamagedInput.h>
#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include <persistence/archive/FBDeserializer.h>
#include <persistence/archive/FBSerializer.h>
#include <persistence/messaging/FBFrameReader.h>
#include <persistence/messaging/FBInvocationCoding.h>
#include <persistence/messaging/FBMessage.h>
#include <persistence/testing/ScalarCases.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>
#include <tests/support/Raised.h>

using namespace core;
using namespace keelstone;

TEST(FBMessage, TheExampleInvocationAndItsReply)
{
    // printLocalizedString: with "WritingFiles" on the root proxy of handle 3.
    const Argument argument(Id(str(QStringLiteral("WritingFiles"))));
    // The type string starts with the code of the result and goes on with one code per argument,
    // so "v@" is a call without a result that takes one object.
    QByteArray argumentList =
        FBInvocationCoding::encodedArguments("v@", std::span<const Argument>(&argument, 1));
    QByteArray message = FBMessage::messageWithCommandParameter(
        FBInvocationCommand,
        Array::with({FBMessage::encodeProxy(3), str(QStringLiteral("printLocalizedString:")),
                     make<Data>(argumentList)}));

    int command = 0;
    Ref<Array> parameter;
    FBMessage::extractCommandParameter(message, &command, &parameter);
    // This is the number FBInvocationCommand has on the wire. The replies built in these tests
    // carry it negated, as -4.
    EXPECT_EQ(command, 4);
    ASSERT_TRUE(parameter);
    ASSERT_EQ(parameter->count(), 3);
    EXPECT_EQ(cast<Data>(parameter->objectAtIndex(0))->bytes(), QByteArray::fromHex("00000003"));
    EXPECT_EQ(textOf(parameter->objectAtIndex(1)), QStringLiteral("printLocalizedString:"));
    // The argument list is an archive of an array holding one object copy, itself the
    // archive of the array ("WritingFiles").
    auto list = cast<Array>(FBDeserializer::deserializePropertyListFromData(
        cast<Data>(parameter->objectAtIndex(2))->bytes()));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 1);
    auto copy = cast<Data>(list->objectAtIndex(0));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->bytes(), FBSerializer::serializePropertyList(
                                 Array::with({str(QStringLiteral("WritingFiles"))})));
    // unarchivedObject also takes off the array that wraps the copy, so the string itself comes
    // back and not a list holding it.
    EXPECT_EQ(textOf(FBMessage::unarchivedObject(copy->bytes())), QStringLiteral("WritingFiles"));

    // The reply of a method without a result.
    QByteArray reply =
        FBMessage::messageWithCommandParameter(-4, Array::with({str(FBMessagingNilMarker)}));
    FBMessage::extractCommandParameter(reply, &command, &parameter);
    EXPECT_EQ(command, -4);
    EXPECT_EQ(textOf(parameter->objectAtIndex(0)), QStringLiteral("<nil>"));

    // A root request has no parameters at all.
    QByteArray root = FBMessage::messageWithCommandParameter(FBRootRequestCommand, nullptr);
    // The message is a text property list, so a parameter key would show up as p, either quoted or
    // bare between spaces. A null parameter leaves the key out instead of writing an empty list.
    EXPECT_FALSE(root.contains("\"p\"") || root.contains(" p "));
    // Set to a non-null array first, so that the check below proves that reading a message without
    // parameters resets the output.
    parameter = Array::with({});
    FBMessage::extractCommandParameter(root, &command, &parameter);
    EXPECT_EQ(command, 1);
    EXPECT_FALSE(parameter);
}

TEST(FBMessage, AReplyWithAFailureRaisesItAndStoresNothing)
{
    auto info = Dictionary::with({{QStringLiteral("table"), str(QStringLiteral("Body"))}});
    QByteArray reply = FBMessage::messageWithCommandException(
        -4, Exception(QStringLiteral("SQLException"), QStringLiteral("no such table"), info));
    // Both outputs start with recognisable values. The failure has to be raised before either is
    // written, so 99 and the empty array must still be there afterwards.
    int command = 99;
    Ref<Array> parameter = Array::with({});
    try {
        FBMessage::extractCommandParameter(reply, &command, &parameter);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.name(), QStringLiteral("SQLException"));
        EXPECT_EQ(e.reason(), QStringLiteral("no such table"));
        ASSERT_TRUE(e.userInfo());
        EXPECT_TRUE(isEqual(e.userInfo(), info));
    }
    EXPECT_EQ(command, 99);
    EXPECT_TRUE(parameter && parameter->isEmpty());

    // Bytes that are no message.
    const std::pair<QByteArray, QString> noMessages[] = {
        {"{ c = ",
         "NSParseErrorException: line 1, column 7 (offset 6): unexpected end of the text"},
        {"(1, 2)",
         "NSInvalidArgumentException: -[Array objectForKey:]: unrecognized selector sent to "
         "instance"},
        {"", "NSParseErrorException: line 1, column 1 (offset 0): no property list in the text"},
    };
    // Broken text raises the parser's exception with its position: "{ c = " ends after six
    // characters, so the offset, counted from 0, is 6 and the column, counted from 1, is 7. A list
    // that parses but is no dictionary fails later, when it is asked for a key.
    for (const auto &[bytes, expected] : noMessages)
        EXPECT_EQ(raised([&] { FBMessage::extractCommandParameter(bytes, &command, &parameter); }),
                  expected)
            << bytes.toStdString();
}

TEST(FBMessage, HandlesWithTheTopBitSet)
{
    // A handle is unsigned in memory and in its four encoded bytes, but its text is that of a
    // signed 32-bit integer: 0x80000001 is 2147483649, and less 2^32 that is -2147483647. Both
    // forms must lead back to the same handle.
    const quint32 handle = 0x80000001u;
    EXPECT_EQ(FBMessage::encodeProxy(handle)->bytes(), QByteArray::fromHex("80000001"));
    EXPECT_EQ(FBMessage::handleText(handle), QStringLiteral("-2147483647"));
    quint32 fromText = 0;
    ASSERT_TRUE(FBMessage::handleFromText(QStringLiteral("-2147483647"), &fromText));
    EXPECT_EQ(fromText, handle);
    EXPECT_EQ(FBMessage::decodeProxy(QByteArray::fromHex("80000001")), handle);
    // 4294967297 is 2^32 + 1. Cut to 32 bits it would pass for handle 1, so text out of range has
    // to be refused and not wrapped.
    EXPECT_FALSE(FBMessage::handleFromText(QStringLiteral("4294967297"), &fromText));
    EXPECT_FALSE(FBMessage::handleFromText(QStringLiteral("<nil>"), &fromText));
    EXPECT_EQ(raised([&] { (void)FBMessage::decodeProxy(QByteArray("\x01\x02", 2)); }),
              QStringLiteral("FBGeneralException: An object handle takes 4 bytes"));
}

TEST(FBMessage, ScalarsCarryOnlyCharsAndInts)
{
    struct Case
    {
        char type;
        Argument value;
        QString read; // the description of what arrives
    };
    // The 'q' and 'd' rows go in as 5 and 2.5 and arrive as 0. Their values are lost without an
    // exception, and the table records this as the expected behaviour.
    const std::vector<Case> cases = {
        {'c', Argument::fromBool(true), QStringLiteral("1")},
        {'C', Argument::ofType('C', 200ULL), QStringLiteral("200")},
        {'i', Argument::fromInt(-123456), QStringLiteral("-123456")},
        {'i', Argument::fromInt(0x7FFFFFFF), QStringLiteral("2147483647")},
        {'q', Argument::fromInt(5), QStringLiteral("0")},
        {'d', Argument::fromDouble(2.5), QStringLiteral("0")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        QByteArray bytes = FBInvocationCoding::serializedScalar(c.type, c.value);
        Argument back = FBInvocationCoding::deserializedScalar(c.type, bytes);
        // The type code survives even in the rows where the value does not.
        EXPECT_EQ(back.type(), c.type);
        EXPECT_EQ(textOf(back.object()), c.read);
    }
}

// What a peer is sent for a scalar of each type code, and what it reads from that, as before.
TEST(FBMessage, ScalarsByTypeCodeTravelAsBefore)
{
    // Each stored line has three fields separated by tabs: the name of the case, the bytes sent,
    // and what is read from them as type code, space and description. Lines and cases are matched
    // by position, so their numbers must agree before the loop indexes into the list.
    const QStringList golden = testkit::goldenLines("messaging/scalars-invocation.txt");
    const auto cases = testkit::scalarCases();
    ASSERT_EQ(golden.size(), qsizetype(cases.size()));
    const auto read = [](char type, const QByteArray &bytes) {
        const Argument back = FBInvocationCoding::deserializedScalar(type, bytes);
        return QString(QChar(back.type())) + u' ' + back.description();
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const testkit::ScalarCase &c = cases[i];
        const QByteArray bytes = FBInvocationCoding::serializedScalar(c.type, c.value);
        EXPECT_EQ(c.name() + u'\t' + QString::fromUtf8(bytes) + u'\t' + read(c.type, bytes),
                  golden[qsizetype(i)]);
        const QStringList stored = golden[qsizetype(i)].split(u'\t');
        ASSERT_EQ(stored.size(), 3);
        // Decodes the bytes kept in the file, not those just produced, so that a matching change
        // to both encoder and decoder cannot go unnoticed.
        EXPECT_EQ(read(c.type, stored[1].toUtf8()), stored[2]) << c.name().toStdString();
    }
}

// Every truncation and thousands of seeded byte flips of what a peer sends (two frames: a
// call carrying an object copy, and a reply): frames are taken apart, messages read and
// copies unarchived, each answering or raising one of the reader's named exceptions, and
// nothing crashes (run under AddressSanitizer too).
TEST(FBMessage, DamagedFramesNeverCrash)
{
    const Argument argument(Id(Array::with({str(QStringLiteral("WritingFiles")), num(3)})));
    QByteArray call = FBMessage::messageWithCommandParameter(
        FBInvocationCommand,
        Array::with({FBMessage::encodeProxy(3), str(QStringLiteral("printLocalizedString:")),
                     make<Data>(FBInvocationCoding::encodedArguments(
                         "v@", std::span<const Argument>(&argument, 1)))}));
    QByteArray reply =
        FBMessage::messageWithCommandParameter(-4, Array::with({str(FBMessagingNilMarker)}));
    // The frames are joined before the damage, so a changed length in the first one also moves the
    // place where the second is looked for.
    const QByteArray good = FBMessage::frameWithMessage(call) + FBMessage::frameWithMessage(reply);
    // A core exception with a name outside this list fails the test; one of another type is not
    // caught by the inner handler at all.
    const QStringList expected = {ParseErrorException, InvalidArgumentException, ArchiverException,
                                  InternalInconsistencyException,
                                  QStringLiteral("FBGeneralException")};
    // Counts the messages that were read and unarchived without a raise. It must end above 0, or
    // the test could pass with every copy failing at the first step.
    int whole = 0;
    LogCapture log;
    forEachDamagedCopy(good, [&](const QByteArray &bad) {
        // A new reader for each copy, because bytes left over from one would be taken for the
        // start of the next.
        FBFrameReader reader;
        reader.append(bad);
        QByteArray message;
        while (reader.next(&message) == FBFrameReader::Status::Message) {
            try {
                int command = 0;
                Ref<Array> parameter;
                FBMessage::extractCommandParameter(message, &command, &parameter);
                // A named empty list: a temporary one would be gone before the loop runs.
                const Ref<Array> entries = parameter ? parameter : Array::with({});
                // The call's handle is Data as well, so its four bytes are tried as an archive
                // before the argument list. An intact reply holds no Data and counts as soon as it
                // is read.
                for (const Id &entry : *entries)
                    if (auto data = cast<Data>(entry))
                        (void)FBMessage::unarchivedObject(data->bytes());
                ++whole;
            } catch (const Exception &e) {
                EXPECT_TRUE(expected.contains(e.name()))
                    << e.name().toStdString() << ": " << e.reason().toStdString();
            }
        }
    });
    EXPECT_GT(whole, 0);
}
