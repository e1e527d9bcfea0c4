/*
 * Exercises a LayoutManager through the text document it mirrors and through the geometry it
 * answers. Edits go in through a TextStorage; the tests then read back the mirror, line
 * rectangles, hit tests or the operations a RecordingCanvas noted while glyphs were drawn.
 * Character and glyph indices are used side by side as the same numbers, which depends on the
 * mirror holding one character for each one in the storage. The early tests guard that rule
 * against single edits and random batches, and the later ones build on it for attachments,
 * indents, preedit text and wrapping.
 */
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/RecordingCanvas.h>
#include <platform/ui/graphics/StringDrawing.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/text/LayoutManager.h>
#include <platform/ui/text/ParagraphStyle.h>
#include <platform/ui/text/TextAttachment.h>
#include <platform/ui/text/TextAttachmentCell.h>
#include <platform/ui/text/TextContainer.h>
#include <platform/ui/text/TextStorage.h>

#include <platform/core/values/Dictionary.h>

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

#include <tests/support/Printers.h>

using namespace ui;
using core::Range;
using core::Rect;
using core::Ref;
using core::Size;

namespace {

Ref<core::Dictionary> helvetica()
{
    return core::Dictionary::with({{FontAttributeName, Font::fontWithNameSize("Helvetica", 12)}});
}

struct Laid
{
    Ref<TextStorage> storage = TextStorage::with();
    Ref<LayoutManager> manager = core::make<LayoutManager>();
    Ref<TextContainer> container;

    explicit Laid(double width = 400)
        : container(TextContainer::initWithContainerSize({width, 1.0e7}))
    {
        manager->addTextContainer(container);
        storage->addLayoutManager(manager);
    }
};

// The mirror's text for the model's: one character each.
QString mapped(const QString &s)
{
    // QTextDocument keeps U+FDD0 and U+FDD1 for the bounds of its own frames, so these two cannot
    // stand in the mirror as text and are expected as U+FFFD.
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A CR LF pair is one paragraph break but two positions, so its CR becomes a zero-width
        // space and only the LF breaks: "a\r\nb" maps to a, U+200B, U+2029, b. A CR without a LF
        // after it breaks by itself.
        if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n')
            out += QChar(0x200B);
        else if (c == u'\n' || c == u'\r')
            out += QChar(QChar::ParagraphSeparator);
        else if (c == QChar(0xFDD0) || c == QChar(0xFDD1))
            out += QChar(QChar::ReplacementCharacter);
        else
            out += c;
    }
    return out;
}

// Compares length, characters and paragraph alignment. A failed ASSERT leaves only this function,
// so a caller that wants to stop has to ask HasFailure itself.
void expectMirrorHoldsTheModel(const Laid &s, const char *what)
{
    const QTextDocument &mirror = s.manager->mirror();
    // A QTextDocument counts a closing paragraph separator even when it is empty, hence the one
    // taken off.
    ASSERT_EQ(mirror.characterCount() - 1, s.storage->length()) << what;
    const QString text = mirror.toRawText(), expected = mapped(s.storage->string());
    // Walks to the first mismatch, so that a failure shows twelve characters from there instead of
    // two whole documents. Equal texts leave both excerpts empty.
    qsizetype differ = 0;
    while (differ < text.size() && differ < expected.size() && text[differ] == expected[differ])
        ++differ;
    EXPECT_EQ(text.mid(differ, 12), expected.mid(differ, 12)) << what << " at " << differ;
    // Every paragraph's alignment is its first character's.
    for (QTextBlock b = mirror.begin(); b.isValid(); b = b.next()) {
        // After a trailing break the mirror ends in an empty paragraph that has no character in
        // the storage: "a\n" has length 2 and a last block at 2. There is no attribute to ask for
        // there.
        if (b.position() >= s.storage->length())
            break;
        auto style = core::cast<ParagraphStyle>(
            s.storage->attributeAtIndex(ParagraphStyleAttributeName, b.position()));
        // A paragraph without a style counts as not centred.
        const bool centred = style && style->alignment() == TextAlignment::Center;
        EXPECT_EQ(b.blockFormat().alignment() == Qt::AlignHCenter, centred)
            << what << " paragraph at " << b.position();
    }
}

} // namespace

