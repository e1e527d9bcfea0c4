// The look-ups of a woken text: the trailing and the look-left rule at the end of the text,
// paragraphs, runs that end a range, titles, attachments, and the fixed values.
#include <document/model/Body.h>
#include <document/model/Link.h>
#include <document/model/Section.h>
#include <document/testing/DocumentFixtures.h>
#include <document/testing/MarkCarrier.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/NSMutableAttributedStringTessalineExtension.h>
#include <document/text/NSStringBibliographyExtension.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/text/TextAttachment.h>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

using namespace tessaline;
using core::Id;
using core::Range;
using core::Ref;

namespace {

// Checks the free functions that look up attributes in a text, mostly through tables of an index
// or range and the expected answer. Model objects are made detached, with an entity name and a
// key, so no database is needed. What matters most is the end of the text, where the index equals
// the length: some look-ups then answer for the character to the left and others give nothing.
// Look-ups that also return a range write it through a pointer, and several cases check what it
// holds after success and after failure.
template <class T> Ref<T> make(const char *entity, long long key)
{
    return documenttesting::detached<T>(QString::fromLatin1(entity), key);
}

// Every look-up at one index, as one line, so that a table compares them all at once.
QString lookUpsAt(const core::AttributedString &s, qsizetype i)
{
    // A missing object prints as a dash, so each line keeps nine columns and a column's place
    // tells which look-up it came from.
    const auto name = [](const Id &o) { return o ? o->className() : QStringLiteral("-"); };
    // Only gives the ranged look-up somewhere to write; it isn't part of the line.
    Range r(99, 99);
    QStringList out;
    out << name(bodyAtIndex(s, i)) << name(sectionAtIndex(s, i))
        << (sectionTitleAtIndex(s, i) ? QStringLiteral("title") : QStringLiteral("-"))
        << name(formulaCarrierAtIndex(s, i)) << name(linkAtIndex(s, i))
        << name(textAttachementAtIndex(s, i)) << name(theoremCarrierAtIndex(s, i))
        << name(theoremCarrierAtIndexLongestEffectiveRange(s, i, &r))
        << name(attributesAtIndex(s, i));
    return out.join(u' ');
}

} // namespace

