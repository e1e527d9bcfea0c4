/*
 * Checks two scanners that cut the next element out of a markup text, one answering plain text and
 * the other attributed text. Besides the contents they give, through pointers that may be null,
 * the name, the attributes and the index just after the element; passing that index as the next
 * start walks a sequence. The plain scanner drops blanks before the pieces it scans, while the
 * attributed one keeps them with their attributes. The last test runs both side by side over
 * damaged input.
 */
#include <formula/mathml/MathMLExtension.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>

#include <tests/support/DamagedInput.h>
#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>
#include <tests/support/Raised.h>

#include <optional>

using namespace tessaline;

namespace {

// Results of one scan. The contents have no value when no element was found, while an empty
// element gives an empty string. In the first case stop keeps its -1, because a scan without an
// answer writes no index.
struct Scanned
{
    std::optional<QString> contents;
    QString tag;
    qsizetype stop = -1;
};

Scanned scan(const QString &text, qsizetype start = 0)
{
    Scanned s;
    s.contents =
        contentsForTagAttributesStartLocationStopLocation(text, &s.tag, nullptr, start, &s.stop);
    return s;
}

} // namespace

TEST(MathMLExtension, ElementsAreCutOneAfterTheOther)
{
    const QString two = QStringLiteral("<mi>x</mi><mi>y</mi>");
    const Scanned first = scan(two);
    EXPECT_EQ(first.contents, "x");
    EXPECT_EQ(first.tag, "mi");
    // The index just after the closing tag: 4 characters of start tag, 1 of text and 5 of closing
    // tag.
    EXPECT_EQ(first.stop, 10);
    const Scanned second = scan(two, 10);
    EXPECT_EQ(second.contents, "y");
    EXPECT_EQ(second.stop, 20);
    // A start equal to the length is allowed and finds nothing; a start beyond it raises, as
    // tested further down.
    EXPECT_EQ(scan(two, 20).contents, std::nullopt);
    EXPECT_EQ(contentsForTagAttributes(two, nullptr, nullptr), "x");
}

TEST(MathMLExtension, WellFormedElements)
{
    // The stop index counts characters of the source, not of the contents: in the nested case with
    // a blank between the inner elements, the contents lack that blank, yet stop is 48, the whole
    // length. Blanks after the element are not consumed, so a lone start tag followed by three
    // blanks stops at 4.
    const struct
    {
        QString text;
        QString contents;
        QString tag;
        qsizetype stop;
    } cases[] = {
        // Blanks before each scanned piece are dropped, blanks inside a text stay.
        {"<mi> x</mi>", "x", "mi", 11},
        {"<mi>x y</mi>", "x y", "mi", 12},
        {"  \n<mi>x</mi> ", "x", "mi", 13},
        {"< mi>x</mi>", "x", "mi", 11},
        // Same-name nesting is counted; other elements are carried as text.
        {"<ci><ci>a</ci></ci>", "<ci>a</ci>", "ci", 19},
        {"<apply><minus/><ci>a</ci></apply>", "<minus/><ci>a</ci>", "apply", 33},
        {"<apply><apply><plus/></apply> <ci>b</ci></apply>", "<apply><plus/></apply><ci>b</ci>",
         "apply", 48},
        // An empty element, and a start tag with nothing after it.
        {"<times/>", "", "times", 8},
        {"<mi>", "", "mi", 4},
        {"<mi>   ", "", "mi", 4},
        // The closing text inside a text ends the element there.
        {"<mi>ami></mi>", "a", "mi", 5},
        // The closing tag matches ignoring case.
        {"<mi>x</MI>", "x", "mi", 10},
        {"<Ci>x</ci>", "x", "Ci", 10},
    };
    for (const auto &c : cases) {
        const Scanned s = scan(c.text);
        EXPECT_EQ(s.contents, c.contents) << c.text.toStdString();
        EXPECT_EQ(s.tag, c.tag) << c.text.toStdString();
        EXPECT_EQ(s.stop, c.stop) << c.text.toStdString();
    }
}

TEST(MathMLExtension, IllFormedStartsAnswerNothing)
{
    for (const QString text : {"", "x", "<", "<1a>", "<mi", "<mi ", "<mi x=1", "<mi>x", "<mi>x</mi",
                               "<mi/", "<mi/x>", "<mi-x>", "</mi>", "<mi>x</m"}) {
        // Both outputs begin with marker values to show which are touched: on failure the name is
        // reset to null but the index is left as it was, so a caller has to test the contents
        // before using the index.
        QString tag = QStringLiteral("before");
        qsizetype stop = -7;
        EXPECT_EQ(contentsForTagAttributesStartLocationStopLocation(text, &tag, nullptr, 0, &stop),
                  std::nullopt)
            << text.toStdString();
        EXPECT_TRUE(tag.isNull()) << text.toStdString();
        EXPECT_EQ(stop, -7) << text.toStdString();
    }
    EXPECT_EQ(raised([] { (void)scan(QStringLiteral("<mi/>"), 6); }),
              "NSRangeException: scan location 6 out of bounds; string length 5");
}