TEST(LayoutManager, TheMirrorHoldsOneCharacterPerModelCharacter)
{
    struct Case
    {
        const char *name;
        std::function<void(TextStorage &)> edit;
    };
    auto centred = MutableParagraphStyle::with();
    centred->setAlignment(TextAlignment::Center);
    // Outside the 16-bit range, so it takes two UTF-16 units and both texts have to grow by two.
    const QString surrogate = QString::fromUcs4(U"\U0001D49C");
    const Case cases[] = {
        {"CR LF",
         [](TextStorage &s) {
             s.replaceCharactersInRange({3, 0}, "\r\n");
         }},
        {"LF after a CR",
         [](TextStorage &s) {
             // The CR is a break of its own until the LF arrives. The second edit does not touch
             // the CR, yet has to turn it into the zero-width half of a pair.
             s.replaceCharactersInRange({3, 0}, "\r");
             s.replaceCharactersInRange({4, 0}, "\n");
         }},
        {"CR before a LF",
         [](TextStorage &s) {
             // The same pair built backwards: the new CR has to be matched with the LF already
             // behind it, or the mirror would show two breaks.
             s.replaceCharactersInRange({3, 0}, "\n");
             s.replaceCharactersInRange({3, 0}, "\r");
         }},
        {"line separator",
         [](TextStorage &s) {
             s.replaceCharactersInRange({2, 0}, "\u2028");
         }},
        {"paragraph separator",
         [](TextStorage &s) {
             s.replaceCharactersInRange({2, 0}, "\u2029x");
         }},
        {"frame marks",
         [](TextStorage &s) {
             s.replaceCharactersInRange({1, 0}, "\uFDD0a\uFDD1");
         }},
        {"surrogate pair",
         [&](TextStorage &s) {
             s.replaceCharactersInRange({4, 0}, surrogate);
         }},
        {"attachments at both ends",
         [](TextStorage &s) {
             s.insertAttributedString(attributedStringWithAttachment(core::make<TextAttachment>()),
                                      0);
             s.appendAttributedString(attributedStringWithAttachment(core::make<TextAttachment>()));
         }},
        {"deletion across paragraphs",
         [](TextStorage &s) {
             // Takes out 5 up to 17, which is a LF, all of "world", its CR LF and "thir", and
             // leaves "Hellod\rfourth".
             s.deleteCharactersInRange({5, 12});
         }},
        {"centred paragraph",
         [&](TextStorage &s) {
             // Styles a single character, but 13 is the t that begins "third", so the mirror's
             // whole paragraph has to be centred.
             s.addAttribute(ParagraphStyleAttributeName, centred, {13, 1});
         }},
        {"scattered insertions in one pass",
         [](TextStorage &s) {
             // The first pass makes the text long, so that the second has edits far apart: at 2,
             // around 3000 and just before the end. The CR at 3000 and the LF at 3001 are separate
             // edits that still have to end up as one pair.
             s.beginEditing();
             s.replaceCharactersInRange({s.length(), 0}, QString(6000, u'x') + "\nend");
             s.endEditing();
             s.beginEditing();
             s.replaceCharactersInRange({2, 0}, "A\n");
             s.replaceCharactersInRange({3000, 1}, "\r");
             s.replaceCharactersInRange({3001, 0}, "\n");
             s.replaceCharactersInRange({s.length() - 1, 0}, "Z\u2029");
             s.endEditing();
         }},
    };
    for (const Case &c : cases) {
        Laid s;
        s.storage->setAttributedString(
            core::AttributedString::with("Hello\nworld\r\nthird\rfourth", helvetica()));
        c.edit(*s.storage);
        // Compared before any layout is asked for, so the mirror has to be up to date as soon as
        // the edit returns. The layout after it shows that the edited document can still be laid
        // out.
        expectMirrorHoldsTheModel(s, c.name);
        s.manager->ensureLayoutForTextContainer(s.container.get());
        EXPECT_GT(s.manager->usedRectForTextContainer(s.container.get()).size.height, 0) << c.name;
    }
}

