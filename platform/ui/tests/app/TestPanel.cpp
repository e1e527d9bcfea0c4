#include "TestPanel.h"

#include "ui_BrokenPanel.h"
#include "ui_TestDocument.h"
#include "ui_TestPanel.h"

#include <platform/ui/app/Application.h>
#include <platform/ui/app/Drawer.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Window.h>

#include <platform/core/runtime/Class.h>

#include <QLineEdit>

CORE_DEFINE_CLASS(TestEscapePanel, ui::Panel, "TestEscapePanel") {}

CORE_DEFINE_CLASS(TestCanvasView, ui::View, "TestCanvasView") {}

CORE_DEFINE_CLASS(TestPanelOwner, core::Object, "TestPanelOwner")
{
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

namespace {
const ui::NibRegistrar testDocument("TestDocument", "TestDocumentOwner",
                                    &ui::designerWidgets<Ui::TestDocument>);
const ui::NibRegistrar testPanel("TestPanel", "TestPanelOwner",
                                 &ui::designerWidgets<Ui::TestPanel>);
const ui::NibRegistrar brokenPanel("BrokenPanel", "TestPanelOwner",
                                   &ui::designerWidgets<Ui::BrokenPanel>);
} // namespace

void TestEscapePanel::sendEvent(const core::Ref<ui::Event> &event)
{
    if (event->type() == ui::EventType::KeyDown && !event->characters().isEmpty()) {
        const char16_t c = event->characters().at(0).unicode();
        if (c == ui::EscapeCharacter || c == ui::CarriageReturnCharacter) {
            makeFirstResponder(nullptr);
            orderOut(nullptr);
            if (c == ui::EscapeCharacter)
                ui::Application::sharedApplication()->abortModal();
            else
                ui::Application::sharedApplication()->stopModal();
            return;
        }
    }
    Panel::sendEvent(event);
}

namespace {
ui::Window *windowOf(const core::Id &sender)
{
    auto view = core::cast<ui::View>(sender);
    return view ? view->window() : nullptr;
}
} // namespace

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

QLineEdit *TestPanelOwner::lineEdit() const
{
    return nameField ? qobject_cast<QLineEdit *>(nameField->widget()) : nullptr;
}
