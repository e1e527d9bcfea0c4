#include "AssociationFixture.h"

#include <interfacekit/associations/AssociationExtensions.h>
#include <interfacekit/associations/FBTextViewAssociation.h>

#include <platform/ui/app/Window.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/testing/Input.h>
#include <platform/ui/text/RTF.h>
#include <platform/ui/text/TextStorage.h>
#include <platform/ui/text/TextView.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

using namespace associationtest;
using panelore::FBTextViewAssociation;

namespace {

Ref<core::Data> rtfOf(const QString &text)
{
    auto string = core::AttributedString::with(
        text,
        core::Dictionary::with({{ui::FontAttributeName, ui::Font::boldSystemFontOfSize(12)}}));
    return ui::RTFFromRangeDocumentAttributes(*string, {0, string->length()});
}

Ref<FBTextViewAssociation> bindTextView(const Ref<ui::TextView> &view,
                                        const Ref<FBDisplayGroup> &group, const QString &key)
{
    panelore::bindToDisplayGroupKey(*view, group, key);
    return Ref<FBTextViewAssociation>(dynamic_cast<FBTextViewAssociation *>(view->delegate()));
}

} // namespace

// A string replaces the text, data is read as RTFD or else RTF (damaged data shows no
// text), anything else empties it. The selection stays when it ends before the new text's
// end and is left as the replacement leaves it otherwise. The view is editable only while
// an object is selected.
TEST(FBTextViewAssociation, ShowsTheValue)
{
    People people;
    QByteArray truncated = rtfOf("Bold words")->bytes();
    truncated.chop(truncated.size() / 2);
    struct Case
    {
        const char *name;
        Id value;
        core::Range selection;
        QString text;
        core::Range selectionAfter;
    } cases[] = {
        {"a string, selection inside", core::str("Hello there"), {2, 3}, "Hello there", {2, 3}},
        {"a string, selection to the end", core::str("Hello"), {3, 2}, "Hello", {0, 0}},
        {"RTF data", rtfOf("Bold words"), {1, 1}, "Bold words", {1, 1}},
        {"damaged RTF", core::Data::with(truncated), {1, 1}, "", {0, 0}},
        {"a number", core::num(7), {0, 0}, "", {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto person = people.person("Dot", {{"richNotes", c.value}});
        auto group = memoryGroup({person});
        auto view = core::make<ui::TextView>(core::Rect(0, 0, 200, 80));
        view->setString("Hello world");
        view->setSelectedRange(c.selection);
        auto association = bindTextView(view, group, "richNotes");
        ASSERT_TRUE(group->selectObjectAtIndex(0));
        endOfEvent();
        EXPECT_EQ(view->string(), c.text);
        EXPECT_EQ(view->selectedRange(), c.selectionAfter);
        EXPECT_TRUE(view->isEditable());
        group->clearSelection();
        endOfEvent();
        EXPECT_EQ(view->string(), "");
        EXPECT_FALSE(view->isEditable());
        association->breakConnection();
    }
    endOfEvent();
}

// A plain view writes a string into a string attribute, a rich one RTF into a data
// attribute (bold runs kept); an empty text writes nil. Any other pair logs
// "isRichText/valueClass mismatch!" and writes nothing. The write does not come back.
TEST(FBTextViewAssociation, WritesByTheAttributesClass)
{
    People people;
    struct Case
    {
        const char *name;
        bool rich;
        QString key;
        QString typed;
        bool written;
    } cases[] = {
        {"plain into a string", false, "notes", "plain", true},
        {"rich into data", true, "richNotes", "rich", true},
        {"rich into a string", true, "notes", "rich", false},
        {"plain into data", false, "richNotes", "plain", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto person = people.person("Dot");
        auto group = memoryGroup({person});
        ASSERT_TRUE(group->selectObjectAtIndex(0));
        auto view = core::make<ui::TextView>(core::Rect(0, 0, 200, 80));
        view->setRichText(c.rich);
        auto association = core::make<Counted<FBTextViewAssociation>>(view);
        association->bindAspectDisplayGroupKey("value", group, c.key);
        association->establishConnection();
        view->setTypingAttributes(
            core::Dictionary::with({{ui::FontAttributeName, ui::Font::boldSystemFontOfSize(12)}}));
        view->setString(c.typed);
        LogCapture log;
        association->populateToDisplayGroup();
        const Id stored = person->valueForKey(c.key);
        if (!c.written) {
            EXPECT_EQ(log.lines(), QStringList{"isRichText/valueClass mismatch!"});
            EXPECT_EQ(stored, nullptr);
        } else if (c.rich) {
            auto read = ui::initWithRTFDocumentAttributes(core::cast<core::Data>(stored));
            ASSERT_TRUE(read);
            EXPECT_EQ(read->string(), c.typed);
            auto font = core::cast<ui::Font>(read->attributeAtIndex(ui::FontAttributeName, 0));
            ASSERT_TRUE(font);
            EXPECT_EQ(font->weight(), 700);
        } else {
            EXPECT_EQ(core::textOf(stored), c.typed);
        }
        view->setString(QString());
        association->populateToDisplayGroup();
        if (c.written) {
            EXPECT_EQ(person->valueForKey(c.key), nullptr);
        }
        endOfEvent();
        EXPECT_EQ(association->refreshes, 0);
        association->breakConnection();
    }
    endOfEvent();
}

// Typing writes at once while the group's editing context has no changes (a group without
// one writes every keystroke); a selection change asked while the view is first responder
// ends the edit, which writes the text before the selection moves.
TEST(FBTextViewAssociation, EditsAreWrittenBeforeTheSelectionMoves)
{
    People people;
    auto group = memoryGroup({people.ada, people.bob});
    ASSERT_TRUE(group->selectObjectAtIndex(0));
    auto view = core::make<ui::TextView>(core::Rect(10, 10, 200, 80));
    view->setRichText(false);
    auto window = windowWith(view);
    auto association = bindTextView(view, group, "notes");
    association->subjectChanged();
    window->makeFirstResponder(view.get());
    ui::testing::typeText(window.get(), "Hi");
    EXPECT_EQ(core::textOf(people.ada->valueForKey("notes")), "Hi");

    view->setString("Changed quietly"); // no keystroke: nothing written yet
    EXPECT_EQ(core::textOf(people.ada->valueForKey("notes")), "Hi");
    ASSERT_TRUE(group->selectObjectAtIndex(1));
    EXPECT_EQ(core::textOf(people.ada->valueForKey("notes")), "Changed quietly");
    EXPECT_NE(window->firstResponder(), view.get());
    endOfEvent();
    EXPECT_EQ(view->string(), "");
    association->breakConnection();
    window->close();
    endOfEvent();
}
