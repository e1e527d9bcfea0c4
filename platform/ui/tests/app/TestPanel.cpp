/*
 * Supplies the classes and owners that the test interface files name, and registers those files
 * for loading by name. Each class definition publishes outlets as properties and actions as
 * methods under string names, which is how a loaded file reaches the C++ members. Once loaded,
 * buttons and keys end modal runs through the shared application, while the lists owner answers
 * the views' questions and notes what it hears in a list that tests compare.
 */
#include "TestPanel.h"

#include "ui_BrokenPanel.h"
#include "ui_TestDocument.h"
#include "ui_TestLists.h"
#include "ui_TestPanel.h"

#include <platform/ui/app/Application.h>
#include <platform/ui/app/Drawer.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Window.h>

#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QLineEdit>

// The body is empty because the class publishes no names of its own; the definition still makes it
// known by name, which an interface file needs to create it.
CORE_DEFINE_CLASS(TestEscapePanel, ui::Panel, "TestEscapePanel") {}

CORE_DEFINE_CLASS(TestCanvasView, ui::View, "TestCanvasView") {}

CORE_DEFINE_CLASS(TestPanelOwner, core::Object, "TestPanelOwner")
{
    // The setter casts to the outlet's type, so an object of another kind leaves the outlet null
    // instead of being stored under a wrong type.
    c.property(
        "panel", [](TestPanelOwner &o) { return o.panel; },
        [](TestPanelOwner &o, const core::Id &v) { o.panel = core::cast<ui::Window>(v); });
    c.property(
        "nameField", [](TestPanelOwner &o) { return o.nameField; },
        [](TestPanelOwner &o, const core::Id &v) { o.nameField = core::cast<ui::View>(v); });
    c.property(
        "okButton", [](TestPanelOwner &o) { return o.okButton; },
        [](TestPanelOwner &o, const core::Id &v) { o.okButton = core::cast<ui::View>(v); });
    c.property(
        "cancelButton", [](TestPanelOwner &o) { return o.cancelButton; },
        [](TestPanelOwner &o, const core::Id &v) { o.cancelButton = core::cast<ui::View>(v); });
    c.property(
        "canvas", [](TestPanelOwner &o) { return o.canvas; },
        [](TestPanelOwner &o, const core::Id &v) { o.canvas = core::cast<ui::View>(v); });
    c.method("stopModal:", &TestPanelOwner::stopModal);
    c.method("abortModal:", &TestPanelOwner::abortModal);
    // Adds up instead of setting a flag, so tests can tell one call from two.
    c.method("awakeFromNib", [](TestPanelOwner &o) { ++o.awoken; });
}

CORE_DEFINE_CLASS(TestDocumentOwner, core::Object, "TestDocumentOwner")
{
    c.property(
        "mainWin", [](TestDocumentOwner &o) { return o.mainWin; },
        [](TestDocumentOwner &o, const core::Id &v) { o.mainWin = core::cast<ui::Window>(v); });
    c.property(
        "page", [](TestDocumentOwner &o) { return o.page; },
        [](TestDocumentOwner &o, const core::Id &v) { o.page = core::cast<ui::View>(v); });
    c.property(
        "drawer", [](TestDocumentOwner &o) { return o.drawer; },
        [](TestDocumentOwner &o, const core::Id &v) { o.drawer = core::cast<ui::Drawer>(v); });
}

CORE_DEFINE_CLASS(TestListsOwner, core::Object, "TestListsOwner")
{
    // One helper for the four outlets of the same type. The accessors copy the member pointer
    // because they are called long after this body has ended; the reference to c is used only
    // while it runs.
    auto outlet = [&c](const char *name, core::Ref<ui::View> TestListsOwner::*field) {
        c.property(
            name, [field](TestListsOwner &o) { return o.*field; },
            [field](TestListsOwner &o, const core::Id &v) { o.*field = core::cast<ui::View>(v); });
    };
    outlet("table", &TestListsOwner::table);
    outlet("outline", &TestListsOwner::outline);
    outlet("notes", &TestListsOwner::notes);
    outlet("amount", &TestListsOwner::amount);
    c.property(
        "listWindow", [](TestListsOwner &o) { return o.listWindow; },
        [](TestListsOwner &o, const core::Id &v) { o.listWindow = core::cast<ui::Window>(v); });
    c.method("openRow:", [](TestListsOwner &o, const core::Id &sender) {
        auto view = core::cast<ui::TableView>(sender);
        // A sender that is not a table view is noted as row -1, which no expected list contains.
        o.heard << QStringLiteral("open row %1").arg(view ? view->clickedRow() : -1);
    });
}

