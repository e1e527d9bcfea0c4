/*
 * Drives text storages through edits and checks what their listeners hear, then checks paragraph
 * attributes after an edit, paragraph style values and attachment cells. For the passes, a storage
 * subclass holds the characters and attributes itself and reports each change to the base class,
 * which answers with calls to the delegate, the notifications and the layout manager. These
 * listeners and the storage append to one journal, so comparing it checks content and order
 * together. The journal is global and setup writes to it too, so it has to be cleared just before
 * the edit under test.
 */
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/text/LayoutManager.h>
#include <platform/ui/text/ParagraphStyle.h>
#include <platform/ui/text/TextAttachment.h>
#include <platform/ui/text/TextAttachmentCell.h>
#include <platform/ui/text/TextStorage.h>

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QBuffer>
#include <QTextDocument>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>

#include <tests/support/Printers.h>

using namespace ui;
using core::Range;
using core::Ref;

namespace {

// Its address is also the observer key in the notification centre, so one removeObserver call
// drops both registrations of a case.
QStringList journal;

// A storage keeping its own backing text, announcing each change of characters while the
// old characters are still in place.
class BackedStorage : public TextStorage
{
public:
    // The overrides below read and write only this string, so the base class learns of a change
    // solely through editedRangeChangeInLength.
    Ref<core::MutableAttributedString> backing = core::MutableAttributedString::with();

    const QString &string() const override { return backing->string(); }
    Ref<core::Dictionary> attributesAtIndex(qsizetype index, Range *effective) const override
    {
        return backing->attributesAtIndex(index, effective);
    }
    void replaceCharactersInRange(Range range, const QString &s) override
    {
        // Must come before the replacement, or the quoted text would be the new one: "Hi" over {0,
        // 5} of "Hello world" logs 'Hello', and an insertion logs ''.
        journal << QStringLiteral("will replace %1 '%2'")
                       .arg(range.toString(), backing->string().mid(range.location, range.length));
        backing->replaceCharactersInRange(range, s);
        // The range is in the coordinates of the old text and the delta is new length minus old:
        // "Hi" over {0, 5} gives 2 - 5 = -3, and the pass then shows the range as {0, 2} of the
        // new text.
        editedRangeChangeInLength(TextStorageEditedCharacters, range, s.size() - range.length);
    }
    void setAttributes(const Ref<core::Dictionary> &attributes, Range range) override
    {
        backing->setAttributes(attributes, range);
        editedRangeChangeInLength(TextStorageEditedAttributes, range, 0);
    }
};

QString pass(const char *what, const TextStorage &s)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QLatin1String(what))
        .arg(s.editedMask())
        .arg(s.editedRange().toString())
        .arg(s.changeInLength());
}

class StorageDelegate : public core::Object
{
    CORE_OBJECT(StorageDelegate)
public:
    // Runs after the willProcess line is written, so a change it makes first shows in the
    // didProcess line.
    std::function<void(TextStorage &)> onWill;
};

class RecordingLayoutManager : public LayoutManager
{
public:
    void textStorageEditedRangeChangeInLengthInvalidatedRange(TextStorage *s, unsigned mask,
                                                              Range range, qsizetype delta,
                                                              Range invalidated) override
    {
        journal << QStringLiteral("layout %1 %2 %3").arg(mask).arg(range.toString()).arg(delta);
        // The base call has to stay: it lets the real layout manager follow the edit, and its
        // mirror is compared with the storage after each case.
        LayoutManager::textStorageEditedRangeChangeInLengthInvalidatedRange(s, mask, range, delta,
                                                                            invalidated);
    }
};

} // namespace

// The delegate overrides no virtual methods. Its callbacks are registered under these selector
// strings, so a misspelt one would leave the journal without its line.
CORE_DEFINE_CLASS(StorageDelegate, core::Object, "TextStorageTestDelegate")
{
    c.method("textStorageWillProcessEditing:", [](StorageDelegate &d, const core::Id &storage) {
        auto &s = *core::cast<TextStorage>(storage);
        journal << pass("willProcess", s);
        if (d.onWill)
            d.onWill(s);
    });
    c.method("textStorageDidProcessEditing:", [](StorageDelegate &, const core::Id &storage) {
        journal << pass("didProcess", *core::cast<TextStorage>(storage));
    });
}

