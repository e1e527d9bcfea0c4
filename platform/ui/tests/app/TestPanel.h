#pragma once

// The test interface file "TestPanel" (TestPanel.ui): an escape panel with a name field, a
// view of a class of its own and OK and Cancel buttons wired to its owner.
#include <platform/ui/app/Panel.h>
#include <platform/ui/app/View.h>

#include <platform/core/runtime/Ref.h>

#include <platform/ui/lists/OutlineViewDataSource.h>
#include <platform/ui/lists/OutlineViewDelegate.h>
#include <platform/ui/lists/TableViewDataSource.h>
#include <platform/ui/lists/TableViewDelegate.h>
#include <platform/ui/text/TextViewDelegate.h>

#include <QStringList>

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

// The owner of the test interface file "TestLists": a table with two identified columns, an
// outline and a text view, each connected to the owner as their data source and delegate,
// and a field with a number formatter. It serves three rows of books and a flat list of
// chapters, and notes what the views ask and tell.
class TestListsOwner : public core::Object,
                       public ui::TableViewDataSource,
                       public ui::TableViewDelegate,
                       public ui::OutlineViewDataSource,
                       public ui::OutlineViewDelegate,
                       public ui::TextViewDelegate
{
    CORE_OBJECT(TestListsOwner)
public:
    core::Ref<ui::Window> listWindow;
    core::Ref<ui::View> table;
    core::Ref<ui::View> outline;
    core::Ref<ui::View> notes;
    core::Ref<ui::View> amount;
    QStringList heard;

    long numberOfRowsInTableView(ui::TableView *) override { return 3; }
    core::Id tableViewObjectValueForTableColumnRow(ui::TableView *, ui::TableColumn *column,
                                                   long row) override;
    void tableViewSelectionDidChange(core::Notification *) override;
    long outlineViewNumberOfChildrenOfItem(ui::OutlineView *, const core::Id &item) override;
    core::Id outlineViewChildOfItem(ui::OutlineView *, long index, const core::Id &item) override;
    core::Id outlineViewObjectValueForTableColumnByItem(ui::OutlineView *, ui::TableColumn *,
                                                        const core::Id &item) override;
    void outlineViewSelectionDidChange(core::Notification *) override;
    void textDidChange(const core::Ref<core::Notification> &) override;
};
