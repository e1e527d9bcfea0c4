/*
 * Supplies the container view tests with recording helpers and a window ready for use. show()
 * fills the data source, builds the view in a scroll view and loads it, and the helpers then note
 * what the view tells them or describe its state as short strings that a test can compare.
 * TearDown() cuts the view's links to objects that do not live as long as it does.
 */
#include "ContainerFixture.h"

#include <platform/ui/controls/ScrollView.h>
#include <platform/ui/graphics/BitmapImageRep.h>
#include <platform/ui/pasteboard/Pasteboard.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/String.h>

#include <QImage>

CORE_DEFINE_CLASS(TestItem, core::Object, "PaneloreTestItem") {}
CORE_DEFINE_CLASS(TestDelegate, core::Object, "PaneloreTestDelegate") {}
CORE_DEFINE_CLASS(DeletingDelegate, TestDelegate, "PaneloreDeletingDelegate")
{
    // Registered for this class and not for TestDelegate, so tests can use a delegate with or
    // without the delete: action.
    c.method("delete:", &DeletingDelegate::delete_);
}
CORE_DEFINE_CLASS(TestTarget, core::Object, "PaneloreTestTarget")
{
    // The two forms leave different traces: "open" without an item, "open: A" for an item titled
    // A.
    c.method("open", [](TestTarget &t) { t.heard << QStringLiteral("open"); });
    c.method("open:", [](TestTarget &t, const core::Id &item) {
        t.heard << QStringLiteral("open: %1").arg(core::describe(item));
    });
}
CORE_DEFINE_CLASS(RecordingContainerView, panelore::FBContainerView,
                  "PaneloreRecordingContainerView")
{
}

void TestDelegate::pasteboardProvideDataForType(ui::Pasteboard *pasteboard, const QString &type)
{
    *calls << QStringLiteral("provide %1").arg(type);
    pasteboard->setStringForType(QStringLiteral("delegate's ") + type, type);
}

void DeletingDelegate::delete_(const core::Id &sender)
{
    *calls << QStringLiteral("delete: %1").arg(core::describe(sender));
}

void RecordingContainerView::willDeleteItems(const core::Ref<core::Array> &items)
{
    // Items titled A and B are recorded as "willDeleteItems A,B".
    QStringList titles;
    for (const core::Id &item : *items)
        titles << core::describe(item);
    *calls << QStringLiteral("willDeleteItems %1").arg(titles.join(u','));
}

void TestDragHandler::pasteboardProvideDataForTypes(ui::Pasteboard *pasteboard,
                                                    const QStringList &types)
{
    // Replaced on each request, not added to. Just the first type gets data, and value(0) yields
    // an empty string for an empty list instead of reading past its end.
    providedFor = types;
    pasteboard->setStringForType(QStringLiteral("handler's data"), types.value(0));
}

void TestDragHandler::concludeDragOperationContainerView(ui::DraggingInfo *info,
                                                         panelore::FBContainerView *view)
{
    concluded = info;
    // Counted during the call, to show which item views existed at that moment; the initial -1
    // means it was never called.
    itemsWhenConcluded = int(itemViewsOf(*view).size());
}

std::vector<panelore::FBItemView *> itemViewsOf(const panelore::FBContainerView &view)
{
    // The pointers are not owned and hold good only while the item views exist. Subviews of other
    // kinds are skipped.
    std::vector<panelore::FBItemView *> views;
    const core::Ref<core::Array> subviews = view.subviews();
    for (const core::Id &subview : *subviews)
        if (auto *itemView = dynamic_cast<panelore::FBItemView *>(subview.get()))
            views.push_back(itemView);
    return views;
}

QString describeSelection(const panelore::FBContainerView &view)
{
    // Items A and B with A selected give "A* B".
    QStringList parts;
    for (const panelore::FBItemView *itemView : itemViewsOf(view))
        parts << core::describe(itemView->item()) +
                     (itemView->isSelected() ? QStringLiteral("*") : QString());
    return parts.join(u' ');
}

core::Ref<ui::Image> squareImage(double side, Qt::GlobalColor color)
{
    // The pixel size drops any fraction, while the image keeps it: a side of 16.5 gives 16 pixels.
    QImage pixels(static_cast<int>(side), static_cast<int>(side), QImage::Format_ARGB32);
    pixels.fill(color);
    auto image = ui::Image::initWithSize({side, side});
    image->addRepresentation(ui::BitmapImageRep::initWithQImage(pixels));
    return image;
}

void ContainerFixture::show(const QStringList &titles, core::Rect contentRect,
                            core::Class *viewClass)
{
    // Titles are appended, so a second call would keep the earlier items.
    for (const QString &title : titles)
        source.items->addObject(core::make<TestItem>(title));
    window = core::make<ui::Window>(contentRect, ui::TitledWindowMask | ui::ResizableWindowMask);
    auto scrollView = panelore::FBContainerView::scrollViewWithRect(
        core::Rect({0, 0}, contentRect.size), viewClass);
    window->setContentView(scrollView);
    view = static_cast<panelore::FBContainerView *>(scrollView->documentView());
    delegate = core::make<TestDelegate>();
    // The source and the delegate must be set before reloadData(), which loads the items from
    // them.
    view->setDataSource(&source);
    view->setDelegate(delegate);
    view->reloadData();
    window->makeKeyAndOrderFront(nullptr);
}

void ContainerFixture::TearDown()
{
    // The view is null if show() was never called. The source is destroyed before the window that
    // holds the view, and a handler local to the test body is already gone, so none of these
    // pointers may remain.
    if (view) {
        view->setDataSource(nullptr);
        view->setDragHandler(nullptr);
        view->setDropHandler(nullptr);
    }
    if (window)
        window->orderOut(nullptr);
}