TEST(LayoutManager, RandomPassesKeepTheMirror)
{
    // A fixed seed gives the same edits on every run, so a failing round can be repeated.
    QRandomGenerator random(22);
    const QString pieces[] = {"a",  "bc", "\n",     "\r",     "\r\n", "\u2029",          "\u2028",
                              "xy", "\t", "\uFDD0", "\uFFFC", "é",    "long words here "};
    auto centred = MutableParagraphStyle::with();
    centred->setAlignment(TextAlignment::Center);
    // One storage serves all the rounds, so each pass starts from whatever text and styles the
    // earlier ones left.
    Laid s(200);
    for (int round = 0; round < 150; ++round) {
        const int edits = 1 + int(random.bounded(4));
        s.storage->beginEditing();
        for (int e = 0; e < edits; ++e) {
            const qsizetype length = s.storage->length();
            // The position may equal the length, which makes the edit an append.
            const qsizetype at = length ? qsizetype(random.bounded(int(length + 1))) : 0;
            // Between 0 and 3 characters, trimmed to what is left: with length 10 and position 9,
            // a cut of 3 becomes 1.
            const qsizetype cut = std::min<qsizetype>(random.bounded(4), length - at);
            switch (random.bounded(3)) {
            case 0:
                // The 13 is the number of entries in pieces and has to change along with the
                // array.
                s.storage->replaceCharactersInRange({at, cut}, pieces[random.bounded(13)]);
                break;
            case 1:
                s.storage->deleteCharactersInRange({at, cut});
                break;
            default:
                if (cut > 0)
                    s.storage->addAttribute(ParagraphStyleAttributeName, centred, {at, cut});
                break;
            }
        }
        s.storage->endEditing();
        expectMirrorHoldsTheModel(s, "random pass");
        // Stops at the first bad round, while the storage still holds the text that went wrong.
        if (HasFailure())
            FAIL() << "round " << round << ": " << s.storage->string().toStdString();
    }
}

namespace {

// A cell of a given size and depth below the baseline that records where it is drawn.
class DepthCell : public TextAttachmentCell
{
public:
    DepthCell(Size size, double depth) : _size(size), _depth(depth) {}
    Size cellSize() const override { return _size; }
    // A negative y puts the cell's bottom edge below the baseline by that depth.
    core::Point cellBaselineOffset() const override { return {0, -_depth}; }
    void drawWithFrame(const Rect &frame, View *) override { drawnAt = frame; }
    // Overwritten by each draw, so it holds the latest frame.
    Rect drawnAt;

private:
    Size _size;
    double _depth;
};

// The baseline of the glyphs drawn: the y of the first showGlyph.
double drawnBaseline(const RecordingCanvas &canvas)
{
    // The canvas notes its operations as strings; the two captures are x and y. Being static, the
    // pattern is built once for all calls.
    static const QRegularExpression at(
        QStringLiteral("^showGlyph .* at \\{([-0-9.e]+), ([-0-9.e]+)\\}"));
    for (const QString &op : canvas.operations()) {
        const auto m = at.match(op);
        if (m.hasMatch())
            return m.captured(2).toDouble();
    }
    // Nothing matched, so no glyph was drawn.
    return -1;
}

} // namespace

