/*
 * Checks that a modal run of the panel can be ended from the keyboard alone. One panel and one
 * field serve four runs in turn: each run clears the field, lets a script click, type and press
 * the ending key, then checks the response, the hidden panel, the text kept and the lost focus.
 * Since the objects are reused, state left by one run carries into the next.
 */
#include "../PaneloreTestEnvironment.h"

#include <interfacekit/extensions/NSEscapePanel.h>

#include <platform/ui/app/Application.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <tests/support/Printers.h>

using panelore::NSEscapePanel;

// Run modally: Escape aborts the run, Return stops it (both end the edit, keeping what was
// typed), other keys reach the focused field.
TEST(NSEscapePanel, EscapeAndReturnEndTheModalRun)
{
    auto panel = core::make<NSEscapePanel>(core::Rect(200, 200, 260, 80), ui::TitledWindowMask);
    panel->setTitle(QStringLiteral("Name"));
    auto field = core::make<ui::TextField>(core::Rect(20, 30, 220, 24));
    panel->contentView()->addSubview(field);
    panel->setInitialFirstResponder(field.get());
    struct Case
    {
        const char *typed;
        int key;
        int response;
        // Null for runs that take no picture; only "Ada" has one, taken before Return while the
        // text is still being edited.
        const char *snapshot;
    } cases[] = {
        {"", Qt::Key_Escape, ui::RunAbortedResponse, nullptr},
        {"", Qt::Key_Return, ui::RunStoppedResponse, nullptr},
        {"Ada", Qt::Key_Return, ui::RunStoppedResponse, "panelore_escapepanel"},
        {"x", Qt::Key_Escape, ui::RunAbortedResponse, nullptr},
    };
    for (const Case &c : cases) {
        field->setStringValue(QString());
        ui::testing::ModalScript script;
        script.then([&](ui::Window *window) {
            EXPECT_EQ(window, panel.get());
            // The edit ended with the last run: the user clicks into the field again.
            ui::testing::click(field.get(), {20, 12});
            ui::testing::typeText(window, QString::fromLatin1(c.typed));
            if (c.snapshot)
                ui::testing::snapshot(window, QString::fromLatin1(c.snapshot));
            ui::testing::typeKey(window, c.key);
        });
        // The script has to be ready before this call, which comes back only once a key has ended
        // the run.
        const int response = ui::Application::sharedApplication()->runModalForWindow(panel.get());
        EXPECT_EQ(response, c.response) << c.typed;
        EXPECT_FALSE(panel->isVisible()) << c.typed;
        EXPECT_EQ(field->stringValue(), QString::fromLatin1(c.typed));
        EXPECT_NE(panel->firstResponder(), field.get()) << c.typed;
    }
}
