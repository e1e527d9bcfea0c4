// The text storage: what is announced before a replacement, and the detached replacements.
#include <app/text/QYTextStorage.h>

#include <platform/core/events/Notification.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>
#include <platform/core/values/Value.h>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

#include <functional>

using quillary::QYTextStorage;

namespace {

// Records the storage's calls in order: "will-replace <location>,<length> <old text>",
// "will-process", "did-process <mask> <change in length>".
class RecordingDelegate : public core::Object
{
    CORE_OBJECT(RecordingDelegate)
public:
    // Compared as a whole list, so a missing, extra or reordered call fails a test.
    QStringList calls;
    // Reads the range from the notification and the text from the storage itself. The characters
    // are still the old ones because the announcement comes before the change.
    void willReplace(const core::Ref<core::Notification> &notification)
    {
        const auto storage = core::cast<QYTextStorage>(notification->object());
        const core::Range range =
            core::cast<core::Value>(notification->userInfo()->objectForKey("range"))->rangeValue();
        // mid stops at the end of the string, so a range running past it records only the
        // characters that exist.
        calls << QStringLiteral("will-replace %1,%2 %3")
                     .arg(range.location)
                     .arg(range.length)
                     .arg(storage->string().mid(range.location, range.length));
    }
    void willProcess(const core::Id &) { calls << QStringLiteral("will-process"); }
    void didProcess(const core::Id &storage)
    {
        const auto s = core::cast<QYTextStorage>(storage);
        // As the cases below show, the mask is 1 for attributes, 2 for characters and 3 for both.
        calls << QStringLiteral("did-process %1 %2").arg(s->editedMask()).arg(s->changeInLength());
    }
};
// Binds the methods to the names under which the storage's calls reach them.
CORE_DEFINE_CLASS(RecordingDelegate, core::Object, "QuillaryTestRecordingDelegate")
{
    c.method("textStorageWillReplaceCharacters:", &RecordingDelegate::willReplace);
    c.method("textStorageWillProcessEditing:", &RecordingDelegate::willProcess);
    c.method("textStorageDidProcessEditing:", &RecordingDelegate::didProcess);
}

// A delegate that answers only the processing calls.
class ProcessingDelegate : public RecordingDelegate
{
    CORE_OBJECT(ProcessingDelegate)
};
// The runtime superclass is core::Object although the C++ base is RecordingDelegate, so the
// will-replace name bound there is not inherited here.
CORE_DEFINE_CLASS(ProcessingDelegate, core::Object, "QuillaryTestProcessingDelegate")
{
    // The recording methods are inherited in C++ only, so each processing name is bound again
    // through a lambda.
    c.method("textStorageWillProcessEditing:",
             [](ProcessingDelegate &o, const core::Id &s) { o.willProcess(s); });
    c.method("textStorageDidProcessEditing:",
             [](ProcessingDelegate &o, const core::Id &s) { o.didProcess(s); });
}

} // namespace

