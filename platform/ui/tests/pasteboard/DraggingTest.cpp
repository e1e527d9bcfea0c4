/*
 * Tests drag and drop from both ends: views that receive drops and a view that starts a drag,
 * joined by the pasteboard named DragPboard. Most tests put types and data on that pasteboard,
 * then play a drag through dragOver, dropOnto and dragExit with a FakeDraggingInfo; one sends real
 * Qt drag events instead, carrying their own QMimeData. DropView logs each destination call, so a
 * test compares the whole sequence as well as the bytes read. The source test runs the other way:
 * mouse input makes SourceView declare a type, and the data is produced only when the test reads
 * it.
 */
#include <platform/ui/app/Event.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ImageView.h>
#include <platform/ui/graphics/BitmapImageRep.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/pasteboard/DraggingInfo.h>
#include <platform/ui/pasteboard/DraggingSource.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/pasteboard/PasteboardOwner.h>
#include <platform/ui/testing/FakeDraggingInfo.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/String.h>

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <tests/support/Printers.h>

using namespace ui;
using namespace ui::testing;

namespace {

const QString ObjectIDType = QStringLiteral("FBObjectIDPboardType");

// A destination that takes object IDs: it answers what the source allows of copy, link,
// generic and private, and records its calls with what it read.
class DropView : public View
{
    CORE_OBJECT(DropView)
public:
    using View::View;
    // Grows in call order across drags, so a test that checks a second drag clears it first.
    QStringList calls;
    QByteArray dropped;
    core::Point lastLocation;

    unsigned draggingEntered(DraggingInfo *sender) override
    {
        calls << QStringLiteral("entered");
        lastLocation = sender->draggingLocation();
        // The mask keeps the four low bits of what the source allows: a source offering only copy
        // gets copy back, and one offering none of the four gets 0, a refusal.
        return sender->draggingSourceOperationMask() & 15u;
    }
    unsigned draggingUpdated(DraggingInfo *sender) override
    {
        calls << QStringLiteral("updated");
        lastLocation = sender->draggingLocation();
        // Leaves the answer to the base class, so the tests also cover what View replies while a
        // drag moves over it.
        return View::draggingUpdated(sender);
    }
    void draggingExited(DraggingInfo *) override { calls << QStringLiteral("exited"); }
    bool prepareForDragOperation(DraggingInfo *) override
    {
        calls << QStringLiteral("prepare");
        return true;
    }
    bool performDragOperation(DraggingInfo *sender) override
    {
        calls << QStringLiteral("perform");
        auto data = sender->draggingPasteboard()->dataForType(ObjectIDType);
        // Missing data empties the record, so bytes from an earlier drop can't pass for this
        // one's, and the null check below reports the drop as failed.
        dropped = data ? data->bytes() : QByteArray();
        return data != nullptr;
    }
    void concludeDragOperation(DraggingInfo *) override { calls << QStringLiteral("conclude"); }
};

// A custom view as drag source: a drag of the mouse declares the object IDs on the drag
// pasteboard, provided lazily, and starts the drag.
class SourceView : public View, public PasteboardOwner, public DraggingSource
{
    CORE_OBJECT(SourceView)
public:
    using View::View;
    int provided = 0;
    // Counts every dragged event that arrives, including those that start nothing.
    int dragsStarted = 0;

    bool isFlipped() const override { return true; }
    // Swallows the press, so the base class's handling doesn't run before the drag.
    void mouseDown(const core::Ref<Event> &) override {}
    void mouseDragged(const core::Ref<Event> &event) override
    {
        // The old value is tested: 0 on the first event lets the drag start, and any later event
        // returns here without declaring the types again.
        if (dragsStarted++)
            return;
        auto board = Pasteboard::pasteboardWithName(DragPboard);
        // Only the type is announced here. Naming this view as owner makes the pasteboard call
        // pasteboardProvideDataForType when someone reads it.
        board->declareTypesOwner({ObjectIDType}, this);
        auto image = Image::initWithSize({16, 16});
        dragImageAtOffsetEventPasteboardSourceSlideBack(image, {2, 20}, {0, 0}, event, board, this,
                                                        true);
    }
    void pasteboardProvideDataForType(Pasteboard *sender, const QString &type) override
    {
        ++provided;
        // Storing the bytes on the asking pasteboard answers this read and later ones, so provided
        // stays at 1 after a second read.
        sender->setDataForType(core::Data::with("ids from the source"), type);
    }
    unsigned draggingSourceOperationMaskForLocal(bool isLocal) override
    {
        // Inside the application all four low bits are allowed; elsewhere only copying is.
        return isLocal ? 15u : DragOperationCopy;
    }
};

// An image view whose subclass writes the image back once the drop is over.
class WritingImageView : public ImageView
{
    CORE_OBJECT(WritingImageView)
public:
    using ImageView::ImageView;
    core::Ref<Image> written;
    // By this call the view already holds the dropped image, so image() returns the new one. A
    // refused drop never gets here and leaves written as it was.
    void concludeDragOperation(DraggingInfo *) override { written = image(); }
};

} // namespace

