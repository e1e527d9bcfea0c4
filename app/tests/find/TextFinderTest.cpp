// Find and replace: the wrapping search alone, then the panel on a real window's text view.
#include <app/find/StringTextFinding.h>
#include <app/find/TextFinder.h>

#include <platform/ui/app/Application.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>
#include <platform/ui/text/TextView.h>
#include <platform/ui/text/TextViewDelegate.h>

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/values/String.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include <gtest/gtest.h>

using quillary::BackwardsSearch;
using quillary::CaseInsensitiveSearch;

namespace {

// Refuses every change.
class RefusingDelegate : public ui::TextViewDelegate
{
public:
    // Answers no to each proposed change, so an edit that asks the delegate first leaves the text
    // as it was.
    bool textViewShouldChangeTextInRangeReplacementString(ui::TextView *, core::Range,
                                                          const core::Ref<core::String> &) override
    {
        return false;
    }
};

// A document window whose text view has the focus, and a panel of its own.
struct FindFixture : ::testing::Test
{
    // Window, text view and finder are made anew for each test, so no selection, field or status
    // carries over.
    core::Ref<ui::Window> window =
        core::make<ui::Window>(core::Rect(80, 300, 420, 240), ui::StandardWindowMask);
    core::Ref<ui::TextView> text = core::make<ui::TextView>(core::Rect(0, 0, 420, 240));
    core::Ref<quillary::TextFinder> finder = core::make<quillary::TextFinder>();

    // The finder works on whatever text view has the focus in the main window. The view must
    // therefore be in the window, and the window in front, before it can become first responder.
    void SetUp() override
    {
        window->contentView()->addSubview(text);
        window->makeKeyAndOrderFront(nullptr);
        window->makeFirstResponder(text.get());
        finder->init();
        finder->loadUI();
        // The tests reach the fields through the loaded panel, so a failed load ends the test
        // here, before its body runs.
        ASSERT_TRUE(finder->findPanel());
    }
    void TearDown() override
    {
        // The panel is missing when loading failed, and this function runs even then.
        if (ui::Window *panel = finder->findPanel())
            panel->orderOut(nullptr);
        window->orderOut(nullptr);
    }

    // Not the framework's SetUp, from which only the case of one letter separates it: tests call
    // this one themselves, once for each case.
    void setUp(const QString &string, core::Range selection, const QString &find,
               bool ignoreCase = false, const QString &replacement = {}, long scope = 0)
    {
        // The text comes before the selection, whose range refers to the new string.
        text->setString(string);
        text->setSelectedRange(selection);
        finder->findTextField()->setStringValue(find);
        finder->replaceTextField()->setStringValue(replacement);
        finder->ignoreCaseButton()->setState(ignoreCase ? 1 : 0);
        // Tag 0 makes "replace all" work on the whole text, tag 1 on the selection only.
        finder->replaceAllScopeMatrix()->selectCellWithTag(scope);
    }
    [[nodiscard]] QString status() const { return finder->statusField()->stringValue(); }
};

} // namespace

// Tests the search function without any window; positions and lengths count characters.
TEST(StringTextFinding, WrapsPastTheSelection)
{
    struct Case
    {
        const char *text;
        const char *sought;
        core::Range selection;
        unsigned options;
        // Whether the search goes on from the other end once the text beyond the selection is used
        // up.
        bool wrap;
        core::Range found;
    };
    const core::Range none = core::Range::notFound();
    // In "abcabc" with {3, 3} selected, nothing follows position 6, so a wrapping search goes on
    // at the start and finds {0, 3}; without wrapping it finds nothing. Backwards from {0, 3} it
    // goes on from the end and finds {3, 3}. With the caret at 2 in "xaxa" the two directions
    // part: 1 backwards, 3 forwards. An empty search string finds nothing, even in a text that is
    // not empty.
    const Case cases[] = {
        {"abcabc", "abc", {0, 3}, 0, true, {3, 3}},
        {"abcabc", "abc", {3, 3}, 0, true, {0, 3}},
        {"abcabc", "abc", {3, 3}, 0, false, none},
        {"abcabc", "abc", {3, 3}, BackwardsSearch, true, {0, 3}},
        {"abcabc", "abc", {0, 3}, BackwardsSearch, true, {3, 3}},
        {"abcabc", "abc", {0, 3}, BackwardsSearch, false, none},
        {"abc", "abc", {0, 3}, 0, true, none}, // the selection itself is never searched
        {"abc", "ABC", {0, 0}, 0, true, none},
        {"abc", "ABC", {0, 0}, CaseInsensitiveSearch, true, {0, 3}},
        {"xaxa", "a", {2, 0}, BackwardsSearch, true, {1, 1}},
        {"xaxa", "a", {2, 0}, 0, true, {3, 1}},
        {"abc", "", {0, 0}, 0, true, none},
        {"", "a", {0, 0}, 0, true, none},
    };
    for (const Case &c : cases) {
        // The rows have no names, so text, search string, position and options identify the one
        // that fails.
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.sought << " at "
                                        << c.selection.location << " options " << c.options);
        EXPECT_EQ(quillary::findStringSelectedRangeOptionsWrap(QString::fromLatin1(c.text),
                                                               QString::fromLatin1(c.sought),
                                                               c.selection, c.options, c.wrap),
                  c.found);
    }
}

