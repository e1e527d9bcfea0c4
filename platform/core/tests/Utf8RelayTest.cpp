// A stream decoded chunk by chunk: sequences cut at a chunk's end carried over,
// invalid bytes as U+FFFD, ASCII unchanged.
#include <tests/support/Printers.h>

#include <platform/core/text/Utf8Relay.h>

#include <gtest/gtest.h>

// Each case is checked against the written text and against Qt's decoding of the joined chunks, so
// the places where a stream is cut must make no difference.
TEST(Utf8Relay, ChunksDecodeAsTheWholeDoes)
{
    const QString replacement(QChar(0xFFFD));
    const struct
    {
        const char *name;
        std::vector<QByteArray> chunks;
        QString text;
    } cases[] = {
        {"ascii",
         {"This is pdfTeX\n", "(./paper.tex"},
         QStringLiteral("This is pdfTeX\n(./paper.tex")},
        {"two bytes cut", {"caf\xC3", "\xA9!"}, QStringLiteral("café!")},
        {"three bytes cut twice", {"\xE2", "\x82", "\xAC"}, QStringLiteral("€")},
        {"four bytes cut", {"\xF0\x9F", "\x98\x80"}, QStringLiteral("\U0001F600")},
        {"a lone invalid byte", {"\xC3", "\xA9", "\xFF"}, QStringLiteral("é") + replacement},
        {"a cut sequence at the end", {"ok\xE2", "\x82"}, QString::fromUtf8("ok\xE2\x82")},
        {"a continuation byte alone", {"a\x80", "b"}, QStringLiteral("a") + replacement + u'b'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new relay for each case, since it carries bytes over from one call to the next.
        core::Utf8Relay relay;
        QString text;
        for (const QByteArray &chunk : c.chunks)
            text += relay.decode(chunk);
        // Gives out what is still held back: in "ok", E2, 82 the last character lacks its third
        // byte, and no later chunk will bring it.
        text += relay.finish();
        EXPECT_EQ(text, c.text);
        QByteArray whole;
        for (const QByteArray &chunk : c.chunks)
            whole += chunk;
        EXPECT_EQ(text, QString::fromUtf8(whole));
    }
}