// Each case gets a new storage holding "Hello world" and is compared with the whole journal, so an
// extra pass fails just as a missing one does.
TEST(TextStorage, EditsReachTheDelegateAndLayoutInPasses)
{
    struct Case
    {
        const char *name;
        std::function<void(TextStorage &, StorageDelegate &)> edit;
        QStringList expected;
    };
    const Ref<core::Dictionary> red =
        core::Dictionary::with({{QStringLiteral("Color"), core::str(QStringLiteral("red"))}});
    const Case cases[] = {
        {"typing",
         [](TextStorage &s, StorageDelegate &) {
             s.replaceCharactersInRange({5, 0}, "X");
         },
         {"will replace {5, 0} ''", "willProcess 2 {5, 1} 1", "note will", "didProcess 2 {5, 1} 1",
          "note did", "layout 2 {5, 1} 1"}},
        {"attributes only",
         [&](TextStorage &s, StorageDelegate &) {
             s.addAttributes(red, {0, 5});
         },
         {"willProcess 1 {0, 5} 0", "note will", "didProcess 1 {0, 5} 0", "note did",
          "layout 1 {0, 5} 0"}},
        {"five characters by two",
         [](TextStorage &s, StorageDelegate &) {
             s.replaceCharactersInRange({0, 5}, "Hi");
         },
         {"will replace {0, 5} 'Hello'", "willProcess 2 {0, 2} -3", "note will",
          "didProcess 2 {0, 2} -3", "note did", "layout 2 {0, 2} -3"}},
        {"four changes in one bracket",
         [&](TextStorage &s, StorageDelegate &) {
             // Only the outer endEditing runs a pass; the inner one closes silently. The changes
             // add up: +1 for "A", -2 for "ll", 0 for the attributes and +1 for "Z" give 0, and
             // their ranges merge into {0, 11}, the whole new text.
             s.beginEditing();
             s.replaceCharactersInRange({0, 0}, "A");
             s.beginEditing();
             s.deleteCharactersInRange({3, 2});
             s.endEditing();
             s.addAttributes(red, {6, 2});
             s.replaceCharactersInRange({10, 0}, "Z");
             s.endEditing();
         },
         {"will replace {0, 0} ''", "will replace {3, 2} 'll'", "will replace {10, 0} ''",
          "willProcess 3 {0, 11} 0", "note will", "didProcess 3 {0, 11} 0", "note did",
          "layout 3 {0, 11} 0"}},
        {"a deletion leaves an empty range",
         [](TextStorage &s, StorageDelegate &) {
             s.deleteCharactersInRange({2, 3});
         },
         {"will replace {2, 3} 'llo'", "willProcess 2 {2, 0} -3", "note will",
          "didProcess 2 {2, 0} -3", "note did", "layout 2 {2, 0} -3"}},
        {"the delegate's change joins the pass",
         [](TextStorage &s, StorageDelegate &d) {
             // The newline at 12 widens the pass from {11, 1} to {11, 2} instead of starting
             // another. The test for '$' no longer holds once the newline is there, so the change
             // cannot repeat itself.
             d.onWill = [](TextStorage &t) {
                 if (t.string().endsWith(u'$'))
                     t.replaceCharactersInRange({t.length(), 0}, "\n");
             };
             s.replaceCharactersInRange({11, 0}, "$");
         },
         {"will replace {11, 0} ''", "willProcess 2 {11, 1} 1", "will replace {12, 0} ''",
          "note will", "didProcess 2 {11, 2} 2", "note did", "layout 2 {11, 2} 2"}},
        {"a detached delegate hears nothing",
         [](TextStorage &s, StorageDelegate &) {
             s.setDelegate(nullptr);
             s.replaceCharactersInRange({0, 1}, "J");
         },
         {"will replace {0, 1} 'H'", "note will", "note did", "layout 2 {0, 1} 0"}},
    };
    for (const Case &c : cases) {
        auto storage = core::make<BackedStorage>();
        storage->replaceCharactersInRange({0, 0}, "Hello world");
        auto delegate = core::make<StorageDelegate>();
        auto manager = core::make<RecordingLayoutManager>();
        storage->addLayoutManager(manager);
        storage->setDelegate(delegate.get());
        auto *center = core::NotificationCenter::defaultCenter();
        center->addObserver(&journal, TextStorageWillProcessEditingNotification, storage.get(),
                            [](const auto &) { journal << "note will"; });
        center->addObserver(&journal, TextStorageDidProcessEditingNotification, storage.get(),
                            [](const auto &) { journal << "note did"; });
        // Filling the storage has already logged a "will replace" line, which belongs to no case.
        journal.clear();
        c.edit(*storage, *delegate);
        EXPECT_EQ(journal, c.expected) << c.name;
        center->removeObserver(&journal);
        EXPECT_EQ(storage->editedMask(), 0u) << c.name;
        // A QTextDocument counts its final paragraph separator as a character, so an empty one
        // reports 1.
        EXPECT_EQ(manager->mirror().characterCount() - 1, storage->length()) << c.name;
    }
}