TEST(QYTextStorage, AnnouncesReplacementsAndDetachesItsDelegate)
{
    const auto bold = core::Dictionary::with({{QStringLiteral("bold"), core::str("yes")}});
    struct Case
    {
        const char *name;
        // Runs with the delegate attached, on a storage already holding "abcdefgh".
        std::function<void(QYTextStorage &)> edit;
        QString text;
        QStringList calls;
    };
    const Case cases[] = {
        {"attributes only",
         [&](QYTextStorage &t) {
             // Two edits outside a beginEditing bracket are processed separately, hence two pairs
             // of calls. Neither announces a replacement, as no characters change.
             t.addAttribute(QStringLiteral("bold"), core::str("yes"), {0, 3});
             t.setAttributes(bold, {4, 2});
         },
         QStringLiteral("abcdefgh"),
         {"will-process", "did-process 1 0", "will-process", "did-process 1 0"}},
        {"typing at the insertion point",
         [](QYTextStorage &t) {
             // An empty range has no old text, so the recorded call ends in a space.
             t.replaceCharactersInRange({3, 0}, QStringLiteral("X"));
         },
         QStringLiteral("abcXdefgh"),
         {"will-replace 3,0 ", "will-process", "did-process 2 1"}},
        {"replacing 5 by 2, the old characters seen",
         [](QYTextStorage &t) {
             // Five characters go and two come, so the change in length is 2 - 5 = -3.
             t.replaceCharactersInRange({1, 5}, QStringLiteral("XY"));
         },
         QStringLiteral("aXYgh"),
         {"will-replace 1,5 bcdef", "will-process", "did-process 2 -3"}},
        {"suppressed",
         [](QYTextStorage &t) {
             // Silences only the announcement; the processing calls still arrive.
             t.setSuppressWillReplaceNotification(true);
             t.deleteCharactersInRange({0, 2});
         },
         QStringLiteral("cdefgh"),
         {"will-process", "did-process 2 -2"}},
        {"detached whole text, then an ordinary edit",
         [](QYTextStorage &t) {
             // The detached replacement leaves no calls at all. The ordinary edit after it is
             // reported in full, which shows that the delegate is attached again.
             t.setAttributedStringDisableDelegate(core::AttributedString::with("new text"), true);
             t.replaceCharactersInRange({0, 3}, QStringLiteral("old"));
         },
         QStringLiteral("old text"),
         {"will-replace 0,3 new", "will-process", "did-process 2 0"}},
        {"detached inside the caller's bracket",
         [](QYTextStorage &t) {
             // Processing waits for endEditing, when the delegate is back, so the processing pair
             // is recorded but the will-replace is not.
             t.beginEditing();
             t.replaceCharactersInRangeWithAttributedStringDisableDelegate(
                 {0, 1}, core::AttributedString::with("A"), true);
             t.endEditing();
         },
         QStringLiteral("Abcdefgh"),
         {"will-process", "did-process 3 0"}},
        {"not detached",
         [](QYTextStorage &t) {
             // With the flag false the replacement is announced like any other. The mask is 3
             // because an attributed string brings characters and attributes; one for one leaves
             // the length unchanged.
             t.replaceCharactersInRangeWithAttributedStringDisableDelegate(
                 {7, 1}, core::AttributedString::with("H"), false);
         },
         QStringLiteral("abcdefgH"),
         {"will-replace 7,1 h", "will-process", "did-process 3 0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto storage = core::make<QYTextStorage>();
        // Filled before the delegate is set, so this edit is not among the recorded calls.
        storage->replaceCharactersInRange({0, 0}, QStringLiteral("abcdefgh"));
        auto delegate = core::make<RecordingDelegate>();
        storage->setDelegate(delegate.get());
        c.edit(*storage);
        EXPECT_EQ(storage->string(), c.text);
        EXPECT_EQ(delegate->calls, c.calls);
        // The delegate is declared after the storage and its reference goes first, so it is taken
        // off before the scope ends.
        storage->setDelegate(nullptr);
        // Off the storage, the delegate hears nothing more.
        delegate->calls.clear();
        storage->replaceCharactersInRange({0, 0}, QStringLiteral("z"));
        EXPECT_EQ(delegate->calls, QStringList());
    }
}

// A delegate that does not answer the will-replace operation is set without being
// registered; its processing calls still come.
TEST(QYTextStorage, RegistersOnlyADelegateThatAnswersWillReplace)
{
    auto storage = core::make<QYTextStorage>();
    auto delegate = core::make<ProcessingDelegate>();
    storage->setDelegate(delegate.get());
    EXPECT_EQ(storage->delegate(), delegate.get());
    storage->replaceCharactersInRange({0, 0}, QStringLiteral("ab"));
    // Two characters inserted into an empty storage: mask 2, change in length 2.
    EXPECT_EQ(delegate->calls, (QStringList{"will-process", "did-process 2 2"}));
    storage->setDelegate(nullptr);
}

// The reads come from the storage's own text; a range outside it fails before anything is
// reported.
TEST(QYTextStorage, ReadsItsOwnTextAndRefusesRangesOutsideIt)
{
    auto storage = core::make<QYTextStorage>();
    storage->replaceCharactersInRange({0, 0}, QStringLiteral("abc"));
    storage->addAttribute(QStringLiteral("k"), core::str("v"), {1, 1});
    core::Range run;
    EXPECT_TRUE(storage->attributesAtIndex(1, &run)->objectForKey("k"));
    // Only "b" carries the attribute, so the run found at index 1 starts there and is one
    // character long.
    EXPECT_EQ(run, core::Range(1, 1));
    auto copy = core::cast<core::AttributedString>(storage->copy());
    EXPECT_TRUE(copy->isEqualToAttributedString(storage.get()));
    auto delegate = core::make<RecordingDelegate>();
    storage->setDelegate(delegate.get());
    // The range would end at 2 + 5 = 7 in a text of three characters.
    EXPECT_ANY_THROW(storage->replaceCharactersInRange({2, 5}, QStringLiteral("x")));
    EXPECT_EQ(storage->string(), QStringLiteral("abc"));
    // The announcement precedes the refusal, so it is recorded, with "c" as the only character
    // from 2 on. No processing call follows, and the text stays as it was.
    EXPECT_EQ(delegate->calls, QStringList{"will-replace 2,5 c"});
    storage->setDelegate(nullptr);
}