TEST(LayoutManager, CellsSitTheirDepthBelowTheBaseline)
{
    struct Case
    {
        Size size;
        double depth;
    };
    // The depths run from none to the cell's whole height. A cell 30 high with depth 8 has to be
    // drawn with its top 22 above the baseline.
    const Case cases[] = {
        {{70, 30}, 0}, {{70, 30}, 8}, {{70, 30}, 30}, {{10, 4}, 2}, {{20, 60}, 25}};
    for (const Case &c : cases) {
        Laid s;
        auto attachment = core::make<TextAttachment>();
        auto cell = core::make<DepthCell>(c.size, c.depth);
        attachment->setAttachmentCell(cell);
        s.storage->setAttributedString(core::AttributedString::with("ab", helvetica()));
        // The cell becomes character 1, between a and b, so that letters on the same line give a
        // baseline to measure against.
        s.storage->insertAttributedString(attributedStringWithAttachment(attachment), 1);
        RecordingCanvas canvas(true);
        GraphicsContext context(canvas);
        GraphicsContext::Scope current(context);
        // Drawing at {10, 20} moves the recorded positions down by 20. The line rectangle stays in
        // container coordinates, which is why 20 is added to it below.
        s.manager->drawGlyphsForGlyphRangeAtPoint({0, 3}, {10, 20});
        const double baseline = drawnBaseline(canvas);
        const Rect line = s.manager->lineFragmentRectForGlyphAtIndexEffectiveRange(1, nullptr);
        EXPECT_EQ(cell->drawnAt.size, c.size);
        EXPECT_DOUBLE_EQ(cell->drawnAt.origin.y, baseline - (c.size.height - c.depth))
            << c.size.height << " " << c.depth;
        // The line needs room for the depth below the baseline and for the rest of the cell above
        // it; 1e-9 absorbs rounding.
        EXPECT_GE(line.origin.y + line.size.height + 20 - baseline, c.depth - 1e-9);
        EXPECT_GE(baseline - (line.origin.y + 20), c.size.height - c.depth - 1e-9);
        EXPECT_EQ(s.manager->attachmentSizeForGlyphAtIndex(1), c.size);
        // The letter a is no attachment, and a size of (-1, -1) says so.
        EXPECT_EQ(s.manager->attachmentSizeForGlyphAtIndex(0), Size(-1, -1));
    }
}

TEST(LayoutManager, TextIsAsWideAsStringDrawingMeasuresIt)
{
    Laid s;
    s.storage->setAttributedString(core::AttributedString::with("Quillary", helvetica()));
    const Rect r = s.manager->boundingRectForGlyphRangeInTextContainer({0, 8}, s.container.get());
    const double expected = sizeWithAttributes("Quillary", helvetica()).width;
    // Allows each of the eight letters to be off by a 64th, the step of Qt's fixed-point text
    // metrics.
    EXPECT_NEAR(r.size.width, expected, 8.0 / 64);
    // Text starts after the container's padding, not at 0.
    EXPECT_DOUBLE_EQ(r.origin.x, s.container->lineFragmentPadding());
}

TEST(LayoutManager, ListParagraphsIndentByTheirLevel)
{
    Laid s;
    auto list = MutableParagraphStyle::with();
    // Level 0 puts the bullet at 20 and the text at 40; the same formulas give 60 and 80 for level
    // 1.
    const int level = 0;
    list->setFirstLineHeadIndent((2 * level + 1) * 20.0);
    list->setHeadIndent((2 * level + 2) * 20.0);
    list->setTabStops({{TextTabType::LeftTab, (2 * level + 2) * 20.0}});
    QString words;
    for (int i = 0; i < 30; ++i)
        words += "several words ";
    s.storage->setAttributedString(core::AttributedString::with("plain\n•\t" + words, helvetica()));
    // "plain\n" fills 0 to 5, so the list paragraph has its bullet at 6, its tab at 7 and its
    // first word at 8.
    s.storage->addAttribute(ParagraphStyleAttributeName, list, {6, s.storage->length() - 6});
    // This x already includes the padding, so the indents are checked as distances from it.
    const double plain = s.manager->rectForCharacterAtIndex(0).origin.x;
    EXPECT_DOUBLE_EQ(s.manager->rectForCharacterAtIndex(6).origin.x, plain + 20);
    // The tab takes the text to the head indent.
    EXPECT_NEAR(s.manager->rectForCharacterAtIndex(8).origin.x, plain + 40, 0.01);
    Range first;
    (void)s.manager->lineFragmentRectForGlyphAtIndexEffectiveRange(6, &first);
    // The words must overflow the first line, or first.max() would name no character to ask about.
    // The second line starts at the head indent of 40, not at the bullet's 20.
    ASSERT_LT(first.max(), s.storage->length());
    EXPECT_DOUBLE_EQ(s.manager->rectForCharacterAtIndex(first.max()).origin.x, plain + 40);
}