CORE_DEFINE_CLASS(WritingImageView, ImageView, "DraggingTestWritingImageView") {}
CORE_DEFINE_CLASS(DropView, View, "DraggingTestDropView") {}
CORE_DEFINE_CLASS(SourceView, View, "DraggingTestSourceView") {}

class Dragging : public ::testing::Test
{
protected:
    void SetUp() override
    {
        target = core::make<DropView>(core::Rect(20, 30, 100, 60));
        window->contentView()->addSubview(target);
        window->makeKeyAndOrderFront(nullptr);
        // The name leads to the same pasteboard that SourceView declares on, so tests can read
        // through board what a drag left there.
        board = Pasteboard::pasteboardWithName(DragPboard);
    }
    void TearDown() override { window->orderOut(nullptr); }

    core::Ref<Window> window = core::make<Window>(core::Rect(50, 50, 200, 150), StandardWindowMask);
    core::Ref<DropView> target;
    core::Ref<Pasteboard> board;
};

// dragOver and dropOnto each begin with their own entered and updated, which is why the log shows
// the pair twice with no exited between.
TEST_F(Dragging, RegisteredViewGetsTheCallsInOrderWithThePasteboardsData)
{
    target->registerForDraggedTypes({ObjectIDType});
    board->declareTypesOwner({ObjectIDType}, nullptr);
    board->setDataForType(core::Data::with("1 2 3"), ObjectIDType);
    FakeDraggingInfo info;
    // Window coordinates, inside the target's frame, which spans x 20 to 120 and y 30 to 90.
    info.location = {40, 50};
    EXPECT_EQ(dragOver(target.get(), info), 15u);
    EXPECT_TRUE(dropOnto(target.get(), info));
    EXPECT_EQ(target->calls, (QStringList{"entered", "updated", "entered", "updated", "prepare",
                                          "perform", "conclude"}));
    EXPECT_EQ(target->dropped, QByteArray("1 2 3"));
    EXPECT_EQ(target->lastLocation, core::Point(40, 50));

    // A source that allows copying only gets copying.
    target->calls.clear();
    info.mask = DragOperationCopy;
    EXPECT_EQ(dragOver(target.get(), info), DragOperationCopy);
    dragExit(target.get(), info);
    EXPECT_EQ(target->calls, (QStringList{"entered", "updated", "exited"}));
}

TEST_F(Dragging, ViewNotRegisteredForTheOfferedTypeGetsNoCall)
{
    target->registerForDraggedTypes({FilenamesPboardType});
    board->declareTypesOwner({ObjectIDType}, nullptr);
    board->setDataForType(core::Data::with("1"), ObjectIDType);
    FakeDraggingInfo info;
    EXPECT_EQ(dragOver(target.get(), info), DragOperationNone);
    EXPECT_FALSE(dropOnto(target.get(), info));
    dragExit(target.get(), info);
    EXPECT_TRUE(target->calls.isEmpty()) << target->calls.join(' ').toStdString();

    // Unregistered, not even its own types reach it.
    target->unregisterDraggedTypes();
    // The offer now matches the type registered at the start, so only the unregistering can
    // explain the refusal.
    board->declareTypesOwner({FilenamesPboardType}, nullptr);
    EXPECT_FALSE(dropOnto(target.get(), info));
    EXPECT_TRUE(target->calls.isEmpty());
}

