// Outside input that reaches the text system damaged: attributed strings that the readers
// made of damaged RTF, or that carry values of the wrong kinds, are laid out and drawn; RTF,
// RTFD and file lists come in through the pasteboard and drops. Nothing may crash; these
// run under AddressSanitizer too.
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ImageView.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/RecordingCanvas.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/pasteboard/FileNameList.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/testing/FakeDraggingInfo.h>
#include <platform/ui/text/LayoutManager.h>
#include <platform/ui/text/ParagraphStyle.h>
#include <platform/ui/text/RTF.h>
#include <platform/ui/text/TextAttachment.h>
#include <platform/ui/text/TextContainer.h>
#include <platform/ui/text/TextStorage.h>
#include <platform/ui/text/TextView.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <tests/support/DamagedInput.h>
#include <tests/support/Printers.h>

#include <algorithm>
#include <functional>

using namespace ui;
using core::Ref;

namespace {

Ref<core::Dictionary> attributes(const char *font, double size)
{
    return core::Dictionary::with(
        {{FontAttributeName, Font::fontWithNameSize(QString::fromLatin1(font), size)}});
}

// A text with what the readers make: fonts, a colour, an indented paragraph with tabs, a
// right-to-left word, and an attachment of a file.
Ref<core::AttributedString> goodText()
{
    // The title with its line end takes 8 characters, positions 0 to 7. The ranges used by the
    // tests below count from there, so a change to this text moves what they hit.
    auto s = core::MutableAttributedString::with("A title\n", attributes("Helvetica-Bold", 15));
    auto style = MutableParagraphStyle::with();
    style->setHeadIndent(30);
    // The first line starts left of the following ones, 10 against 30, so wrapping the body uses
    // both indents.
    style->setFirstLineHeadIndent(10);
    style->setTabStops({{TextTabType::LeftTab, 40}, {TextTabType::RightTab, 120}});
    auto body = core::cast<core::MutableDictionary>(attributes("Times-Roman", 12)->mutableCopy());
    body->setObjectForKey(style->copy(), ParagraphStyleAttributeName);
    body->setObjectForKey(Color::redColor(), ForegroundColorAttributeName);
    // The narrow literal holds its escapes as UTF-8, hence the decoding by fromUtf8. The four
    // Hebrew letters between Latin words make the line mix both directions.
    s->appendAttributedString(core::AttributedString::with(
        QString::fromUtf8("body\ttext \u05E9\u05DC\u05D5\u05DD caf\u00e9 with a figure "), body));
    // A PDF header with no document behind it: enough to have a file with contents to attach, with
    // no picture to be had from it.
    auto file = FileWrapper::initRegularFileWithContents(core::Data::with("%PDF-1.4\n"));
    file->setPreferredFilename("figure.pdf");
    s->appendAttributedString(
        attributedStringWithAttachment(TextAttachment::initWithFileWrapper(file)));
    s->appendAttributedString(core::AttributedString::with(" end\n", attributes("Courier", 12)));
    return s;
}

// Lays the text out in a container 300 points wide, asks the geometry and draws it all.
void layOutAndDraw(const Ref<core::AttributedString> &text)
{
    auto storage = core::make<TextStorage>();
    auto manager = core::make<LayoutManager>();
    storage->addLayoutManager(manager);
    // The height is far beyond what ordinary text needs, so the width alone shapes the lines.
    auto container = core::make<TextContainer>(core::Size(300, 1e7));
    manager->addTextContainer(container);
    storage->setAttributedString(text);
    // Layout is completed before the used rectangle and the glyph count are read, as the loops
    // below take their bounds from both.
    manager->ensureLayoutForTextContainer(container.get());
    const core::Rect used = manager->usedRectForTextContainer(container.get());
    const qsizetype n = manager->numberOfGlyphs();
    // Probes start above the text and go on below it, to cover points that hit no line. The step
    // grows with the height to bound the work: a used height of 120 gives steps of 7 and 20
    // probes, while 6000 gives steps of 100 and 61 probes.
    for (double y = -5; y <= used.maxY() + 10; y += std::max(7.0, used.maxY() / 60)) {
        const qsizetype glyph =
            manager->glyphIndexForPointInTextContainer({150, y}, container.get());
        // The glyph count itself is accepted as an answer, one past the last glyph.
        EXPECT_LE(glyph, n);
        static_cast<void>(manager->characterIndexForPoint({20, y}));
    }
    // Pairs are asked at every third glyph, and the last may overrun the text: with 10 glyphs, the
    // final range starts at 9 and reaches to 11. The geometry calls must cope with that, and their
    // results are not compared with anything.
    for (qsizetype i = 0; i < n; i += 3) {
        static_cast<void>(
            manager->boundingRectForGlyphRangeInTextContainer({i, 2}, container.get()));
        static_cast<void>(manager->lineFragmentRectForGlyphAtIndexEffectiveRange(i, nullptr));
    }
    RecordingCanvas canvas(true);
    GraphicsContext context(canvas);
    // The drawing calls take no canvas, so the context has to be current while they run. Locals
    // are destroyed in reverse order, so the scope ends before the context and canvas it refers
    // to.
    GraphicsContext::Scope current(context);
    // The background goes first, as it would otherwise cover the glyphs.
    manager->drawBackgroundForGlyphRangeAtPoint({0, n}, {0, 0});
    manager->drawGlyphsForGlyphRangeAtPoint({0, n}, {0, 0});
}

QByteArray goodRTF()
{
    // RTF refers to an attachment by file name, which this callback supplies. The reader has the
    // matching callback, from a name back to an attachment.
    return writeRTF(*goodText(),
                    [](const TextAttachment &) { return QStringLiteral("figure.pdf"); });
}

} // namespace