TEST(LayoutManager, PointsFindGlyphsAndWideAttachmentsScaleDown)
{
    Laid s(200);
    s.storage->setAttributedString(core::AttributedString::with("one\ntwo", helvetica()));
    // Character 5 is the w of "two"; the point taken from its rectangle has to lead back to it.
    const Rect w = s.manager->rectForCharacterAtIndex(5);
    EXPECT_EQ(s.manager->glyphIndexForPointInTextContainer(
                  {w.origin.x + 1, w.origin.y + w.size.height / 2}, s.container.get()),
              5);
    // Right of a line's text the hit falls on its line break, character 3. Far below the text it
    // falls on the last character, 6.
    EXPECT_EQ(s.manager->glyphIndexForPointInTextContainer({150, 2}, s.container.get()), 3);
    EXPECT_EQ(s.manager->glyphIndexForPointInTextContainer({150, 500}, s.container.get()), 6);
    EXPECT_EQ(s.manager->characterIndexForPoint({150, 2}), 3);

    auto attachment = core::make<TextAttachment>();
    attachment->setAttachmentCell(core::make<DepthCell>(Size(400, 100), 0));
    s.storage->appendAttributedString(attributedStringWithAttachment(attachment));
    EXPECT_EQ(s.manager->defaultAttachmentScaling(), ImageScaling::ProportionallyDown);
    // The cell is 400 by 100 and gets 190 of the container's 200. The factor 190 / 400 brings the
    // height to 47.5, so the proportions stay.
    EXPECT_EQ(s.manager->attachmentSizeForGlyphAtIndex(7), Size(190, 47.5));
    // A size set by hand wins over the scaling. The range also covers the letters, though only
    // glyph 7 is an attachment.
    s.manager->setAttachmentSizeForGlyphRange({50, 20}, {0, 8});
    EXPECT_EQ(s.manager->attachmentSizeForGlyphAtIndex(7), Size(50, 20));
    EXPECT_DOUBLE_EQ(s.manager->rectForCharacterAtIndex(7).size.width, 50);
    // A new container width calls for a new layout, and the size set by hand has to outlast it.
    s.container->setContainerSize({1000, 1.0e7});
    EXPECT_EQ(
        s.manager->boundingRectForGlyphRangeInTextContainer({7, 1}, s.container.get()).size.width,
        50);
}

TEST(LayoutManager, PreeditTextLivesInTheLayoutOnly)
{
    Laid s;
    s.storage->setAttributedString(core::AttributedString::with("abcd", helvetica()));
    const Rect c = s.manager->rectForCharacterAtIndex(2);
    const double b = s.manager->rectForCharacterAtIndex(1).origin.x;
    // Draws the storage's four characters and counts the glyphs that reach the canvas.
    auto glyphsDrawn = [&] {
        RecordingCanvas canvas(true);
        GraphicsContext context(canvas);
        GraphicsContext::Scope current(context);
        s.manager->drawGlyphsForGlyphRangeAtPoint({0, 4}, {0, 0});
        return canvas.operations().filter(QStringLiteral("showGlyph")).size();
    };
    EXPECT_EQ(glyphsDrawn(), 4);
    // The preedit goes in front of c, so c moves right while b stays, and neither the storage nor
    // the mirror changes.
    s.manager->setPreeditText(2, "xyz");
    EXPECT_EQ(s.storage->string(), "abcd");
    EXPECT_EQ(s.manager->mirror().toRawText(), "abcd");
    const Rect shifted = s.manager->rectForCharacterAtIndex(2);
    EXPECT_GT(shifted.origin.x, c.origin.x + 10);
    EXPECT_DOUBLE_EQ(s.manager->rectForCharacterAtIndex(1).origin.x, b);
    // The moved c is fifth or later in the layout but still answers its storage index, 2.
    EXPECT_EQ(s.manager->characterIndexForPoint({shifted.origin.x + 1, c.origin.y + 2}), 2);
    EXPECT_EQ(s.manager->glyphIndexForPointInTextContainer({shifted.origin.x + 1, c.origin.y + 2},
                                                           s.container.get()),
              2);
    // The range is still {0, 4} in storage terms, yet the three preedit glyphs are drawn along
    // with it: 4 + 3.
    EXPECT_EQ(glyphsDrawn(), 7);
    // An empty text takes the preedit away, even though it names position 0 and not 2.
    s.manager->setPreeditText(0, QString());
    EXPECT_DOUBLE_EQ(s.manager->rectForCharacterAtIndex(2).origin.x, c.origin.x);
    EXPECT_EQ(glyphsDrawn(), 4);
}

