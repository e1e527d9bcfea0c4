/*
 * Loads a designer form by name and checks the controls that come out of it. The registrar ties
 * the form's name to its owner's class name and to the function that builds the widgets; loading
 * then fills the owner's outlets through the setters registered for its class. The test first
 * makes sure that the outlets are set, then reads the values taken from the form, and shows the
 * window last, for the checks that depend on visibility and layout.
 */
#include "ui_ControlForm.h"

#include "Recorder.h"

#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/controls/TabView.h>
#include <platform/ui/controls/TabViewItem.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/runtime/Class.h>

#include <QWidget>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::testing;

namespace {

// Owns the form's outlets.
class FormOwner : public Recorder
{
    CORE_OBJECT(FormOwner)
public:
    // The outlets are null until loading calls their setters.
    core::Ref<Window> window;
    core::Ref<TextField> hostLabel, hostField, portField;
    core::Ref<PopUpButton> kindPopUp;
    core::Ref<Button> secureSwitch;
    core::Ref<TabView> pages;
};

// A namespace-scope object, so the form is registered during static initialization, before a test
// asks for it. The second string must match the name given to CORE_DEFINE_CLASS below.
const ui::NibRegistrar controlForm("ControlForm", "ControlsTestFormOwner",
                                   &ui::designerWidgets<Ui::ControlForm>);

} // namespace

CORE_DEFINE_CLASS(FormOwner, Recorder, "ControlsTestFormOwner")
{
    // The cast yields null for an object of another class, so an outlet connected to the wrong
    // kind of control stays empty and is caught by the assertions after loading.
    c.method("setWindow:",
             [](FormOwner &o, const core::Id &v) { o.window = core::cast<Window>(v); });
    c.method("setHostLabel:",
             [](FormOwner &o, const core::Id &v) { o.hostLabel = core::cast<TextField>(v); });
    c.method("setHostField:",
             [](FormOwner &o, const core::Id &v) { o.hostField = core::cast<TextField>(v); });
    c.method("setPortField:",
             [](FormOwner &o, const core::Id &v) { o.portField = core::cast<TextField>(v); });
    c.method("setKindPopUp:",
             [](FormOwner &o, const core::Id &v) { o.kindPopUp = core::cast<PopUpButton>(v); });
    c.method("setSecureSwitch:",
             [](FormOwner &o, const core::Id &v) { o.secureSwitch = core::cast<Button>(v); });
    c.method("setPages:",
             [](FormOwner &o, const core::Id &v) { o.pages = core::cast<TabView>(v); });
}

// The widgets of an interface file become controls that keep what the file set: texts, the
// field's background colour, the pop-up's items and action, the switch's state, the pages.
TEST(ControlAdoption, DesignerWidgetsBecomeControls)
{
    auto owner = core::make<FormOwner>();
    ASSERT_TRUE(loadNibNamed(QStringLiteral("ControlForm"), owner.get()));
    ASSERT_TRUE(owner->window);
    ASSERT_TRUE(owner->hostField && owner->hostLabel && owner->kindPopUp && owner->secureSwitch &&
                owner->pages && owner->portField);
    EXPECT_EQ(owner->hostLabel->stringValue(), QStringLiteral("Host:"));
    EXPECT_FALSE(owner->hostLabel->isEditable());
    EXPECT_EQ(owner->hostField->stringValue(), QStringLiteral("hosta"));
    EXPECT_TRUE(owner->hostField->drawsBackground());
    // The descriptions are compared because the two colours are separate objects.
    EXPECT_EQ(owner->hostField->backgroundColor()->description(),
              Color::colorWithDeviceRedGreenBlueAlpha(1, 1, 0.8, 1)->description());
    EXPECT_EQ(owner->kindPopUp->itemTitles(),
              (QStringList{QStringLiteral("Local"), QStringLiteral("Remote")}));
    // The owner can be the target because it inherits the handler for "act:" from Recorder.
    EXPECT_EQ(owner->kindPopUp->target(), owner.get());
    EXPECT_EQ(owner->kindPopUp->action(), core::Selector("act:"));
    EXPECT_EQ(owner->secureSwitch->buttonType(), ButtonType::Switch);
    EXPECT_EQ(owner->secureSwitch->state(), 1);
    EXPECT_EQ(owner->pages->numberOfTabViewItems(), 2);
    EXPECT_EQ(owner->pages->selectedTabViewItem()->label(), QStringLiteral("General"));
    EXPECT_EQ(owner->portField->stringValue(), QStringLiteral("20021"));
    // The field sits on a page inside the tab view, so this shows that the nesting of the form
    // survives, not just the outlet.
    EXPECT_TRUE(owner->portField->isDescendantOf(owner->pages.get()));
    EXPECT_EQ(owner->hostField->window(), owner->window.get());

    owner->window->makeKeyAndOrderFront(nullptr);
    EXPECT_GT(owner->hostField->frame().width(), 150);
    // Qt reports a widget as visible only when its ancestors are shown too, so this needs the
    // window on screen and the field's page to be the selected one.
    EXPECT_TRUE(owner->portField->widget()->isVisible());
    // Where the file put it on its page, from the top.
    EXPECT_EQ(owner->portField->widget()->geometry().topLeft(), QPoint(10, 10));
    snapshot(owner->window.get(), QStringLiteral("control-adoption"));
    owner->window->close();
}
