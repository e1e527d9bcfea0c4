/*
 * Draws one item as an icon above its title and turns mouse presses on it into selection,
 * double-click actions and drags. updateFrameSize builds the text and image cells and computes the
 * rectangles that drawRect later uses; it should run once the view is in its container, because
 * title and icon are asked of the container's delegate first. A press goes to mouseDown, which
 * selects and then waits for a release or a drag. Settings and the other items' selection are
 * reached through the container, which is looked up as the superview at each use.
 */
#include "FBItemView.h"

#include "FBContainerView.h"
#include "FBContainerViewDelegate.h"
#include "FBContainerViewDragHandlerProtocol.h"
#include "FBItemViewItemProtocol.h"

#include <interfacekit/extensions/FBImageExtension.h>

#include <platform/ui/app/Application.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Cell.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/pasteboard/DraggingInfo.h>
#include <platform/ui/pasteboard/Pasteboard.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

#include <memory>

namespace panelore {

CORE_DEFINE_CLASS(FBItemView, ui::View, "FBItemView")
{
    c.method("item", [](FBItemView &v) { return v.item(); });
    c.method("delete:", &FBItemView::delete_);
    c.method("selectAll:", &FBItemView::selectAll);
}

namespace {

// Made once, when the first item view is: the selection background and the icon of items
// that have none. Never freed, as images outlive the application object.
struct ClassImages
{
    core::Ref<ui::Cell> selectionBackground;
    core::Ref<ui::Image> unknown;
};

const ClassImages &classImages()
{
    static const ClassImages *images = [] {
        auto *made = new ClassImages;
        made->selectionBackground =
            ui::Cell::initImageCell(findImageNamed(QStringLiteral("DBSelectedBackground")));
        made->unknown = findImageNamed(QStringLiteral("DBUnknown"));
        return made;
    }();
    return *images;
}

// Half of the difference, the difference taken whole first.
double halfOf(double difference)
{
    return double(int(difference) / 2);
}

} // namespace

FBItemView::FBItemView(const core::Id &item) : _item(item)
{
    // The background has the same size for every item, so it is set once here; the text and image
    // cells stay null until updateFrameSize.
    _bckFrame.size = classImages().selectionBackground->cellSize();
}

FBItemView::~FBItemView() = default;

core::Ref<FBItemView> FBItemView::initWithItem(const core::Id &item)
{
    return core::make<FBItemView>(item);
}

// Null while the view has no superview or sits in another kind of view, so callers reached from
// outside have to check it.
FBContainerView *FBItemView::containerView() const
{
    return dynamic_cast<FBContainerView *>(superview());
}

// Layout.

void FBItemView::updateFrameSize()
{
    // Both cells are made anew, so calling this again picks up a changed title or icon. The
    // container has to be arranged afterwards, as the size may differ.
    _txtCell = ui::Cell::initTextCell(itemTitle());
    _imgCell = ui::Cell::initImageCell(itemImage());
    setFrameSize();
}

// Works out the layout from the cells and does nothing before they exist. With a background of 64
// by 64, an icon of 48 by 48 and a title of 81 by 14, the title frame is 85 wide and the view 85
// by 80. The title stands at 0, 0, the background at 10, 16 and the icon at 18, 24.
void FBItemView::setFrameSize()
{
    if (!_txtCell || !_imgCell)
        return;
    const core::Size title = _txtCell->cellSize();
    _txtFrame.size = {title.width + 4.0, title.height};
    _txtCell->setAlignment(ui::TextAlignment::Center);
    _imgFrame.size = _imgCell->cellSize();
    const double width = std::max(_bckFrame.width(), _txtFrame.width());
    const double height = _bckFrame.height() + _txtFrame.height() + 2.0;
    const double aboveTitle = _txtFrame.height() + 2.0;
    _txtFrame.origin = {halfOf(width - _txtFrame.width()), 0};
    _bckFrame.origin = {halfOf(width - _bckFrame.width()), aboveTitle};
    _imgFrame.origin = {halfOf(width - _imgFrame.width()),
                        aboveTitle + halfOf(_bckFrame.height() - _imgFrame.height())};
    // The qualified name picks the base class's setter, which takes a size, rather than this
    // method.
    ui::View::setFrameSize({width, height});
}

void FBItemView::setSelected(bool flag)
{
    // An unchanged flag causes no redraw. No notification is posted here; that is left to the
    // callers.
    if (_selected == flag)
        return;
    _selected = flag;
    setNeedsDisplay(true);
}

// Asks the delegate, then the item through its protocol, then the item by name, and falls back to
// a fixed title. Only a null string passes the question on: an empty but non-null title is taken
// as the answer.
QString FBItemView::itemTitle() const
{
    FBContainerView *container = containerView();
    if (FBContainerViewDelegate *delegate = container ? container->delegateProtocol() : nullptr)
        if (QString title = delegate->containerViewTitleForItem(container, _item); !title.isNull())
            return title;
    if (auto *item = dynamic_cast<FBItemViewItemProtocol *>(_item.get()))
        if (QString title = item->itemTitle(); !title.isNull())
            return title;
    // Items of the libraries above answer by registered operation.
    if (_item && _item->respondsToSelector(core::Selector("itemTitle")))
        if (const core::Id title = _item->perform(core::Selector("itemTitle")).object())
            return core::textOf(title);
    return QStringLiteral("Untitled");
}

// Takes the same order as itemTitle. An object returned by name that isn't an image is treated
// like no answer, so the default icon is used.
core::Ref<ui::Image> FBItemView::itemImage() const
{
    FBContainerView *container = containerView();
    if (FBContainerViewDelegate *delegate = container ? container->delegateProtocol() : nullptr)
        if (auto image = delegate->containerViewImageForItem(container, _item))
            return image;
    if (auto *item = dynamic_cast<FBItemViewItemProtocol *>(_item.get()))
        if (auto image = item->itemImage())
            return image;
    if (_item && _item->respondsToSelector(core::Selector("itemImage")))
        if (auto image =
                core::cast<ui::Image>(_item->perform(core::Selector("itemImage")).object()))
            return image;
    return classImages().unknown;
}

// Actions.

void FBItemView::delete_(const core::Id &sender)
{
    FBContainerView *container = containerView();
    FBContainerViewDelegate *delegate = container ? container->delegateProtocol() : nullptr;
    if (!delegate || !delegate->isDeleteEnabled()) {
        ui::Beep();
        return;
    }
    // The container becomes first responder before the deletion starts, as this item view may be
    // gone after it.
    if (ui::Window *w = window())
        w->makeFirstResponder(container);
    // The zero delay leaves the deletion to the run loop, so this method has returned before the
    // container asks its question or a reload removes this view.
    core::performSelectorWithObjectAfterDelay(core::Id(container), core::Selector("delete:"),
                                              sender, 0.0);
}

void FBItemView::selectAll(const core::Id &sender)
{
    if (FBContainerView *container = containerView())
        container->selectAll(sender);
}

// Drawing.

void FBItemView::drawRect(const core::Rect &)
{
    // The order matters: the selection background and the white title field are painted first, so
    // that title and icon lie on top of them.
    if (_selected) {
        classImages().selectionBackground->drawWithFrameInView(_bckFrame, this);
        ui::Color::whiteColor()->setFill();
        ui::RectFill(_txtFrame);
    }
    if (_txtCell)
        _txtCell->drawWithFrameInView(_txtFrame, this);
    if (_imgCell)
        _imgCell->drawWithFrameInView(_imgFrame, this);
}

// The mouse.

bool FBItemView::acceptsFirstMouse(const core::Ref<ui::Event> &)
{
    // A click that brings an inactive window forward also counts as a press on the item.
    return true;
}

unsigned FBItemView::draggingSourceOperationMaskForLocal(bool)
{
    return ui::DragOperationCopy;
}

void FBItemView::mouseDown(const core::Ref<ui::Event> &event)
{
    FBContainerView *container = containerView();
    if (!container || !event)
        return;
    // The actions and notifications below can make the container reload and drop this view, so a
    // reference is held until the method is done.
    core::Ref<FBItemView> keep(this);
    // The first press of a double click has already come through here with a count of 1, so the
    // item has been through the selection step before the action is sent.
    if (event->clickCount() == 2) {
        doubleClicked();
        return;
    }
    clicked(event->modifierFlags());
    // Sent after clicked, so observers read the new selection.
    container->postSelectionDidChange();
    ui::Window *w = window();
    // An observer of the notification may have taken the view out of its window, and then there is
    // nothing to track.
    if (!w)
        return;
    // Only the first release, or the first drag when dragging is on, is this press's.
    const bool shift = event->modifierFlags() & ui::ShiftKeyMask;
    const bool dragging = container->draggingEnabled();
    // Shared, so that every copy of the block sees the same flag once the press is settled.
    auto waiting = std::make_shared<bool>(true);
    // The captured reference keeps the view alive as long as the block exists. With dragging off,
    // drag events are passed over and the press still ends with the release.
    w->trackMouseEvents(
        [this, keep, event, shift, dragging, waiting](const core::Ref<ui::Event> &next) {
            if (!*waiting)
                return;
            if (next->type() == ui::EventType::LeftMouseUp) {
                *waiting = false;
                released(shift);
            } else if (next->type() == ui::EventType::LeftMouseDragged && dragging) {
                *waiting = false;
                // Hands on the press as well, since the drag offset is measured from where it
                // happened.
                dragged(event, next);
            }
        });
}

void FBItemView::doubleClicked()
{
    FBContainerView *container = containerView();
    // Item, target and action are copied first, because the target's action may reload or
    // reconfigure the container. The container isn't checked here: mouseDown has done so.
    const core::Id item = _item;
    const core::Id target = container->target();
    const core::Selector action = container->doubleAction();
    if (target && !action.isNull()) {
        // An action "open:" would be sent with the item, and "open" without an argument.
        if (action.string().contains(QLatin1Char(':'))) {
            const core::Argument argument{item};
            target->perform(action, std::span<const core::Argument>(&argument, 1));
        } else {
            target->perform(action);
        }
    }
    if (auto *answering = dynamic_cast<FBItemViewItemProtocol *>(item.get()))
        answering->itemDoubleClicked();
}

void FBItemView::clicked(unsigned modifierFlags)
{
    FBContainerView *container = containerView();
    const bool shift = modifierFlags & ui::ShiftKeyMask;
    // A plain press on a selected item changes nothing yet, so a drag can take the whole selection
    // along; released narrows it if no drag follows. Shift deselects the item, unless it is the
    // last one and an empty selection isn't allowed.
    if (_selected) {
        const bool lastOne = container->numberOfSelectedItems() == 1;
        if (shift && !(lastOne && !container->allowsEmptySelection()))
            container->deselectItemView(this);
        return;
    }
    // Once something is selected, extending takes both Shift and multiple selection; otherwise the
    // press replaces the selection. With nothing selected, both outcomes leave just this item
    // selected.
    const bool extend = container->numberOfSelectedItems() > 0
                            ? shift && container->allowsMultipleSelection()
                            : container->allowsMultipleSelection();
    container->selectItemViewByExtendingSelection(this, extend);
}

void FBItemView::released(bool shift)
{
    FBContainerView *container = containerView();
    // With three items selected, a plain click on one of them leaves only that one. The container
    // is checked again because the view may have been removed since the press.
    if (container && container->numberOfSelectedItems() > 1 && !shift)
        container->selectItemViewByExtendingSelection(this, false);
}

void FBItemView::dragged(const core::Ref<ui::Event> &mouseDown, const core::Ref<ui::Event> &event)
{
    FBContainerView *container = containerView();
    if (!container)
        return;
    const QStringList types = container->pboardTypes();
    if (types.isEmpty())
        return;
    // The handler can refuse before the drag pasteboard is touched. Without a handler the drag
    // goes ahead.
    FBContainerViewDragHandlerProtocol *handler = container->dragHandler();
    if (handler && !handler->beginDragOperationInContainerView(container))
        return;
    const core::Ref<ui::Pasteboard> pasteboard = ui::Pasteboard::pasteboardWithName(ui::DragPboard);
    // The types are declared before the handler supplies data. As owner, the container is asked
    // later for whatever the handler left out and passes the request to its delegate.
    pasteboard->declareTypesOwner(types, container);
    if (handler)
        handler->pasteboardProvideDataForTypes(pasteboard.get(), types);
    const core::Ref<ui::Image> icon = _imgCell ? _imgCell->image() : nullptr;
    const core::Size size = icon ? icon->size() : core::Size();
    const core::Point start = convertPointFromView(mouseDown->locationInWindow(), nullptr);
    const core::Point now = convertPointFromView(event->locationInWindow(), nullptr);
    // Places the icon with its middle under the pointer, in whole steps: an icon 33 wide starts 16
    // to the left of it.
    const core::Point at{now.x - double(int(size.width / 2)), now.y - double(int(size.height / 2))};
    dragImageAtOffsetEventPasteboardSourceSlideBack(icon, at, {now.x - start.x, now.y - start.y},
                                                    event, pasteboard, this, true);
}

} // namespace panelore
