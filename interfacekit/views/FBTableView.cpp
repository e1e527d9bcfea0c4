/*
 * Handles selection, dragging, dropping and deletion for a table, asking its delegate for the data
 * types and the deletion itself. A press changes the selection at once, or leaves it for the
 * release to settle, and then tracks the mouse; the first drag goes to startDrag, which declares
 * the types with the table as owner. The data follows later, when the pasteboard asks for it. A
 * drop is accepted by type in performDragOperation and carried out by the drop handler in
 * concludeDragOperation. The handlers are plain pointers that must be cleared before their objects
 * die.
 */
#include "FBTableView.h"

#include "FBTableViewProtocols.h"

#include <interfacekit/associations/FBTableViewAssociation.h>
#include <interfacekit/base/DeletionAlert.h>
#include <interfacekit/extensions/FBImageExtension.h>

#include <platform/ui/app/Application.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Cell.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/pasteboard/DraggingInfo.h>
#include <platform/ui/pasteboard/Pasteboard.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>

namespace panelore {

CORE_DEFINE_CLASS(FBTableView, ui::TableView, "FBTableView")
{
    c.method("delete:", &FBTableView::delete_);
    c.method("setAllowsDeletion:", &FBTableView::setAllowsDeletion);
    c.method("setConfirmDeletion:", &FBTableView::setConfirmDeletion);
    c.method("setSuppressAlteredDragBehaviour:", &FBTableView::setSuppressAlteredDragBehaviour);
}

FBTableViewDragHandlerProtocol::~FBTableViewDragHandlerProtocol() = default;
FBTableViewDropHandlerProtocol::~FBTableViewDropHandlerProtocol() = default;
FBTableViewDelegateQuestions::~FBTableViewDelegateQuestions() = default;

namespace {

struct DragImages
{
    core::Ref<ui::Image> single, multiple;
};

const DragImages &dragImages()
{
    // Looked up on the first call and held until the process ends, so a lookup that found nothing
    // would not be repeated.
    static const DragImages images{findImageNamed(QStringLiteral("SingleObject")),
                                   findImageNamed(QStringLiteral("MultipleObjects"))};
    return images;
}

// Either key extends the selection, by the clicked row alone; Shift does not select a range here.
constexpr unsigned ExtensionModifiers = ui::CommandKeyMask | ui::ShiftKeyMask;

} // namespace

FBTableView::FBTableView() = default;

FBTableView::FBTableView(const core::Rect &frame) : ui::TableView(frame) {}

FBTableView::~FBTableView() = default;

void FBTableView::setDataCellForColumnAtIndex(const core::Ref<ui::Cell> &cell, long index)
{
    if (index < 0 || index >= numberOfColumns())
        return;
    core::cast<ui::TableColumn>(tableColumns()->objectAtIndex(index))->setDataCell(cell);
}

void FBTableView::setDropHandler(FBTableViewDropHandlerProtocol *handler)
{
    _dropHandler = handler;
    if (handler)
        registerForDraggedTypes(acceptedPboardTypes());
    else
        unregisterDraggedTypes();
}

FBTableViewDelegateQuestions *FBTableView::delegateQuestions() const
{
    return dynamic_cast<FBTableViewDelegateQuestions *>(delegate());
}

core::Ref<ui::Image> FBTableView::dragImage() const
{
    if (numberOfSelectedRows() > 1)
        return dragImages().multiple;
    const auto first = numberOfColumns() > 0
                           ? core::cast<ui::TableColumn>(tableColumns()->objectAtIndex(0))
                           : nullptr;
    const core::Ref<ui::Cell> cell = first ? first->dataCell() : nullptr;
    if (core::Ref<ui::Image> image = cell ? cell->image() : nullptr)
        return image;
    return dragImages().single;
}

QStringList FBTableView::pboardTypes() const
{
    const FBTableViewDelegateQuestions *questions = delegateQuestions();
    // The cast is needed because the delegate's pboardTypes is not const while this getter is.
    return questions ? const_cast<FBTableViewDelegateQuestions *>(questions)->pboardTypes()
                     : QStringList();
}

void FBTableView::pasteboardProvideDataForType(ui::Pasteboard *pasteboard, const QString &type)
{
    // startDrag only declares the types, so the delegate must still be set and able to supply the
    // data when this call comes.
    if (FBTableViewDelegateQuestions *questions = delegateQuestions())
        questions->pasteboardProvideDataForType(pasteboard, type);
}

void FBTableView::mouseDown(const core::Ref<ui::Event> &event)
{
    if (_suppressAlteredDragBehaviour || !event) {
        ui::TableView::mouseDown(event);
        return;
    }
    const core::Point point = convertPointFromView(event->locationInWindow(), nullptr);
    if (event->clickCount() >= 2) {
        const long column = columnAtPoint(point);
        const auto tableColumn =
            column >= 0 ? core::cast<ui::TableColumn>(tableColumns()->objectAtIndex(column))
                        : nullptr;
        // A double click in an editable column takes the inherited path; elsewhere, also beside
        // the columns, it sends the double action. Neither case starts the tracking below.
        if (tableColumn && tableColumn->isEditable())
            ui::TableView::mouseDown(event);
        else if (target() && !doubleAction().isNull())
            target()->perform(doubleAction());
        return;
    }
    // Changing the first responder and the selection can run other code, so the table holds itself
    // until this method ends.
    const core::Ref<FBTableView> keep(this);
    if (ui::Window *w = window())
        w->makeFirstResponder(this);
    const bool modifier = (event->modifierFlags() & ExtensionModifiers) != 0;
    const long row = rowAtPoint(point);
    if (row >= 0) {
        // A press on a selected row with a modifier deselects it, except for the last row when an
        // empty selection is not allowed. Without a modifier nothing changes yet, since the press
        // may begin a drag of all selected rows.
        if (isRowSelected(row)) {
            if (modifier && !(numberOfSelectedRows() == 1 && !allowsEmptySelection()))
                deselectRow(row);
        } else {
            // With rows 2 and 3 selected, a plain press on 5 selects 5 alone, and with Shift it
            // gives 2, 3 and 5 if multiple selection is allowed.
            const bool extend = numberOfSelectedRows() > 0 ? modifier && allowsMultipleSelection()
                                                           : allowsMultipleSelection();
            selectRowByExtendingSelection(row, extend);
        }
    }
    ui::Window *w = window();
    if (!w)
        return;
    bool handled = false;
    // The closure owns copies of what it captures, including the reference that keeps the table
    // alive and its own handled flag, which persists between events because the lambda is mutable.
    w->trackMouseEvents(
        [this, keep, event, modifier, row, handled](const core::Ref<ui::Event> &next) mutable {
            if (handled || !next)
                return;
            // Set before acting, because startDrag can run an alert and further events must not
            // start a second drag. Events other than a release or a drag reset it, so the tracking
            // goes on waiting.
            handled = true;
            if (next->type() == ui::EventType::LeftMouseUp) {
                // Completes a plain press on one of several selected rows: with 2 and 3 selected,
                // releasing on a press of 3 leaves 3. A press below the rows has a negative row
                // and changes nothing.
                if (numberOfSelectedRows() > 1 && !modifier && row >= 0)
                    selectRowByExtendingSelection(row, false);
            } else if (next->type() == ui::EventType::LeftMouseDragged) {
                startDrag(event, next);
            } else {
                handled = false;
            }
        });
}

void FBTableView::startDrag(const core::Ref<ui::Event> &down, const core::Ref<ui::Event> &dragged)
{
    const QStringList types = pboardTypes();
    if (types.isEmpty())
        return;
    // The handler may run an alert, whose modal run replaces the mouse tracking that holds
    // the events: keep them.
    const core::Ref<ui::Event> mouseDown = down;
    const core::Ref<ui::Event> event = dragged;
    // The drag handler can veto here, before the pasteboard is touched.
    if (_dragHandler && !_dragHandler->beginDragOperationInTableView(this))
        return;
    const core::Ref<ui::Pasteboard> pasteboard = ui::Pasteboard::pasteboardWithName(ui::DragPboard);
    pasteboard->declareTypesOwner(types, this);
    const core::Ref<ui::Image> image = dragImage();
    const core::Size size = image ? image->size() : core::Size();
    const core::Point start = convertPointFromView(mouseDown->locationInWindow(), nullptr);
    const core::Point now = convertPointFromView(event->locationInWindow(), nullptr);
    // Centres the image on the pointer. Half the height is added because y grows downward in the
    // table while the image is placed by its lower left corner: 32 by 32 at (100, 50) gives (84,
    // 66). Halves are cut to whole numbers, and without an image the point is the pointer itself.
    const core::Point at{now.x - double(int(size.width / 2)), now.y + double(int(size.height / 2))};
    dragImageAtOffsetEventPasteboardSourceSlideBack(image, at, {now.x - start.x, now.y - start.y},
                                                    event, pasteboard, this, true);
}

void FBTableView::delete_(const core::Id &sender)
{
    FBTableViewDelegateQuestions *questions = delegateQuestions();
    if (!questions || !questions->answersDeletion() || !questions->isDeleteEnabled()) {
        ui::Beep();
        return;
    }
    const core::Ref<FBTableView> keep(this);
    // Declining the question ends silently; the beep is kept for a deletion that is not possible.
    // The table holds itself because the alert runs before the delegate is called.
    if (_confirmDeletion && !runDeletionAlert())
        return;
    questions->delete_(sender);
}

unsigned FBTableView::draggingSourceOperationMaskForLocal(bool)
{
    return ui::DragOperationCopy;
}

unsigned FBTableView::draggingEntered(ui::DraggingInfo *sender)
{
    return draggingUpdated(sender);
}

unsigned FBTableView::draggingUpdated(ui::DraggingInfo *)
{
    // The answer depends neither on the position nor on the content; the types are checked in
    // performDragOperation.
    return 15;
}

// Replaces the inherited handling with nothing.
void FBTableView::draggingExited(ui::DraggingInfo *) {}

bool FBTableView::prepareForDragOperation(ui::DraggingInfo *)
{
    return true;
}

bool FBTableView::performDragOperation(ui::DraggingInfo *sender)
{
    const core::Ref<ui::Pasteboard> pasteboard = sender ? sender->draggingPasteboard() : nullptr;
    // Only tests that an accepted type is present. A false result ends the drop, and
    // concludeDragOperation is then not called.
    return pasteboard && !pasteboard->availableTypeFromArray(acceptedPboardTypes()).isEmpty();
}

void FBTableView::concludeDragOperation(ui::DraggingInfo *sender)
{
    const core::Ref<FBTableView> keep(this);
    if (_dropHandler)
        _dropHandler->concludeDragOperationTableView(sender, this);
    // Comes after the handler so that the table counts the rows the drop has added, and runs
    // without a handler too.
    noteNumberOfRowsChanged();
}

} // namespace panelore