TEST(LayoutManager, AWrappedAttachmentLeavesItsHeightOffTheLineItLeft)
{
    Laid s(300);
    // The height of a line of plain text at the same width, measured in a separate layout as the
    // yardstick for the first line.
    const double textLine = [&] {
        Laid plain(300);
        plain.storage->setAttributedString(core::AttributedString::with("words", helvetica()));
        return plain.manager->lineFragmentRectForGlyphAtIndexEffectiveRange(0, nullptr).size.height;
    }();
    s.storage->setAttributedString(core::AttributedString::with("some words before ", helvetica()));
    auto attachment = core::make<TextAttachment>();
    // A width of 250 fits on a line of 300 by itself but not after the words, so the cell has to
    // wrap and take its height of 200 with it.
    attachment->setAttachmentCell(core::make<DepthCell>(Size(250, 200), 0));
    s.storage->appendAttributedString(attributedStringWithAttachment(attachment));
    s.storage->appendAttributedString(core::AttributedString::with(" after", helvetica()));
    // "some words before " is 18 characters long, so the attachment is character 18.
    const qsizetype at = 18;
    Range first, second;
    const Rect r1 = s.manager->lineFragmentRectForGlyphAtIndexEffectiveRange(0, &first);
    const Rect r2 = s.manager->lineFragmentRectForGlyphAtIndexEffectiveRange(at, &second);
    EXPECT_EQ(first, Range(0, at));
    EXPECT_EQ(second.location, at);
    EXPECT_DOUBLE_EQ(r1.size.height, textLine);
    EXPECT_DOUBLE_EQ(r2.origin.y, r1.maxY());
    // The cell stands on the baseline, so the line is at least 200 high; what the text adds below
    // must come to less than a full text line.
    EXPECT_GE(r2.size.height, 200);
    EXPECT_LT(r2.size.height, 200 + textLine);
    // Carets and points agree with the lines.
    for (qsizetype i : {qsizetype(0), qsizetype(5), at - 1}) {
        const Rect caret = s.manager->rectForCharacterAtIndex(i);
        EXPECT_EQ(caret.origin.y, r1.origin.y) << i;
        EXPECT_EQ(caret.size.height, r1.size.height) << i;
        EXPECT_EQ(s.manager->characterIndexForPoint({caret.midX(), caret.midY()}), i) << i;
    }
    const Rect object = s.manager->rectForCharacterAtIndex(at);
    EXPECT_EQ(object.origin.y, r2.origin.y);
    EXPECT_EQ(object.size.height, r2.size.height);
    EXPECT_EQ(s.manager->characterIndexForPoint({object.origin.x + 10, r2.midY()}), at);
    // One point lies just under the first line and one just above the end of the second. Both
    // belong to the tall line and have to find the same glyph.
    EXPECT_EQ(
        s.manager->glyphIndexForPointInTextContainer({290, r1.maxY() + 1}, s.container.get()),
        s.manager->glyphIndexForPointInTextContainer({290, r2.maxY() - 1}, s.container.get()));
    EXPECT_LE(s.manager->characterIndexForPoint({290, r1.maxY() - 1}), at);
    // The text of the first line sits on its own baseline.
    RecordingCanvas canvas(true);
    GraphicsContext context(canvas);
    GraphicsContext::Scope current(context);
    s.manager->drawGlyphsForGlyphRangeAtPoint({0, at}, {0, 0});
    // Had the first line kept the cell's height, its baseline would lie far below a text line's
    // height.
    EXPECT_LT(drawnBaseline(canvas), textLine);
    // The used height ends with the second line, so " after" has to fit beside the cell.
    EXPECT_EQ(s.manager->usedRectForTextContainer(s.container.get()).size.height, r2.maxY());
}