TEST(NSAttributedStringTessalineExtension, LookUpsAtTheEndAndOnAnEmptyText)
{
    const auto body = make<Body>("Body", 1);
    const auto section = make<Section>("Section", 2);
    const auto link = make<Link>("Reference", 3);
    // One carrier serves the formula, the theorem and the attachment, so the column, not the name,
    // tells them apart.
    const auto carrier = core::make<documenttesting::MarkCarrier>();
    auto s = core::MutableAttributedString::with(QStringLiteral("ab"));
    // Only "b" carries attributes. Index 2, just past it, can therefore get a value only by
    // looking left.
    s->addAttributes(
        core::Dictionary::with({{QYBodyAttributeName, body},
                                {QYSectionAttributeName, section},
                                {QYSectionTitleAttributeName, core::Number::withInt(1)},
                                {QYFormulaAttributeName, carrier},
                                {QYTheoremAttributeName, carrier},
                                {QYLinkAttributeName, link},
                                {ui::AttachmentAttributeName, carrier}}),
        Range(1, 1));
    const auto empty = core::MutableAttributedString::with();

    const struct
    {
        // Plain pointers that own nothing: the texts are held by the variables above for as long
        // as the table is used.
        const core::AttributedString *text;
        qsizetype index;
        const char *expected;
    } cases[] = {
        {s.get(), 1,
         "Body Section title MarkCarrier Reference MarkCarrier MarkCarrier MarkCarrier Dictionary"},
        // Attachments and links end at their last character; a theorem with a range too.
        {s.get(), 2, "Body Section title MarkCarrier - - MarkCarrier - Dictionary"},
        {s.get(), 3, "- - - - - - - - -"},
        {s.get(), -1, "- - - - - - - - -"},
        {empty.get(), 0, "- - - - - - - - -"},
        {empty.get(), 1, "- - - - - - - - -"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lookUpsAt(*c.text, c.index), QString::fromLatin1(c.expected)) << c.index;

    // With no characters the paragraph is empty and both its ends are 0.
    EXPECT_EQ(paragraphStartForIndex(*empty, 0), 0);
    EXPECT_EQ(paragraphStopForIndex(*empty, 0), 0);
    EXPECT_FALSE(anchorSection(*empty));
    EXPECT_EQ(rangeOfTextAttachment(*empty, carrier.get()), Range::notFound());
    EXPECT_FALSE(lastCharacterInRangeAttributeNameAttribute(*empty, Range(0, 0),
                                                            QYLinkAttributeName, nullptr));
    // Unlike the plain title look-up, which finds the title at index 2 in the table, the one with
    // a range doesn't look left. It also takes a null range pointer.
    EXPECT_FALSE(sectionTitleAtIndexLongestEffectiveRange(*s, 2, nullptr));

    // The ranges come with the values, searched over the whole text.
    Range r;
    // Index 2 lies past the last character, so the value and its range come from index 1: the run
    // reported is the "b", location 1 and length 1.
    EXPECT_EQ(formulaCarrierAtIndexLongestEffectiveRange(*s, 2, &r).get(), carrier.get());
    EXPECT_EQ(r, Range(1, 1));
    EXPECT_EQ(bodyAtIndexLongestEffectiveRange(*s, 2, &r).get(), body.get());
    EXPECT_EQ(r, Range(1, 1));
    // Out of the rules the range is left as it was.
    r = Range(7, 7);
    // A caller can't tell failure from the range, which still holds whatever it held before, so
    // the returned value has to be tested first.
    EXPECT_FALSE(linkAtIndexLongestEffectiveRange(*s, 2, &r));
    EXPECT_EQ(r, Range(7, 7));
}

TEST(NSAttributedStringTessalineExtension, Paragraphs)
{
    // The newlines are at 2, 5 and 6 and the length is 9.
    const auto s = core::AttributedString::with(QStringLiteral("ab\ncd\n\nef"));
    const struct
    {
        // The stop is the index of the newline that ends the paragraph, or the length for the last
        // one, so the newline is left out. At 6 the paragraph is empty and start and stop are
        // equal.
        qsizetype index, start, stop;
    } cases[] = {
        {0, 0, 2}, {2, 0, 2}, // at the newline: the paragraph it ends
        {3, 3, 5}, {4, 3, 5}, // just after a newline: that index
        {6, 6, 6}, {7, 7, 9}, {9, 7, 9},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(paragraphStartForIndex(*s, c.index), c.start) << c.index;
        EXPECT_EQ(paragraphStopForIndex(*s, c.index), c.stop) << c.index;
    }
}

TEST(NSAttributedStringTessalineExtension, LastCharacterInRange)
{
    const auto link = make<Link>("Reference", 3);
    auto s = core::MutableAttributedString::with(QStringLiteral("abcdef"));
    // The link covers 1 to 3 and ends at 4. A range is accepted when its first character carries
    // the link and it ends at 4 too: 2 with length 2 passes, 1 with length 2 ends at 3 and
    // doesn't.
    s->addAttribute(QYLinkAttributeName, link, Range(1, 3));
    const struct
    {
        Range range;
        bool expected;
    } cases[] = {
        {{1, 3}, true},  {{2, 2}, true},
        {{3, 1}, true},  {{0, 4}, false}, // no value at the range's start
        {{1, 2}, false},                  // the run reaches past the range
        {{1, 4}, false},                  // the run ends before the range
    };
    for (const auto &c : cases) {
        // A marker that shows whether the call wrote to the value: it must be replaced on success
        // and left alone on failure.
        Id value = core::str(QStringLiteral("untouched"));
        EXPECT_EQ(
            lastCharacterInRangeAttributeNameAttribute(*s, c.range, QYLinkAttributeName, &value),
            c.expected)
            << c.range.toString().toStdString();
        EXPECT_EQ(core::textOf(value) == QLatin1String("untouched"), !c.expected);
    }
}

TEST(NSAttributedStringTessalineExtension, AnchorSectionOfATitleIsItsParent)
{
    auto parent = make<Section>("Section", 10);
    auto child = make<Section>("Section", 11);
    // Sets the parent on the child as well, which is the way the anchor is found from the title's
    // section.
    parent->addObjectToBothSidesOfRelationshipWithKey(child, QStringLiteral("subsections"));
    auto title = core::MutableAttributedString::with(QStringLiteral("Title"));
    // The title attribute is what makes this text a title. The last text below carries the same
    // section without it and anchors in that section itself.
    title->addAttributes(attributesForTitleAtLevel(QStringLiteral("Title"), 1), Range(0, 5));
    title->addAttribute(QYSectionAttributeName, child, Range(0, 5));
    EXPECT_EQ(anchorSection(*title).get(), parent.get());
    // A top section's title has none above it; a body's text anchors in its own section.
    title->addAttribute(QYSectionAttributeName, parent, Range(0, 5));
    EXPECT_FALSE(anchorSection(*title));
    auto text = core::MutableAttributedString::with(QStringLiteral("Text"));
    text->addAttribute(QYSectionAttributeName, child, Range(0, 4));
    EXPECT_EQ(anchorSection(*text).get(), child.get());

    Range r;
    // The title runs over all five characters, but the result is cut to the range searched, here 1
    // to 3.
    EXPECT_TRUE(sectionTitleAtIndexLongestEffectiveRangeInRange(*title, 2, &r, Range(1, 3)));
    EXPECT_EQ(r, Range(1, 3));
}

TEST(NSAttributedStringTessalineExtension, AttachmentsAreFoundByIdentity)
{
    auto first = core::make<ui::TextAttachment>();
    auto second = core::make<ui::TextAttachment>();
    // The finished text is "a", the first attachment, "b", the second attachment, which puts the
    // attachments at 1 and 3.
    auto s = core::MutableAttributedString::with(QStringLiteral("a"));
    s->appendAttributedString(ui::attributedStringWithAttachment(first));
    s->appendAttributedString(core::AttributedString::with(QStringLiteral("b")));
    s->appendAttributedString(ui::attributedStringWithAttachment(second));
    // Both attachments are made alike, so a comparison by content could stop at 1 when asked for
    // the second.
    EXPECT_EQ(rangeOfTextAttachment(*s, second.get()), Range(3, 1));
    EXPECT_EQ(rangeOfTextAttachment(*s, first.get()), Range(1, 1));
    const auto absent = core::make<ui::TextAttachment>();
    EXPECT_EQ(rangeOfTextAttachment(*s, absent.get()).location, Range::NotFound);
    EXPECT_EQ(rangeOfTextAttachment(*s, absent.get()).length, 0);
    EXPECT_EQ(textAttachementAtIndex(*s, 1).get(), first.get());
}

TEST(NSAttributedStringTessalineExtension, FixedValues)
{
    // The size drops by 3 for each level from 21, with no lower limit: level 7 gives 0 and level 8
    // gives -3. As the level is unsigned, the subtraction must not be done in unsigned arithmetic,
    // where 21 - 24 would wrap to a huge number.
    const struct
    {
        unsigned level;
        double size;
    } sizes[] = {{0, 21}, {1, 18}, {3, 12}, {7, 0}, {8, -3}};
    for (const auto &c : sizes)
        EXPECT_EQ(fontSizeForTitleAtLevel(c.level), c.size) << c.level;

    const struct
    {
        int type;
        const char *extension;
    } types[] = {{0, "tiff"}, {1, "bmp"},   {2, "gif"},   {3, "jpg"},
                 {4, "png"},  {5, nullptr}, {-1, nullptr}};
    for (const auto &c : types) {
        const auto extension = extensionForFileType(c.type);
        // A type outside 0 to 4 has no extension object, so both sides fall back to an empty
        // QString.
        EXPECT_EQ(extension ? extension->string() : QString(),
                  c.extension ? QString::fromLatin1(c.extension) : QString())
            << c.type;
    }

    // The text passed in has no effect on the result, which holds the level and nothing else.
    const auto title = attributesForTitleAtLevel(QStringLiteral("ignored"), 2);
    EXPECT_EQ(title->count(), 1);
    EXPECT_EQ(
        core::cast<core::Number>(title->objectForKey(QYSectionTitleAttributeName))->intValue(), 2);
    const auto text = attributesForText();
    EXPECT_EQ(text->count(), 1);
    // Compared by address, so asking for the user font of one size twice has to give the same
    // object.
    EXPECT_EQ(text->objectForKey(ui::FontAttributeName).get(), ui::Font::userFontOfSize(12).get());

    for (const char *name : {"apacite"})
        EXPECT_TRUE(isApaciteStyle(QString::fromLatin1(name)));
    for (const char *name : {"plainnat", "unsrtnat", "abbrvnat", "natbib"})
        EXPECT_TRUE(isNaturalStyle(QString::fromLatin1(name))) << name;
    // The style names must match exactly: a file suffix, a capital letter or an empty name belongs
    // to neither family, and "plain" isn't taken for "plainnat".
    for (const char *name : {"plain", "apacite.bst", "Plainnat", ""}) {
        EXPECT_FALSE(isNaturalStyle(QString::fromLatin1(name))) << name;
        EXPECT_FALSE(isApaciteStyle(QString::fromLatin1(name))) << name;
    }
}

// New characters take the attributes of the first one replaced, or of the one before.
TEST(NSAttributedStringTessalineExtension, SmallEdits)
{
    auto s = core::MutableAttributedString::with(QStringLiteral("ab"));
    s->addAttribute(QYLinkAttributeName, core::str(QStringLiteral("L")), Range(1, 1));
    // Index 2 is the end, where no character is replaced, so "xy" takes the link from the "b"
    // before it and index 3 has it too.
    insertStringAtIndex(*s, QStringLiteral("xy"), 2);
    EXPECT_EQ(s->string(), QStringLiteral("abxy"));
    EXPECT_TRUE(s->attributeAtIndex(QYLinkAttributeName, 3));
    EXPECT_EQ(attributedSubstringToIndex(*s, 2)->string(), QStringLiteral("ab"));
    // Replaces everything from index 0, where "a" has no link, so none of "new" gets one although
    // later characters had it.
    setString(*s, QStringLiteral("new"));
    EXPECT_EQ(s->string(), QStringLiteral("new"));
    EXPECT_FALSE(s->attributeAtIndex(QYLinkAttributeName, 2));
}