// The characters are a0 b1 \n2, c3 d4 \r5 \n6, then e7 f8 U+2028 at 9, g10 h11: three paragraphs.
// A style on 0 spreads over 0 to 2, while one on 4 is dropped because 3, the first of its
// paragraph, has none.
TEST(TextStorage, FixingGivesParagraphsTheStyleOfTheirFirstCharacter)
{
    auto centred = MutableParagraphStyle::with();
    centred->setAlignment(TextAlignment::Center);
    auto storage = TextStorage::with("ab\ncd\r\nef\xe2\x80\xa8gh");
    const Ref<Font> bold = Font::fontWithNameSize("Helvetica-Bold", 12);
    storage->beginEditing();
    storage->addAttribute(ParagraphStyleAttributeName, centred->copy(), {0, 1});
    storage->addAttribute(ParagraphStyleAttributeName, centred->copy(), {4, 1}); // not first
    storage->addAttribute(AttachmentAttributeName, core::make<TextAttachment>(), {1, 1});
    storage->addAttribute(FontAttributeName, bold, {8, 1});
    storage->endEditing();
    auto style = [&](qsizetype i) {
        return core::cast<ParagraphStyle>(
            storage->attributeAtIndex(ParagraphStyleAttributeName, i));
    };
    for (qsizetype i : {0, 1, 2})
        EXPECT_TRUE(style(i) && style(i)->alignment() == TextAlignment::Center) << i;
    // "\r\n" ends one paragraph; U+2028 does not.
    for (qsizetype i = 3; i < storage->length(); ++i)
        EXPECT_FALSE(style(i)) << i;
    // Character 1 is a plain "b", not the attachment character, so ending the edit strips the
    // attachment. The font on 8 is left alone.
    EXPECT_FALSE(storage->attributeAtIndex(AttachmentAttributeName, 1));
    EXPECT_EQ(storage->attributeAtIndex(FontAttributeName, 8), bold);

    auto attachment = core::make<TextAttachment>();
    storage->insertAttributedString(attributedStringWithAttachment(attachment), 0);
    EXPECT_EQ(storage->attributeAtIndex(AttachmentAttributeName, 0), attachment);
    // The attachment character moved everything up by one, so the second paragraph is now {4, 4}.
    // Asking for the "\r" at 6 alone still gives all of it, and {2, 3} touches two paragraphs and
    // yields both, {0, 8}.
    EXPECT_EQ(paragraphRangeForRange(storage->string(), {5, 0}), Range(4, 4));
    EXPECT_EQ(paragraphRangeForRange(storage->string(), {6, 1}), Range(4, 4));
    EXPECT_EQ(paragraphRangeForRange(storage->string(), {2, 3}), Range(0, 8));
}

TEST(ParagraphStyle, ValuesAndEquality)
{
    auto style = MutableParagraphStyle::with();
    EXPECT_TRUE(style->isEqual(ParagraphStyle::defaultParagraphStyle().get()));
    EXPECT_EQ(style->tabStops().size(), 12u);
    EXPECT_EQ(int(TextAlignment::Center), 2);
    EXPECT_EQ(int(TextAlignment::Natural), 4);
    // A list paragraph of level 1.
    style->setFirstLineHeadIndent(60);
    style->setHeadIndent(80);
    style->setTabStops({{TextTabType::LeftTab, 80}});
    auto copy = core::cast<ParagraphStyle>(style->copy());
    // Copying a mutable style gives an immutable one, equal to it and with the same hash.
    EXPECT_FALSE(dynamic_cast<MutableParagraphStyle *>(copy.get()));
    EXPECT_TRUE(copy->isEqual(style.get()));
    EXPECT_EQ(copy->hash(), style->hash());
    // Stops are kept in order of location, so 20 goes ahead of 80; the copy made earlier does not
    // change with it.
    style->addTabStop({TextTabType::RightTab, 20});
    EXPECT_EQ(style->tabStops().front().location, 20);
    EXPECT_FALSE(copy->isEqual(style.get()));
    // An immutable style can be shared, so copying it returns the same object.
    EXPECT_EQ(copy->copy().get(), copy.get());
}

namespace {

Ref<core::Data> pngData(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it is filled before it is encoded.
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return core::Data::with(bytes);
}

} // namespace

TEST(TextAttachment, TheDefaultCellShowsAnImageOrTheFilesIcon)
{
    auto picture = FileWrapper::initRegularFileWithContents(pngData(40, 20));
    picture->setPreferredFilename("figure.png");
    auto image = TextAttachment::initWithFileWrapper(picture);
    ASSERT_TRUE(image->attachmentCell());
    EXPECT_FALSE(image->attachmentCell()->showsIcon());
    EXPECT_EQ(image->attachmentCell()->cellSize(), core::Size(40, 20));
    EXPECT_EQ(image->attachmentCell()->attachment(), image.get());

    auto file = FileWrapper::initRegularFileWithContents(core::Data::with("notes"));
    file->setPreferredFilename("notes.txt");
    auto document = TextAttachment::initWithFileWrapper(file);
    EXPECT_TRUE(document->attachmentCell()->showsIcon());
    EXPECT_TRUE(document->attachmentCell()->image());

    // Even without a file there is a cell, but one of zero size.
    auto none = TextAttachment::initWithFileWrapper(nullptr);
    EXPECT_FALSE(none->fileWrapper());
    EXPECT_EQ(none->attachmentCell()->cellSize(), core::Size(0, 0));
    auto cell = core::make<TextAttachmentCell>();
    none->setAttachmentCell(cell);
    // Setting a cell also points it back at its attachment.
    EXPECT_EQ(cell->attachment(), none.get());
    EXPECT_EQ(cell->cellBaselineOffset(), core::Point(0, 0));
}