// What the reader makes of damaged RTF lays out and draws.
TEST(Damaged, ReadStringsLayOutAndDraw)
{
    int laidOut = 0;
    forEachDamagedCopy(
        goodRTF(),
        [&](const QByteArray &bad) {
            // Ignores the name, which may itself be damaged, and gives a small file made in
            // memory. No damaged name is ever looked up on disk.
            auto read = readRTF(bad, [](const QString &) {
                auto file = FileWrapper::initRegularFileWithContents(core::Data::with("x"));
                file->setPreferredFilename("x.txt");
                return TextAttachment::initWithFileWrapper(file);
            });
            // Refusing a damaged copy is a valid outcome; only accepted ones have something to lay
            // out.
            if (!read.ok())
                return;
            layOutAndDraw(read.value());
            ++laidOut;
        },
        Damage{.copies = 400, .truncationStep = 3});
    // Guards the test itself: a reader that refused nearly everything would otherwise pass without
    // any layout having run.
    EXPECT_GT(laidOut, 100);
}

// Attributes of the wrong kinds, attachments where none belong, broken surrogates and
// extreme paragraphs lay out and draw like any text.
TEST(Damaged, StringsWithValuesOfTheWrongKindsLayOutAndDraw)
{
    // Taken from a separate copy of the text. The position also fits the copies damaged below,
    // because goodText builds the same characters on each call.
    const qsizetype attachmentAt = goodText()->string().indexOf(AttachmentCharacter);
    using Change = std::function<void(core::MutableAttributedString &)>;
    // Each entry changes one thing, and its name appears in the trace of a failure. The lambdas
    // that capture the attachment's position do so by reference, so the table must not outlive
    // this function.
    const std::vector<std::pair<const char *, Change>> damages = {
        {"a string for a font",
         [](auto &s) {
             s.addAttribute(FontAttributeName, core::str("Helvetica"), {0, 5});
         }},
        {"a number for a paragraph style",
         [](auto &s) {
             // Twelve characters cover the 8 of the title and 4 of the body, so the bad style sits
             // on one whole paragraph and on the start of another.
             s.addAttribute(ParagraphStyleAttributeName, core::Number::withInt(3), {0, 12});
         }},
        {"a dictionary for a colour",
         [](auto &s) {
             s.addAttribute(ForegroundColorAttributeName, core::Dictionary::with({}), {2, 9});
             s.addAttribute(BackgroundColorAttributeName, core::str("red"), {0, 4});
         }},
        {"a string for the attachment",
         [&](auto &s) {
             // The character is the right one but its value is not an attachment. The two entries
             // after this split the pair: first the character without the attribute, then the
             // attribute on plain letters.
             s.addAttribute(AttachmentAttributeName, core::str("x"), {attachmentAt, 1});
         }},
        {"an attachment character without one",
         [&](auto &s) {
             s.removeAttribute(AttachmentAttributeName, {attachmentAt, 1});
         }},
        {"an attachment on letters",
         [](auto &s) {
             s.addAttribute(AttachmentAttributeName, core::make<TextAttachment>(), {0, 3});
         }},
        {"lone surrogates and control characters",
         [](auto &s) {
             // Two characters are replaced by four. The zero between the high and the low
             // surrogate keeps them from joining into one valid character, and the last one is the
             // right-to-left override, which affects the order of the text after it.
             s.replaceCharactersInRange({1, 2}, QString(QChar(0xD800)) + QChar(0x0000) +
                                                    QChar(0xDC00) + QChar(0x202E));
         }},
        {"extreme indents and tabs",
         [](auto &s) {
             // Against a container 300 wide, these indents leave no usable width for the lines
             // after the first, and the tab stops lie before the start and far beyond the end.
             // Layout must still advance through the text and finish.
             auto style = MutableParagraphStyle::with();
             style->setHeadIndent(1e9);
             style->setFirstLineHeadIndent(-1e9);
             style->setTailIndent(-1e9);
             style->setLineSpacing(1e9);
             style->setTabStops({{TextTabType::DecimalTab, -5}, {TextTabType::CenterTab, 1e12}});
             s.addAttribute(ParagraphStyleAttributeName, style->copy(), {0, s.length()});
         }},
        {"an enormous and a tiny font",
         [](auto &s) {
             // The two ranges touch, so glyphs far wider than the container stand directly beside
             // glyphs of almost no size.
             s.addAttribute(FontAttributeName, Font::fontWithNameSize("Helvetica", 1e5), {0, 3});
             s.addAttribute(FontAttributeName, Font::fontWithNameSize("Helvetica", 1e-5), {3, 3});
         }},
    };
    for (const auto &[name, damage] : damages) {
        SCOPED_TRACE(name);
        // Each entry gets its own copy, so damages do not add up and a failure belongs to the
        // named one alone.
        auto text = core::cast<core::MutableAttributedString>(goodText()->mutableCopy());
        damage(*text);
        layOutAndDraw(text);
    }
}

