/*
 * Checks text fields by typing into a real panel and comparing what a watcher object heard with
 * what the field then answers. A small form holds two fields, the watcher being both delegate and
 * action target of the first, while the second gives the focus somewhere else to go. The watcher's
 * selectors are registered by name and append one word per call, so a whole editing session reads
 * as a list such as begin, change, end. Further tests cover the editor, a formatter for whole
 * numbers, and labels with a secure field.
 */
#include <platform/ui/app/Application.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/SecureTextField.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/controls/TextFieldCell.h>
#include <platform/ui/format/Formatter.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/events/Notification.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QImage>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::testing;

namespace {

// Writes down the text delegate calls and the actions it receives, one word each.
class FieldWatcher : public core::Object
{
    CORE_OBJECT(FieldWatcher)
public:
    // Kept in order of arrival; the tests compare the whole list, so an extra, missing or swapped
    // call fails.
    QStringList calls;
};

// Reads whole numbers only.
class WholeNumbers : public Formatter
{
    CORE_OBJECT(WholeNumbers)
public:
    // An object that is not a number, nil included, gives an empty string.
    QString stringForObjectValue(const core::Id &object) const override
    {
        auto number = core::cast<core::Number>(object);
        return number ? QString::number(number->intValue()) : QString();
    }
    // QString::toInt must consume the whole text, so "42" gives 42 while "42x" and an empty text
    // are refused. On refusal the object is left untouched and only the false result tells the
    // caller; no error description is filled in.
    bool getObjectValueForStringErrorDescription(core::Id *object, const QString &string,
                                                 QString *) const override
    {
        bool ok = false;
        const int value = string.toInt(&ok);
        if (ok)
            *object = core::Number::withInt(value);
        return ok;
    }
};

// A fresh panel with both fields, wired in the constructor and ready for typing. The watcher is
// handed over as a plain pointer, so it lives here as a member beside the field that calls it.
struct Form
{
    core::Ref<Panel> panel = core::make<Panel>(core::Rect(100, 100, 240, 100), TitledWindowMask);
    core::Ref<TextField> field = core::make<TextField>(core::Rect(10, 60, 200, 24));
    core::Ref<TextField> other = core::make<TextField>(core::Rect(10, 20, 200, 24));
    core::Ref<FieldWatcher> watcher = core::make<FieldWatcher>();

    Form()
    {
        panel->contentView()->addSubview(field);
        panel->contentView()->addSubview(other);
        field->setDelegate(watcher.get());
        field->setTarget(watcher.get());
        field->setAction(core::Selector("fieldAction:"));
        panel->makeKeyAndOrderFront(nullptr);
    }
    // The destructor body runs before the members are released, so the panel closes while the
    // fields and the watcher still exist.
    ~Form() { panel->close(); }
};

} // namespace

// The selector strings are the link to the field: "fieldAction:" must stay the same as the one
// given to setAction in Form.
CORE_DEFINE_CLASS(FieldWatcher, core::Object, "TextFieldTestWatcher")
{
    c.method("controlTextDidBeginEditing:", [](FieldWatcher &w, const core::Id &note) {
        auto n = core::cast<core::Notification>(note);
        // A call with another notification, or with none, is written as "?", which matches no
        // expected list.
        w.calls << (n && n->name() == ControlTextDidBeginEditingNotification ? "begin" : "?");
    });
    c.method("controlTextDidChange:",
             [](FieldWatcher &w, const core::Id &) { w.calls << QStringLiteral("change"); });
    c.method("controlTextDidEndEditing:",
             [](FieldWatcher &w, const core::Id &) { w.calls << QStringLiteral("end"); });
    c.method("fieldAction:",
             [](FieldWatcher &w, const core::Id &) { w.calls << QStringLiteral("action"); });
}
CORE_DEFINE_CLASS(WholeNumbers, Formatter, "TextFieldTestWholeNumbers") {}

