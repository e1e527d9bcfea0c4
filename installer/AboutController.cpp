/*
 * Builds and shows the installer's small about window. sharedController makes the one controller
 * at its first call; show creates the window on first use and brings that same window forward on
 * later calls.
 */
#include "AboutController.h"

#include <platform/ui/app/Window.h>
#include <platform/ui/controls/TextField.h>

#include <platform/core/runtime/Class.h>

namespace quillsetup {

CORE_DEFINE_CLASS(AboutController, core::Object, "AboutController")
{
    c.method("show", &AboutController::show);
}

namespace {

// With editing, selection, border and background all off, the field reads as plain text on the
// window.
core::Ref<ui::TextField> label(const QString &text, const core::Rect &frame)
{
    auto field = core::make<ui::TextField>(frame);
    field->setStringValue(text);
    field->setEditable(false);
    field->setSelectable(false);
    field->setBezeled(false);
    field->setDrawsBackground(false);
    return field;
}

} // namespace

AboutController *AboutController::sharedController()
{
    // Never freed: its window must not outlive the application object.
    static auto *shared = new core::Ref<AboutController>(core::make<AboutController>());
    return shared->get();
}

void AboutController::show()
{
    // The window is kept in _mainWin, so a second call neither builds another nor adds the labels
    // twice.
    if (!_mainWin) {
        _mainWin = core::make<ui::Window>(core::Rect(200, 300, 320, 120),
                                          ui::TitledWindowMask | ui::ClosableWindowMask);
        _mainWin->setTitle(QStringLiteral("About Quillsetup"));
        _mainWin->contentView()->addSubview(
            label(QStringLiteral("Quillsetup"), core::Rect(20, 70, 280, 24)));
        _mainWin->contentView()->addSubview(label(
            QStringLiteral("Installs Quillary on this machine."), core::Rect(20, 40, 280, 20)));
    }
    _mainWin->makeKeyAndOrderFront(nullptr);
}

} // namespace quillsetup