// Damaged RTF on another program's clipboard pastes what the reader makes of it (or the
// plain text beside it); damaged RTFD reads or is refused; damaged file lists dropped give
// only absolute paths, which a text view refuses and an image view reads as files.
TEST(Damaged, PastesAndDropsTakeOnlyWhatTheyRead)
{
    auto window = core::make<Window>(core::Rect(50, 50, 300, 200), StandardWindowMask);
    auto view = core::make<TextView>(core::Rect(0, 0, 300, 200));
    window->contentView()->addSubview(view);
    window->orderFront(nullptr);
    auto board = Pasteboard::generalPasteboard();
    forEachDamagedCopy(
        goodRTF(),
        [&](const QByteArray &bad) {
            // Handed over to the clipboard below, which then owns and deletes it.
            auto *mime = new QMimeData;
            mime->setData(Pasteboard::mimeTypeForType(RTFPboardType), bad);
            mime->setText(QStringLiteral("plain"));
            QGuiApplication::clipboard()->setMimeData(mime);
            // Emptied before each paste, so that what is measured comes from this copy and not
            // from earlier ones.
            view->setString({});
            view->paste(nullptr);
            // The paste may insert styled text, plain text or nothing; in each case the view and
            // its storage must agree on the length.
            EXPECT_EQ(view->textStorage()->length(), view->string().size());
            static_cast<void>(
                view->layoutManager()->usedRectForTextContainer(view->textContainer()));
        },
        Damage{.copies = 200, .truncationStep = 11});

    const Ref<core::Data> rtfd =
        RTFDFromRangeDocumentAttributes(*goodText(), {0, goodText()->length()});
    ASSERT_TRUE(rtfd);
    forEachDamagedCopy(
        rtfd->bytes(),
        [&](const QByteArray &bad) {
            // A refused copy gives null and is skipped. An accepted one must survive the same
            // layout and drawing as the strings read from RTF.
            if (auto read = initWithRTFDDocumentAttributes(core::Data::with(bad)))
                layOutAndDraw(read);
        },
        Damage{.copies = 300, .truncationStep = 13});

    auto image = core::make<ImageView>(core::Rect(0, 0, 50, 50));
    image->setEditable(true);
    window->contentView()->addSubview(image);
    // File names are registered too, so the refusal expected below cannot be put down to a type
    // the view never registered for.
    view->registerForDraggedTypes({StringPboardType, FilenamesPboardType});
    const QByteArray list = writeFileNameList(
        {QStringLiteral("/tmp/a b/x.png"), QStringLiteral("/no/such/figure.pdf")});
    forEachDamagedCopy(
        list,
        [&](const QByteArray &bad) {
            ui::testing::FakeDraggingInfo info;
            info.pasteboard = Pasteboard::pasteboardWithName(QStringLiteral("DamagedDrop"));
            // The type has to be declared before its data is set, since a pasteboard takes no data
            // for an undeclared type.
            info.pasteboard->declareTypesOwner({FilenamesPboardType}, nullptr);
            // Sets the raw bytes rather than an array of paths, so the damage reaches the reader
            // instead of being replaced by a freshly written list.
            info.pasteboard->setDataForType(core::Data::with(bad), FilenamesPboardType);
            // The list may come back null when nothing in it can be used; if there is one, each
            // entry must be absolute.
            if (auto paths = core::cast<core::Array>(
                    info.pasteboard->propertyListForType(FilenamesPboardType))) {
                for (qsizetype i = 0; i < paths->count(); ++i)
                    EXPECT_TRUE(core::describe(paths->objectAtIndex(i)).startsWith(u'/'));
            }
            const QString before = view->string();
            EXPECT_FALSE(ui::testing::dropOnto(view.get(), info));
            // A refused drop must also leave no trace, such as a path inserted before the refusal.
            EXPECT_EQ(view->string(), before);
            // The result is left open, because a damaged path may or may not name something the
            // image view can read. The drop only has to return.
            static_cast<void>(ui::testing::dropOnto(image.get(), info));
        },
        Damage{.copies = 300});
    window->orderOut(nullptr);
}