// The delegate hears what the user does to the text, and nothing of values set by code.
TEST(TextField, DelegateCallsFollowTheUser)
{
    struct Case
    {
        const char *name;
        std::function<void(Form &)> act;
        QStringList calls;
        QString value;
    };
    // The typed cases expect this text in front of theirs: "ab" typed after "x" gives "xab", so
    // taking the focus must not lead to the old text being replaced.
    const QString start = QStringLiteral("x");
    const Case cases[] = {
        {"value set by code",
         [](Form &f) {
             f.field->setStringValue(QStringLiteral("code"));
             f.field->setObjectValue(core::str(QStringLiteral("object")));
         },
         {},
         QStringLiteral("object")},
        {"typing",
         [](Form &f) {
             f.panel->makeFirstResponder(f.field.get());
             typeText(f.panel.get(), QStringLiteral("ab"));
         },
         {"begin", "change", "change"},
         QStringLiteral("xab")},
        {"typing then Tab",
         [](Form &f) {
             f.panel->makeFirstResponder(f.field.get());
             typeText(f.panel.get(), QStringLiteral("a"));
             // Tab ends the editing without sending the action; in these cases only Return does
             // that.
             typeKey(f.panel.get(), Qt::Key_Tab);
         },
         {"begin", "change", "end"},
         QStringLiteral("xa")},
        {"typing then no first responder",
         [](Form &f) {
             f.panel->makeFirstResponder(f.field.get());
             typeText(f.panel.get(), QStringLiteral("a"));
             f.panel->makeFirstResponder(nullptr);
         },
         {"begin", "change", "end"},
         QStringLiteral("xa")},
        {"typing then Return",
         [](Form &f) {
             f.panel->makeFirstResponder(f.field.get());
             typeText(f.panel.get(), QStringLiteral("a"));
             // The action comes after the end of editing, so a target that reads the field then
             // finds the finished text.
             typeKey(f.panel.get(), Qt::Key_Return, 0, QStringLiteral("\r"));
         },
         {"begin", "change", "end", "action"},
         QStringLiteral("xa")},
        {"focus leaving without an edit",
         [](Form &f) {
             // An end is heard although no begin came before it, so a delegate can't count on the
             // two being paired.
             f.panel->makeFirstResponder(f.field.get());
             f.panel->makeFirstResponder(f.other.get());
         },
         {"end"},
         QStringLiteral("x")},
    };
    for (const Case &c : cases) {
        Form form;
        form.field->setStringValue(start);
        // The focus starts on the other field. The expected lists also cover this set-up: neither
        // the starting value nor this move may leave a word in the watcher.
        form.panel->makeFirstResponder(form.other.get());
        c.act(form);
        // Lets pending events run first, so that a late call would still show up in the list.
        drainRunLoop();
        EXPECT_EQ(form.watcher->calls, c.calls) << c.name;
        EXPECT_EQ(form.field->stringValue(), c.value) << c.name;
    }
}

// While the user edits, the field has an editor and answers the text typed so far.
TEST(TextField, CurrentEditorWhileEditing)
{
    Form form;
    EXPECT_EQ(form.field->currentEditor(), nullptr);
    form.panel->makeFirstResponder(form.field.get());
    // The field is its own editor; there is no separate editor object to look for.
    EXPECT_EQ(form.field->currentEditor(), form.field.get());
    typeText(form.panel.get(), QStringLiteral("hi"));
    // The typed text is answered before editing has ended; nothing has to be committed first.
    EXPECT_EQ(form.field->stringValue(), QStringLiteral("hi"));
    form.panel->makeFirstResponder(nullptr);
    EXPECT_EQ(form.field->currentEditor(), nullptr);
}

// A field with a formatter answers its value through it; a refused text leaves nil and
// stays shown.
TEST(TextField, FormatterGivesTheObjectValue)
{
    Form form;
    form.field->setFormatter(core::make<WholeNumbers>());
    form.panel->makeFirstResponder(form.field.get());
    typeText(form.panel.get(), QStringLiteral("42"));
    form.panel->makeFirstResponder(nullptr);
    EXPECT_TRUE(core::isEqual(form.field->objectValue(), core::Number::withInt(42)));
    EXPECT_EQ(form.field->intValue(), 42);

    form.panel->makeFirstResponder(form.field.get());
    // The focus comes back to a field that shows "42", so this makes "42x", which toInt refuses.
    typeText(form.panel.get(), QStringLiteral("x"));
    form.panel->makeFirstResponder(nullptr);
    EXPECT_FALSE(form.field->objectValue());
    EXPECT_EQ(form.field->stringValue(), QStringLiteral("42x"));
}

// A label and fields with background colours, pictured; the secure field shows no text.
TEST(TextField, LabelsAndBackgrounds)
{
    Form form;
    form.field->setBackgroundColor(Color::colorWithDeviceRedGreenBlueAlpha(1, 1, 0.6, 1));
    form.field->setStringValue(QStringLiteral("Yellow field"));
    form.other->setEditable(false);
    form.other->setSelectable(false);
    form.other->setBezeled(false);
    form.other->setDrawsBackground(false);
    form.other->setStringValue(QStringLiteral("A label"));
    // With editing and selecting both turned off, the label can't take the focus.
    EXPECT_FALSE(form.other->acceptsFirstResponder());
    auto secure = core::make<SecureTextField>(core::Rect(10, 0, 100, 20));
    secure->setStringValue(QStringLiteral("s3cret"));
    form.panel->contentView()->addSubview(secure);
    // The description must not give the secret away, for instance in a log, while stringValue
    // still answers it to the program.
    EXPECT_FALSE(secure->description().contains(QStringLiteral("s3cret")));
    EXPECT_EQ(secure->stringValue(), QStringLiteral("s3cret"));
    const QImage picture = snapshot(form.panel.get(), QStringLiteral("textfield-labels"));
    EXPECT_FALSE(picture.isNull());
}
