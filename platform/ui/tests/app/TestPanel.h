#pragma once

// The test interface file "TestPanel" (TestPanel.ui): an escape panel with a name field, a
// view of a class of its own and OK and Cancel buttons wired to its owner.
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/View.h>

#include <platform/core/runtime/Ref.h>

class QLineEdit;

namespace ui {
class Drawer;
}

// Ends its modal run on Escape (aborted) and Return (stopped); any other key is the panel's.
class TestEscapePanel : public ui::Panel
{
    CORE_OBJECT(TestEscapePanel)
public:
    void sendEvent(const core::Ref<ui::Event> &event) override;
};

class TestCanvasView : public ui::View
{
    CORE_OBJECT(TestCanvasView)
public:
    void awakeFromNib() override { ++awoken; }
    int awoken = 0;
};

// The owner of the file: outlets and the two button actions.
class TestPanelOwner : public core::Object
{
    CORE_OBJECT(TestPanelOwner)
public:
    core::Ref<ui::Window> panel;
    core::Ref<ui::View> nameField;
    core::Ref<ui::View> okButton;
    core::Ref<ui::View> cancelButton;
    core::Ref<ui::View> canvas;
    int awoken = 0;

    // Orders the sender's window out and ends the modal run.
    void stopModal(const core::Id &sender);
    void abortModal(const core::Id &sender);
    [[nodiscard]] QLineEdit *lineEdit() const;
};

// The owner of the test interface file "TestDocument": a window with a view and a drawer
// whose button closes it.
class TestDocumentOwner : public core::Object
{
    CORE_OBJECT(TestDocumentOwner)
public:
    core::Ref<ui::Window> mainWin;
    core::Ref<ui::View> page;
    core::Ref<ui::Drawer> drawer;
};
