/*
 * Checks that attributed strings survive being written as RTF or RTFD and read back, and that the
 * readers cope with hand-written, malformed and damaged input. Helpers build fonts, colours,
 * styles and a small picture, from which the round-trip tests assemble their strings. Two layers
 * are tried: readRTF and readRTFD answer a result with a value or an error, while the initWith
 * functions answer null on failure. RTFD is a folder with its text in TXT.rtf and its pictures
 * beside it, so it is read as serialized data, as a wrapper and as a directory on disk.
 */
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/text/ParagraphStyle.h>
#include <platform/ui/text/RTF.h>
#include <platform/ui/text/TextAttachment.h>
#include <platform/ui/text/TextAttachmentCell.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tests/support/DamagedInput.h>
#include <tests/support/Printers.h>

using namespace ui;
using core::Range;
using core::Ref;

namespace {

// Sets a colour, background or style only when one is given. The round trip compares attributes,
// so a key with a default value would count as a difference.
Ref<core::Dictionary> attributes(const char *font, double size, Ref<Color> colour = {},
                                 Ref<ParagraphStyle> style = {}, Ref<Color> background = {})
{
    auto d = core::MutableDictionary::with();
    d->setObjectForKey(Font::fontWithNameSize(QString::fromLatin1(font), size), FontAttributeName);
    if (colour)
        d->setObjectForKey(colour, ForegroundColorAttributeName);
    if (background)
        d->setObjectForKey(background, BackgroundColorAttributeName);
    if (style)
        d->setObjectForKey(style, ParagraphStyleAttributeName);
    return d;
}

// The same 0, 74 and 6 as the second numbered entry in the hand-written document's colour table,
// so that the two can be compared.
Ref<Color> rawLatexGreen()
{
    return Color::colorWithDeviceRedGreenBlueAlpha(0, 74 / 255.0, 6 / 255.0, 1);
}

// Hands out a copy, so the mutable style it was built from is not shared.
Ref<ParagraphStyle> centred()
{
    auto s = MutableParagraphStyle::with();
    s->setAlignment(TextAlignment::Center);
    return core::cast<ParagraphStyle>(s->copy());
}

// The tab stop and the head indent are both 40, so the text after the bullet's tab lines up with
// the wrapped lines.
Ref<ParagraphStyle> listLevel0()
{
    auto s = MutableParagraphStyle::with();
    s->setFirstLineHeadIndent(20);
    s->setHeadIndent(40);
    s->setTabStops({{TextTabType::LeftTab, 40}});
    s->setParagraphSpacing(6);
    return core::cast<ParagraphStyle>(s->copy());
}

// Encoded in memory, so the tests need no picture on disk. It has to be a real image, since one
// test expects the cell not to show an icon.
Ref<core::Data> pngData()
{
    QImage image(24, 16, QImage::Format_ARGB32);
    image.fill(Qt::darkMagenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return core::Data::with(bytes);
}

} // namespace

TEST(RTF, RunsRoundTrip)
{
    struct Run
    {
        QString text;
        Ref<core::Dictionary> attributes;
    };
    const std::vector<std::vector<Run>> cases = {
        {{"Body text in Helvetica", attributes("Helvetica", 12)}},
        {{"A title\n", attributes("Helvetica-Bold", 15)}, {"body", attributes("Helvetica", 12)}},
        {{"plain ", attributes("Helvetica", 12)},
         {"emphasis", attributes("Times-BoldItalic", 13)},
         {" {braces} \\ back", attributes("Helvetica", 12)}},
        {{"\\newpage", attributes("Courier", 12, rawLatexGreen())}},
        {{"centred\n", attributes("Helvetica", 12, {}, centred())},
         {"left", attributes("Helvetica", 12)}},
        {{QString::fromUtf8("caf\u00e9 \u20ac ") + QString::fromUcs4(U"\U0001D49C") + "\u2028\t.",
          attributes("Helvetica", 12)}},
        {{"\u2022\titem text that is long\n", attributes("Helvetica", 12, {}, listLevel0())},
         {"marked", attributes("Helvetica", 12, {}, {},
                               Color::colorWithDeviceRedGreenBlueAlpha(1, 1, 0, 1))}},
    };
    for (const auto &runs : cases) {
        auto s = core::MutableAttributedString::with();
        for (const Run &r : runs)
            s->appendAttributedString(core::AttributedString::with(r.text, r.attributes));
        // Each case becomes one string of several runs, so the borders between fonts, colours and
        // paragraph styles have to survive as well.
        const QByteArray rtf = writeRTF(*s);
        auto back = readRTF(rtf);
        ASSERT_TRUE(back.ok()) << back.error().toStdString() << "\n" << rtf.toStdString();
        EXPECT_TRUE(back.value()->isEqual(s.get()))
            << back.value()->description().toStdString() << "\n"
            << s->description().toStdString() << "\n"
            << rtf.toStdString();
    }
}

TEST(RTF, RTFDWithAnImageRoundTrips)
{
    auto picture = FileWrapper::initRegularFileWithContents(pngData());
    picture->setPreferredFilename("figure.png");
    auto s = core::MutableAttributedString::with("Figure: ", attributes("Helvetica", 12));
    s->appendAttributedString(
        attributedStringWithAttachment(TextAttachment::initWithFileWrapper(picture)));
    // Runs after the attachment is appended, so that its character gets the font and the centring
    // too while keeping its attachment.
    s->addAttributes(attributes("Helvetica", 12, {}, centred()), {0, s->length()});
    s->appendAttributedString(core::AttributedString::with("\nafter", attributes("Helvetica", 12)));

    // Plain RTF leaves the attachment out.
    auto plain =
        initWithRTFDocumentAttributes(RTFFromRangeDocumentAttributes(*s, {0, s->length()}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->string(), "Figure: \nafter");

    const Ref<core::Data> data = RTFDFromRangeDocumentAttributes(*s, {0, s->length()});
    // The folder takes the picture's preferred name for its entry, but writing must not set a
    // filename on the caller's own wrapper.
    EXPECT_TRUE(picture->filename().isEmpty());
    auto folder = FileWrapper::initWithSerializedRepresentation(data);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->fileWrappers()->objectForKey(QStringLiteral("figure.png")));
    // Starts out non-null, so the check below shows that the call cleared it and did not just
    // leave it alone.
    Ref<core::Dictionary> documentAttributes = core::Dictionary::with({});
    auto back = initWithRTFDDocumentAttributes(data, &documentAttributes);
    ASSERT_TRUE(back);
    EXPECT_FALSE(documentAttributes);
    EXPECT_EQ(back->string(), s->string());
    // "Figure: " is eight characters long, so the attachment is at 8.
    auto attachment =
        core::cast<TextAttachment>(back->attributeAtIndex(AttachmentAttributeName, 8));
    ASSERT_TRUE(attachment && attachment->fileWrapper());
    EXPECT_EQ(attachment->fileWrapper()->regularFileContents()->bytes(),
              picture->regularFileContents()->bytes());
    EXPECT_FALSE(attachment->attachmentCell()->showsIcon());
    auto style = core::cast<ParagraphStyle>(back->attributeAtIndex(ParagraphStyleAttributeName, 8));
    EXPECT_TRUE(style && style->alignment() == TextAlignment::Center);

    // On disk, as the installer reads its pages.
    QTemporaryDir dir;
    const QString path = dir.filePath("Page.rtfd");
    ASSERT_TRUE(folder->writeToFileAtomicallyUpdateFilenames(path, true, false));
    // The same function reads the .rtfd directory here and the single .rtf file below.
    auto fromDisk = initWithPathDocumentAttributes(path);
    ASSERT_TRUE(fromDisk);
    EXPECT_EQ(fromDisk->string(), s->string());
    QFile rtf(dir.filePath("Page.rtf"));
    ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
    rtf.write(writeRTF(*s));
    // Closing writes out what QFile still buffers; before that, a reader could find the file
    // incomplete.
    rtf.close();
    auto fromRTF = initWithPathDocumentAttributes(rtf.fileName());
    ASSERT_TRUE(fromRTF);
    EXPECT_EQ(fromRTF->string(), "Figure: \nafter");
}

TEST(RTF, AHandWrittenDocumentReads)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\unknownheader2580\n"
        "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\\f1\\fnil\\fcharset0 Times-BoldItalic;}\n"
        "{\\colortbl;\\red255\\green255\\blue255;\\red0\\green74\\blue6;}\n"
        "{\\*\\expandedcolortbl;;\\csgenericrgb\\c0\\c29020\\c2353;}\n"
        "{\\info{\\author Someone}}\n"
        "\\pard\\tx560\\tx1120\\pardirnatural\\qc\\partightenfactor0\n\n"
        "\\f0\\fs24 \\cf0 Caf\\'e9 \\u8364? {\\f1\\fs26 bold}\\par\n"
        "\\pard\\li400\\fi-200 \\cf2 next\\tab x\\line y\\unknownword123 z}\n";
    auto read = readRTF(rtf);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    const Ref<core::AttributedString> s = read.value();
    EXPECT_EQ(s->string(), QString::fromUtf8("Caf\u00e9 \u20ac bold\nnext\tx\u2028yz"));
    EXPECT_EQ(s->attributeAtIndex(FontAttributeName, 0), Font::fontWithNameSize("Helvetica", 12));
    // "Café € " is seven characters long, so 7 is the b of "bold", and 12 further down is the n of
    // "next".
    EXPECT_EQ(s->attributeAtIndex(FontAttributeName, 7),
              Font::fontWithNameSize("Times-BoldItalic", 13));
    auto first = core::cast<ParagraphStyle>(s->attributeAtIndex(ParagraphStyleAttributeName, 0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->alignment(), TextAlignment::Center);
    // \pard comes first in the line, so the two \tx stops set after it stay.
    EXPECT_EQ(first->tabStops().size(), 2u);
    auto second = core::cast<ParagraphStyle>(s->attributeAtIndex(ParagraphStyleAttributeName, 12));
    ASSERT_TRUE(second);
    // RTF lengths are twips, twenty to a point: \li400 is 20 points, and \fi-200 pulls the first
    // line back to 10.
    EXPECT_EQ(second->headIndent(), 20);
    EXPECT_EQ(second->firstLineHeadIndent(), 10);
    EXPECT_TRUE(
        core::isEqual(s->attributeAtIndex(ForegroundColorAttributeName, 12), rawLatexGreen()));
    // \cf0 picks the automatic colour, which is kept as no attribute at all.
    EXPECT_FALSE(s->attributeAtIndex(ForegroundColorAttributeName, 0));
}

TEST(RTF, MalformedInputAnswersNil)
{
    // The 300 inner groups are balanced, so only their depth can get this one refused.
    const QByteArray deep = "{\\rtf1 " + QByteArray(300, '{') + "x" + QByteArray(300, '}') + "}";
    // Besides broken structure, the cases hold a control word of 40 letters and a number too large
    // for 32 bits; both count as errors and are not cut short.
    const QByteArray cases[] = {
        "",
        "plain text",
        "{\\rtf1 unbalanced",
        "{\\rtf1 closed twice}}",
        "{\\rtf1 bad escape \\'zq}",
        "{\\rtf1 cut escape \\'4",
        "{\\rtf1 ends in a control word \\",
        deep,
        "{\\rtf1 \\" + QByteArray(40, 'a') + " long word}",
        "{\\rtf1 \\fs123456789012345 long number}",
        "{\\rtf1 text} and more",
    };
    for (const QByteArray &c : cases) {
        auto read = readRTF(c);
        EXPECT_FALSE(read.ok()) << c.left(60).toStdString();
        // The same bytes have to give null here wherever readRTF gives an error.
        EXPECT_FALSE(initWithRTFDocumentAttributes(core::Data::with(c)))
            << c.left(60).toStdString();
    }
    // Well-formed RTF, but neither a serialized folder nor, in the next check, a directory
    // wrapper.
    EXPECT_FALSE(initWithRTFDDocumentAttributes(core::Data::with("{\\rtf1 not a folder}")));
    EXPECT_FALSE(initWithRTFDFileWrapperDocumentAttributes(
        FileWrapper::initRegularFileWithContents(core::Data::with("{\\rtf1 x}"))));
}

TEST(RTF, AttachmentNamesOutsideTheFolderAreRefused)
{
    auto files = core::MutableDictionary::with();
    files->setObjectForKey(FileWrapper::initRegularFileWithContents(pngData()),
                           QStringLiteral("figure.png"));
    // The first name climbs out of the folder, the second goes into a subfolder and the third is
    // the text file itself. Only the last names a picture beside the text.
    files->setObjectForKey(FileWrapper::initRegularFileWithContents(core::Data::with(
                               "{\\rtf1{\\fonttbl\\f0 Helvetica;}"
                               "{{\\NeXTGraphic ../figure.png \\width480 \\height320}\\'ac}"
                               "{{\\NeXTGraphic sub/figure.png \\width480 \\height320}\\'ac}"
                               "{{\\NeXTGraphic TXT.rtf \\width480 \\height320}\\'ac}"
                               "{{\\NeXTGraphic figure.png \\width480 \\height320}\\'ac}}")),
                           QStringLiteral("TXT.rtf"));
    auto read = readRTFD(*FileWrapper::initDirectoryWithFileWrappers(files));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    // A refused name leaves no character behind and does not fail the document, so one attachment
    // of four remains.
    EXPECT_EQ(read.value()->string(), QString(AttachmentCharacter));
}

TEST(RTF, DamagedInputNeverCrashes)
{
    auto s = core::MutableAttributedString::with("Title\n", attributes("Helvetica-Bold", 15));
    s->appendAttributedString(
        core::AttributedString::with(QString::fromUtf8("caf\u00e9 \u20ac {x}\tend\n"),
                                     attributes("Courier", 12, rawLatexGreen(), listLevel0())));
    auto picture = FileWrapper::initRegularFileWithContents(pngData());
    picture->setPreferredFilename("figure.png");
    s->appendAttributedString(
        attributedStringWithAttachment(TextAttachment::initWithFileWrapper(picture)));
    const Ref<FileWrapper> folder = writeRTFD(*s);
    auto text =
        core::cast<FileWrapper>(folder->fileWrappers()->objectForKey(QStringLiteral("TXT.rtf")));
    ASSERT_TRUE(text);
    const QByteArray rtf = text->regularFileContents()->bytes();
    ASSERT_FALSE(rtf.isEmpty());
    int read = 0;
    forEachDamagedCopy(rtf, [&](const QByteArray &bad) {
        // The callback supplies an attachment for whatever name comes up, so the reader gets past
        // the graphics without a folder.
        if (readRTF(bad, [](const QString &) { return core::make<TextAttachment>(); }).ok())
            ++read;
    });
    // Some copies have to read to the end; if all were turned away, the loop would hardly test the
    // parser.
    EXPECT_GT(read, 0);
    const QByteArray rtfd = folder->serializedRepresentation()->bytes();
    // Damages the serialized folder as well. Null and a document are both acceptable answers, so
    // the result is dropped and only a crash would count.
    forEachDamagedCopy(
        rtfd,
        [&](const QByteArray &bad) { (void)initWithRTFDDocumentAttributes(core::Data::with(bad)); },
        Damage{.copies = 1000, .truncationStep = 7});
}

// A paragraph takes the style of its first character wherever the style changes inside it.
TEST(RTF, AParagraphKeepsTheStyleItBeganWith)
{
    struct Case
    {
        QByteArray rtf;
        QString text;
        std::vector<bool> centred; // per character
    };
    const Case cases[] = {
        {"{\\rtf1 ab \\qc cd\\par ef}", "ab cd\nef", {0, 0, 0, 0, 0, 0, 1, 1}},
        {"{\\rtf1 \\qc ab {\\ql cd}\\par\\pard ef}", "ab cd\nef", {1, 1, 1, 1, 1, 1, 0, 0}},
        {"{\\rtf1 \\qc a\\par\\pard b}", "a\nb", {1, 1, 0}},
        {"{\\rtf1 \\qc a\\u13?\\pard\\u10?b}", "a\r\nb", {1, 1, 1, 0}},
    };
    for (const Case &c : cases) {
        auto read = readRTF(c.rtf);
        ASSERT_TRUE(read.ok()) << c.rtf.toStdString();
        const Ref<core::AttributedString> s = read.value();
        // Has to stop the test on a wrong text, since the loop below uses the string's length to
        // index centred.
        ASSERT_EQ(s->string(), c.text) << c.rtf.toStdString();
        for (qsizetype i = 0; i < s->length(); ++i) {
            auto style =
                core::cast<ParagraphStyle>(s->attributeAtIndex(ParagraphStyleAttributeName, i));
            EXPECT_EQ(style && style->alignment() == TextAlignment::Center, c.centred[size_t(i)])
                << c.rtf.toStdString() << " at " << i;
        }
    }
}