TEST(MathMLExtension, AttributesAreSplitAtSingleBlanks)
{
    core::Ref<core::MutableDictionary> attributes;
    QString tag;
    // The blanks give six pieces: type, flag, a, an empty one from the double blank, x with the 1,
    // and the rest of the quoted value. Those without an equals sign are dropped, which leaves 3
    // entries. The first equals sign divides a piece, so a has the value b=c, and x keeps just
    // what stood before the blank in its quotes.
    EXPECT_EQ(contentsForTagAttributesStartLocationStopLocation(
                  QStringLiteral("<ci type=\"vector\" flag a=b=c  x=\"1 2\">v</ci>"), &tag,
                  &attributes, 0, nullptr),
              "v");
    ASSERT_TRUE(attributes);
    EXPECT_EQ(core::textOf(attributes->objectForKey("type")), "vector");
    EXPECT_EQ(core::textOf(attributes->objectForKey("a")), "b=c");
    EXPECT_EQ(core::textOf(attributes->objectForKey("x")), "1");
    EXPECT_EQ(attributes->count(), 3);

    // A new dictionary on every call, empty without attributes.
    EXPECT_EQ(contentsForTagAttributes(QStringLiteral("<cn>1</cn>"), nullptr, &attributes), "1");
    EXPECT_EQ(attributes->count(), 0);
}

TEST(MathMLExtension, TheAttributedScannerKeepsEveryCharacterWithItsAttributes)
{
    auto text = core::MutableAttributedString::with(QStringLiteral("<theorem> \nA b</theorem>!"));
    // The start tag takes indexes 0 to 8, so 9 is the blank and 10 the line end. In the contents
    // these two are at 0 and 1, and their marks must have moved with them.
    text->addAttribute(QStringLiteral("mark"), core::Number::withInt(1), core::Range(9, 1));
    text->addAttribute(QStringLiteral("mark"), core::Number::withInt(2), core::Range(10, 1));
    QString tag;
    qsizetype stop = 0;
    const core::Ref<core::AttributedString> contents =
        attributedContentsForTagAttributesStartLocationStopLocation(*text, &tag, nullptr, 0, &stop);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->string(), " \nA b");
    EXPECT_EQ(tag, "theorem");
    EXPECT_EQ(stop, 24);
    EXPECT_EQ(core::textOf(contents->attributeAtIndex(QStringLiteral("mark"), 0)), "1");
    EXPECT_EQ(core::textOf(contents->attributeAtIndex(QStringLiteral("mark"), 1)), "2");
    EXPECT_FALSE(contents->attributeAtIndex(QStringLiteral("mark"), 2));
    // The plain scanner drops the blank and the line end.
    EXPECT_EQ(contentsForTagAttributes(text->string(), nullptr, nullptr), "A b");

    // An element with nothing in it answers an attributed text of length 0, whether it has a
    // closing tag or closes itself; null means that no element was found.
    auto empty = core::AttributedString::with(QStringLiteral("<link key=\"7\"></link>"));
    core::Ref<core::MutableDictionary> attributes;
    const auto none = attributedContentsForTagAttributesStartLocationStopLocation(
        *empty, &tag, &attributes, 0, &stop);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->length(), 0);
    EXPECT_EQ(stop, 21);
    EXPECT_EQ(core::textOf(attributes->objectForKey("key")), "7");
    auto bare = core::AttributedString::with(QStringLiteral("<formula/>"));
    EXPECT_EQ(
        attributedContentsForTagAttributesStartLocationStopLocation(*bare, &tag, nullptr, 0, &stop)
            ->length(),
        0);
    EXPECT_EQ(tag, "formula");
}

TEST(MathMLExtension, TheAttributedScannerLogsAMissingClosingTag)
{
    LogCapture log;
    auto open = core::AttributedString::with(QStringLiteral("<emphasis>never closed"));
    EXPECT_FALSE(attributedContentsForTagAttributesStartLocationStopLocation(*open, nullptr,
                                                                             nullptr, 0, nullptr));
    EXPECT_EQ(log.lines(), QStringList{"closing tag missing"});
    // An ill-formed start is no missing closing tag.
    auto bad = core::AttributedString::with(QStringLiteral("<1>"));
    EXPECT_FALSE(attributedContentsForTagAttributesStartLocationStopLocation(*bad, nullptr, nullptr,
                                                                             0, nullptr));
    EXPECT_EQ(log.lines().size(), 1);
}

// Both scanners over damaged copies of a formula and of a tagged text: an answer or none,
// never a crash, and the stop index always inside the text.
TEST(MathMLExtension, DamagedInputNeverBreaksTheScanners)
{
    LogCapture quiet;
    const QByteArray good =
        "<apply><eq/><ci type=\"vector\">v</ci><apply><minus/><apply><times/><cn>2</cn>"
        "<ci><msub><mi>a</mi><mi>ij</mi></msub></ci></apply></apply></apply> text "
        "<theorem kind=\"lemma\">A <emphasis>b</emphasis></theorem>";
    forEachDamagedCopy(good, [](const QByteArray &bytes) {
        const QString text = QString::fromUtf8(bytes);
        const auto attributed = core::AttributedString::with(text);
        qsizetype at = 0;
        // The walk ends when no element is found or after 64 elements. The start may equal the
        // length, which the scanners accept.
        for (int guard = 0; guard < 64 && at <= text.size(); ++guard) {
            qsizetype stop = -1;
            core::Ref<core::MutableDictionary> attributes;
            const auto plain = contentsForTagAttributesStartLocationStopLocation(
                text, nullptr, &attributes, at, &stop);
            const auto kept = attributedContentsForTagAttributesStartLocationStopLocation(
                *attributed, nullptr, nullptr, at, nullptr);
            // Both scanners see the same characters from the same start, so they must agree on
            // whether there is an element, though not on its contents.
            ASSERT_EQ(plain.has_value(), bool(kept));
            if (!plain)
                break;
            // An index that did not advance would have the same element read again until the guard
            // ends the loop.
            ASSERT_GT(stop, at);
            ASSERT_LE(stop, text.size());
            at = stop;
        }
    });
}
