#pragma once

// Items, a data source, delegates, a target and a window for the container view tests.
#include "../PaneloreTestEnvironment.h"

#include <interfacekit/views/FBContainerView.h>
#include <interfacekit/views/FBContainerViewDataSourceProtocol.h>
#include <interfacekit/views/FBContainerViewDelegate.h>
#include <interfacekit/views/FBContainerViewDragHandlerProtocol.h>
#include <interfacekit/views/FBContainerViewDropHandlerProtocol.h>
#include <interfacekit/views/FBItemView.h>
#include <interfacekit/views/FBItemViewItemProtocol.h>

#include <platform/ui/app/Window.h>
#include <platform/ui/graphics/Image.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/values/Array.h>

#include <QHash>
#include <QStringList>

#include <vector>

// An item with a title and an icon of its own (null and nil: none), counting double clicks.
class TestItem : public core::Object, public panelore::FBItemViewItemProtocol
{
    CORE_OBJECT(TestItem)
public:
    explicit TestItem(QString itemTitle_ = {}, core::Ref<ui::Image> itemImage_ = {})
        : title(std::move(itemTitle_)), image(std::move(itemImage_))
    {
    }
    QString itemTitle() override { return title; }
    core::Ref<ui::Image> itemImage() override { return image; }
    void itemDoubleClicked() override { ++doubleClicks; }
    QString description() const override { return title; }

    QString title;
    core::Ref<ui::Image> image;
    int doubleClicks = 0;
};

class TestSource : public panelore::FBContainerViewDataSourceProtocol
{
public:
    core::Ref<core::Array> containerItems() override
    {
        ++asked;
        return items;
    }
    core::Ref<core::MutableArray> items = core::MutableArray::with();
    int asked = 0;
};

// Answers the view's questions and records what it is told, in order, in `calls` (which
// a test may share with a container view).
class TestDelegate : public core::Object, public panelore::FBContainerViewDelegate
{
    CORE_OBJECT(TestDelegate)
public:
    QString containerViewTitleForItem(panelore::FBContainerView *, const core::Id &item) override
    {
        return titles.value(item.get());
    }
    core::Ref<ui::Image> containerViewImageForItem(panelore::FBContainerView *,
                                                   const core::Id &item) override
    {
        return images.value(item.get());
    }
    void containerViewSelectionDidChange(core::Notification *) override { ++selectionChanges; }
    bool isDeleteEnabled() override { return deleteEnabled; }
    QStringList pboardTypes() override { return types; }
    void pasteboardProvideDataForType(ui::Pasteboard *pasteboard, const QString &type) override;

    QHash<const core::Object *, QString> titles;
    QHash<const core::Object *, core::Ref<ui::Image>> images;
    int selectionChanges = 0;
    bool deleteEnabled = false;
    QStringList types;
    std::shared_ptr<QStringList> calls = std::make_shared<QStringList>();
};

// A delegate that also deletes: its delete: action records the sender's description.
class DeletingDelegate : public TestDelegate
{
    CORE_OBJECT(DeletingDelegate)
public:
    void delete_(const core::Id &sender);
};

// Receives double actions with and without the item.
class TestTarget : public core::Object
{
    CORE_OBJECT(TestTarget)
public:
    QStringList heard;
};

// Records the items it is told are about to be deleted.
class RecordingContainerView : public panelore::FBContainerView
{
    CORE_OBJECT(RecordingContainerView)
public:
    void willDeleteItems(const core::Ref<core::Array> &items) override;
    std::shared_ptr<QStringList> calls = std::make_shared<QStringList>();
};

class TestDragHandler : public panelore::FBContainerViewDragHandlerProtocol,
                        public panelore::FBContainerViewDropHandlerProtocol
{
public:
    bool beginDragOperationInContainerView(panelore::FBContainerView *) override
    {
        ++begun;
        return allow;
    }
    void pasteboardProvideDataForTypes(ui::Pasteboard *pasteboard,
                                       const QStringList &types) override;
    void concludeDragOperationContainerView(ui::DraggingInfo *info,
                                            panelore::FBContainerView *view) override;

    bool allow = true;
    int begun = 0;
    QStringList providedFor;
    ui::DraggingInfo *concluded = nullptr;
    int itemsWhenConcluded = -1;
};

// The items' titles in order, "*" after the selected ones.
QString describeSelection(const panelore::FBContainerView &view);
// The item views of the view, in order.
std::vector<panelore::FBItemView *> itemViewsOf(const panelore::FBContainerView &view);
// A solid square image of the size and colour.
core::Ref<ui::Image> squareImage(double size, Qt::GlobalColor color);

// A window whose content is a container view in a scroll view (as the application shows
// one), with a data source of the titled items; shown, key.
class ContainerFixture : public ::testing::Test
{
protected:
    void show(const QStringList &titles, core::Rect contentRect = core::Rect(100, 100, 320, 240),
              core::Class *viewClass = nullptr);
    void TearDown() override;

    core::Ref<ui::Window> window;
    panelore::FBContainerView *view = nullptr; // not owned: the window's
    TestSource source;
    core::Ref<TestDelegate> delegate;
};