// Qt's own drag events, sent through the application, reach the view in the platform's
// order with the location in window coordinates and the data of another program.
TEST_F(Dragging, QtDragEventsBecomeTheDestinationCalls)
{
    target->registerForDraggedTypes({ObjectIDType});
    QMimeData mime;
    // The view is registered for ObjectIDType alone, so the drop succeeds only if this MIME type
    // is mapped to it.
    mime.setData(QStringLiteral("application/x-quillary-object-ids"), "ids from elsewhere");
    QWidget *widget = target->widget();
    // 10 points from the left and 15 from the top of the unflipped view of height 60.
    const QPointF at(10, 15);
    // The drag events keep a pointer to the mime data without owning it, so mime must outlive
    // them.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(target->calls,
              (QStringList{"entered", "updated", "updated", "prepare", "perform", "conclude"}));
    EXPECT_EQ(target->dropped, QByteArray("ids from elsewhere"));
    // The view's origin is (20, 30), so x is 20 + 10 = 30. Qt counts y from the top, so y is 30 +
    // 60 - 15 = 75.
    EXPECT_EQ(target->lastLocation, core::Point(30, 75));

    // A drag of another type is refused and calls nothing.
    target->calls.clear();
    QMimeData text;
    text.setText(QStringLiteral("words"));
    QDragEnterEvent other(at.toPoint(), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &other);
    EXPECT_FALSE(other.isAccepted());
    // Since the view never saw this drag enter, its leaving must not be reported as exited either.
    QDragLeaveEvent leave;
    QApplication::sendEvent(widget, &leave);
    EXPECT_TRUE(target->calls.isEmpty()) << target->calls.join(' ').toStdString();
}

// A mouse drag over a source view leaves the drag pasteboard declared by the source,
// whose data the source provides when it is first read.
TEST_F(Dragging, MouseDragOverASourceLeavesALazyDragPasteboard)
{
    auto source = core::make<SourceView>(core::Rect(0, 0, 60, 60));
    window->contentView()->addSubview(source);
    // Another type is declared first, so finding ObjectIDType afterwards proves that the source's
    // drag replaced it.
    board->declareTypesOwner({StringPboardType}, nullptr);
    mouseDown(source.get(), {10, 10});
    mouseDragged(source.get(), {20, 20});
    mouseUp(source.get(), {20, 20});
    EXPECT_EQ(source->dragsStarted, 1);
    EXPECT_EQ(board->types(), QStringList{ObjectIDType});
    // Asking for the types must not trigger the provider; only reading the data does.
    EXPECT_EQ(source->provided, 0);
    auto data = board->dataForType(ObjectIDType);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->bytes(), QByteArray("ids from the source"));
    EXPECT_TRUE(board->dataForType(ObjectIDType));
    EXPECT_EQ(source->provided, 1);
}

// An editable image view takes dropped TIFF data and image files, and its subclass sees the
// new image in concludeDragOperation:; a view that is not editable and data that is no
// image take nothing.
TEST_F(Dragging, EditableImageViewTakesDroppedImages)
{
    auto view = core::make<WritingImageView>(core::Rect(0, 0, 48, 48));
    window->contentView()->addSubview(view);
    // This image is 4 wide and the later one 7, so the width alone tells which drop an image came
    // from.
    QImage red(4, 3, QImage::Format_ARGB32);
    red.fill(Qt::red);
    board->declareTypesOwner({TIFFPboardType}, nullptr);
    board->setDataForType(BitmapImageRep::initWithQImage(red)->TIFFRepresentation(),
                          TIFFPboardType);
    FakeDraggingInfo info;
    EXPECT_FALSE(dropOnto(view.get(), info));
    EXPECT_FALSE(view->image());

    view->setEditable(true);
    EXPECT_EQ(dragOver(view.get(), info), DragOperationCopy);
    EXPECT_TRUE(dropOnto(view.get(), info));
    ASSERT_TRUE(view->written);
    EXPECT_EQ(view->written->size().width, 4);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    QImage wide(7, 2, QImage::Format_ARGB32);
    wide.fill(Qt::blue);
    ASSERT_TRUE(wide.save(path));
    board->declareTypesOwner({FilenamesPboardType}, nullptr);
    // File names travel as an array of paths, even for a single file.
    board->setPropertyListForType(core::Array::with({core::String::with(path)}),
                                  FilenamesPboardType);
    EXPECT_TRUE(dropOnto(view.get(), info));
    ASSERT_TRUE(view->written);
    EXPECT_EQ(view->written->size().width, 7);

    // Cleared so that a non-null value afterwards could only come from the bad drop. The width of
    // 7 below shows that the refused data left the previous image in place.
    view->written = nullptr;
    board->declareTypesOwner({TIFFPboardType}, nullptr);
    board->setDataForType(core::Data::with("not an image"), TIFFPboardType);
    EXPECT_FALSE(dropOnto(view.get(), info));
    EXPECT_FALSE(view->written);
    EXPECT_EQ(view->image()->size().width, 7);
}