core::Id TestListsOwner::tableViewObjectValueForTableColumnRow(ui::TableView *,
                                                               ui::TableColumn *column, long row)
{
    // One title for each row, without a range check: row must be 0 to 2, so this array and the
    // table's number of rows have to change together.
    static const char *titles[] = {"Analysis", "Topology", "Algebra"};
    // Years are worked out from the row: row 2 gives 1992. Any other column gets the title.
    if (core::describe(column->identifier()) == QLatin1String("year"))
        return core::Number::withInt(1990 + int(row));
    return core::str(QString::fromLatin1(titles[row]));
}

void TestListsOwner::tableViewSelectionDidChange(core::Notification *)
{
    heard << QStringLiteral("table selection");
}

long TestListsOwner::outlineViewNumberOfChildrenOfItem(ui::OutlineView *, const core::Id &item)
{
    // A null item stands for the root, which has two children; a chapter has none, so the outline
    // is one level deep.
    return item ? 0 : 2;
}

core::Id TestListsOwner::outlineViewChildOfItem(ui::OutlineView *, long index, const core::Id &)
{
    // Index 0 becomes "Chapter 1".
    return core::str(QStringLiteral("Chapter %1").arg(index + 1));
}

core::Id TestListsOwner::outlineViewObjectValueForTableColumnByItem(ui::OutlineView *,
                                                                    ui::TableColumn *,
                                                                    const core::Id &item)
{
    // The item is already the string to show.
    return item;
}

void TestListsOwner::outlineViewSelectionDidChange(core::Notification *)
{
    heard << QStringLiteral("outline selection");
}

void TestListsOwner::textDidChange(const core::Ref<core::Notification> &)
{
    heard << QStringLiteral("text changed");
}

namespace {
// These objects are built during static initialization, so the files are registered before the
// first test runs.
const ui::NibRegistrar testLists("TestLists", "TestListsOwner",
                                 &ui::designerWidgets<Ui::TestLists>);
const ui::NibRegistrar testDocument("TestDocument", "TestDocumentOwner",
                                    &ui::designerWidgets<Ui::TestDocument>);
const ui::NibRegistrar testPanel("TestPanel", "TestPanelOwner",
                                 &ui::designerWidgets<Ui::TestPanel>);
// Shares the owner class of TestPanel, so an outlet that the broken file names and this class
// lacks can be reported.
const ui::NibRegistrar brokenPanel("BrokenPanel", "TestPanelOwner",
                                   &ui::designerWidgets<Ui::BrokenPanel>);
} // namespace

// Catches Escape and Return before the panel's normal handling and turns them into the end of the
// modal run: Escape aborts it, Return stops it. Other events go on to Panel, so typed letters
// still reach the focused field.
void TestEscapePanel::sendEvent(const core::Ref<ui::Event> &event)
{
    // A key press can carry no characters, so the emptiness check has to come before at(0).
    if (event->type() == ui::EventType::KeyDown && !event->characters().isEmpty()) {
        const char16_t c = event->characters().at(0).unicode();
        if (c == ui::EscapeCharacter || c == ui::CarriageReturnCharacter) {
            // Ends a running edit before the panel is hidden and leaves the window as its own
            // first responder, which the key test checks.
            makeFirstResponder(nullptr);
            orderOut(nullptr);
            if (c == ui::EscapeCharacter)
                ui::Application::sharedApplication()->abortModal();
            else
                ui::Application::sharedApplication()->stopModal();
            // The key is used up here; passed on, it would be handled a second time after the run
            // had been told to end.
            return;
        }
    }
    Panel::sendEvent(event);
}

namespace {
// Gives null for a sender that is not a view, in which case the actions below hide nothing but
// still end the run.
ui::Window *windowOf(const core::Id &sender)
{
    auto view = core::cast<ui::View>(sender);
    return view ? view->window() : nullptr;
}
} // namespace

// Hides the sender's window first, so the panel is already off the screen when the caller of the
// modal run gets its code.
void TestPanelOwner::stopModal(const core::Id &sender)
{
    if (ui::Window *window = windowOf(sender))
        window->orderOut(nullptr);
    ui::Application::sharedApplication()->stopModal();
}

void TestPanelOwner::abortModal(const core::Id &sender)
{
    if (ui::Window *window = windowOf(sender))
        window->orderOut(nullptr);
    ui::Application::sharedApplication()->abortModal();
}

// Null while the outlet is unset and also when the view's widget is of another class, so tests
// check the result before using it.
QLineEdit *TestPanelOwner::lineEdit() const
{
    return nameField ? qobject_cast<QLineEdit *>(nameField->widget()) : nullptr;
}