// Drives the finder by action name, as its controls would, and checks text, selection, status and
// beep after each action.
TEST_F(FindFixture, FindsAndReplacesInTheMainWindowsTextView)
{
    // Taken before the cases fill in the fields, so that the picture shows the panel as loaded.
    ui::testing::snapshot(finder->findPanel(), QStringLiteral("quillary_find_panel"));
    struct Case
    {
        const char *name;
        const char *text;
        core::Range selection;
        const char *find;
        bool ignoreCase;
        const char *action;
        const char *replacement;
        long scope;
        const char *after;
        // The selection expected afterwards; a range whose location is NotFound leaves it
        // unchecked.
        core::Range selected;
        const char *status;
        bool beeps;
    };
    // "Replace all in the selection" covers characters 1 and 2 of "aaaa", giving "abba" and a
    // count of 2. "Replace" needs no search string: it puts "XY" in place of the selected "b".
    // "Replace and find" turns the first "a" of "abab" into "c" and then selects the next one, at
    // 2. A failed search leaves the selection at {0, 0}, says so in the status field and beeps.
    const Case cases[] = {
        {"forwards",
         "abcabc",
         {0, 3},
         "abc",
         false,
         "findNext:",
         "",
         0,
         "abcabc",
         {3, 3},
         "",
         false},
        {"forwards wraps",
         "abcabc",
         {3, 3},
         "abc",
         false,
         "findNext:",
         "",
         0,
         "abcabc",
         {0, 3},
         "",
         false},
        {"backwards",
         "abcabc",
         {3, 3},
         "abc",
         false,
         "findPrevious:",
         "",
         0,
         "abcabc",
         {0, 3},
         "",
         false},
        {"backwards wraps",
         "abcabc",
         {0, 3},
         "abc",
         false,
         "findPrevious:",
         "",
         0,
         "abcabc",
         {3, 3},
         "",
         false},
        {"ignore case", "xabc", {0, 0}, "ABC", true, "findNext:", "", 0, "xabc", {1, 3}, "", false},
        {"case counts",
         "xabc",
         {0, 0},
         "ABC",
         false,
         "findNext:",
         "",
         0,
         "xabc",
         {0, 0},
         "Not found",
         true},
        {"replace all",
         "aaa",
         {0, 0},
         "a",
         false,
         "replaceAll:",
         "b",
         0,
         "bbb",
         {},
         "3 replaced",
         false},
        {"replace all in the selection",
         "aaaa",
         {1, 2},
         "a",
         false,
         "replaceAll:",
         "b",
         1,
         "abba",
         {},
         "2 replaced",
         false},
        {"replace all finds none",
         "abc",
         {0, 0},
         "z",
         false,
         "replaceAll:",
         "b",
         0,
         "abc",
         {},
         "Not found",
         true},
        {"replace", "abc", {1, 1}, "", false, "replace:", "XY", 0, "aXYc", {}, "", false},
        {"replace and find",
         "abab",
         {0, 1},
         "a",
         false,
         "replaceAndFind:",
         "c",
         0,
         "cbab",
         {2, 1},
         "",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setUp(QString::fromLatin1(c.text), c.selection, QString::fromLatin1(c.find), c.ignoreCase,
              QString::fromLatin1(c.replacement), c.scope);
        // A text that no case expects. Where the status should be empty, this proves that the
        // action cleared it.
        finder->statusField()->setStringValue(QStringLiteral("before"));
        // The counter runs on through the whole process, so only the difference belongs to this
        // case.
        const int beeps = ui::testing::beepCount();
        finder->perform(c.action, {core::Argument(core::Id(finder))});
        EXPECT_EQ(text->string(), QString::fromLatin1(c.after));
        if (c.selected.location != core::Range::NotFound) {
            EXPECT_EQ(text->selectedRange(), c.selected);
        }
        EXPECT_EQ(status(), QString::fromLatin1(c.status));
        EXPECT_EQ(ui::testing::beepCount() - beeps, c.beeps ? 1 : 0);
    }
}

// Nothing changes where the text view refuses, and nothing is searched without a text view.
TEST_F(FindFixture, RefusedOrMissingTextView)
{
    RefusingDelegate refusing;
    // The view gets a pointer to a local object and outlives it, being part of the fixture; the
    // delegate is therefore taken off again below.
    text->setDelegate(&refusing);
    // Setting the string directly works despite the refusing delegate, so only the finder's own
    // changes are turned down.
    setUp(QStringLiteral("aaa"), {0, 0}, QStringLiteral("a"), false, QStringLiteral("b"));
    int beeps = ui::testing::beepCount();
    finder->replaceAll(nullptr);
    EXPECT_EQ(text->string(), QStringLiteral("aaa"));
    // All three matches were refused. The count covers replacements made, not matches, so the
    // outcome reads the same as for a search without a match.
    EXPECT_EQ(status(), QStringLiteral("Not found"));
    EXPECT_EQ(ui::testing::beepCount() - beeps, 1);
    text->setDelegate(nullptr);

    // With no first responder there is no text view to work on. Each action then beeps once and
    // leaves the text alone.
    window->makeFirstResponder(nullptr);
    for (const char *action : {"findNext:", "replace:", "replaceAll:"}) {
        SCOPED_TRACE(action);
        beeps = ui::testing::beepCount();
        finder->perform(action, {core::Argument(core::Id(finder))});
        EXPECT_EQ(ui::testing::beepCount() - beeps, 1);
        EXPECT_EQ(text->string(), QStringLiteral("aaa"));
    }
    EXPECT_EQ(status(), QStringLiteral("Not found"));
}

// The panel closes only after a successful search, so that after a failed one the user can correct
// the search string at once.
TEST_F(FindFixture, OrdersThePanelOutOnlyOnAMatch)
{
    setUp(QStringLiteral("abc"), {0, 0}, QStringLiteral("b"));
    finder->orderFrontFindPanel(nullptr);
    EXPECT_TRUE(finder->findPanel()->isVisible());
    // Showing the panel took the focus; the document window gets it back before the search.
    window->makeKeyAndOrderFront(nullptr);
    finder->findTextField()->setStringValue(QStringLiteral("z"));
    finder->findNextAndOrderFindPanelOut(nullptr);
    EXPECT_TRUE(finder->findPanel()->isVisible());
    finder->findTextField()->setStringValue(QStringLiteral("b"));
    finder->findNextAndOrderFindPanelOut(nullptr);
    EXPECT_FALSE(finder->findPanel()->isVisible());
    // The match is the single "b" at position 1, which shows that the search ran before the panel
    // closed.
    EXPECT_EQ(text->selectedRange(), core::Range(1, 1));
}

// The search string travels through the find pasteboard with the application's activation.
TEST_F(FindFixture, ExchangesTheFindPasteboard)
{
    const core::Ref<ui::Pasteboard> pasteboard = ui::Pasteboard::pasteboardWithName(ui::FindPboard);
    // The type is declared before its text is set, since a pasteboard takes data only for declared
    // types.
    pasteboard->declareTypesOwner({ui::StringPboardType}, nullptr);
    pasteboard->setStringForType(QStringLiteral("from elsewhere"), ui::StringPboardType);
    core::NotificationCenter *center = core::NotificationCenter::defaultCenter();
    // Posted by hand in place of a real switch between applications; the finder reacts by taking
    // over the board's text.
    center->postNotificationNameObject(ui::ApplicationDidBecomeActiveNotification,
                                       core::Id(ui::Application::sharedApplication()));
    EXPECT_EQ(finder->findTextField()->stringValue(), QStringLiteral("from elsewhere"));

    // Unchanged, it is not given back; searched anew, it is.
    pasteboard->setStringForType(QStringLiteral("meanwhile"), ui::StringPboardType);
    // The board changed without an activation, so the finder still holds "from elsewhere". Writing
    // that back would destroy the newer text of another application.
    center->postNotificationNameObject(ui::ApplicationWillResignActiveNotification,
                                       core::Id(ui::Application::sharedApplication()));
    EXPECT_EQ(core::textOf(pasteboard->stringForType(ui::StringPboardType)),
              QStringLiteral("meanwhile"));
    setUp(QStringLiteral("a needle"), {0, 0}, QStringLiteral("needle"));
    // The search is what makes the string the finder's own, to be handed over when the application
    // resigns.
    finder->findNext(nullptr);
    center->postNotificationNameObject(ui::ApplicationWillResignActiveNotification,
                                       core::Id(ui::Application::sharedApplication()));
    EXPECT_EQ(core::textOf(pasteboard->stringForType(ui::StringPboardType)),
              QStringLiteral("needle"));
}

// A panel that cannot be loaded must leave a usable object behind, with a log line and one beep.
TEST(TextFinder, MissingInterfaceIsLoggedWithABeep)
{
    // The accessor returns a reference to a name shared by all finders. It is kept here and put
    // back at the end, because the fixture's later loads go through it as well.
    const QString name = quillary::TextFinder::interfaceName();
    quillary::TextFinder::interfaceName() = QStringLiteral("NoSuchInterface");
    auto finder = core::make<quillary::TextFinder>();
    finder->init();
    // Set up just before loading, so that nothing logged during init is caught.
    LogCapture log;
    const int beeps = ui::testing::beepCount();
    finder->loadUI();
    // Only the start is compared. It names Find.nib whatever interface name was set.
    EXPECT_TRUE(log.hasLineStartingWith(QStringLiteral("Failed to load Find.nib")));
    EXPECT_EQ(ui::testing::beepCount() - beeps, 1);
    // Nothing was loaded, so the field was not connected either.
    EXPECT_FALSE(finder->findTextField());
    quillary::TextFinder::interfaceName() = name;
}
