/*
 * Shows the picture held by a group's selected object and stores a dropped one in it.
 * subjectChanged turns the value into an image: an image passes as it is, data goes through
 * imageOfData, and any other value empties the view. concludeDragOperation goes the other way and
 * lets the value class of the bound attribute decide whether the image or the bytes of the file
 * are stored. Its writes are silenced for this association, since the view has already taken the
 * drop.
 */
#include "FBImageAssociation.h"

#include "AssociationValues_p.h"

#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/objects/FBObject.h>
#include <persistence/observation/FBDisplayGroup.h>

#include <platform/ui/controls/ImageView.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/pasteboard/DraggingInfo.h>
#include <platform/ui/pasteboard/Pasteboard.h>

#include <platform/core/io/FileManager.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/String.h>

namespace panelore {

CORE_DEFINE_CLASS(FBImageAssociation, FBAssociation, "FBImageAssociation")
{
    c.classMethod("aspects", [] { return core::Id(FBImageAssociation::aspects()); });
}

using keelstone::FBDisplayGroup;

namespace {

// The picture of stored data: a serialized file wrapper's file, else the data itself.
core::Ref<ui::Image> imageOfData(const core::Ref<core::Data> &data)
{
    const auto wrapper = ui::FileWrapper::readSerializedRepresentation(data->bytes());
    // The read can fail with an error or give no wrapper. Both cases, and a wrapper that is no
    // regular file such as a directory, fall through to reading the bytes as a plain image.
    if (wrapper && wrapper.value() && wrapper.value()->isRegularFile()) {
        const core::Ref<ui::FileWrapper> &file = wrapper.value();
        if (core::Ref<ui::Image> image = ui::Image::initWithData(file->regularFileContents()))
            return image;
        return file->icon();
    }
    return ui::Image::initWithData(data);
}

} // namespace

FBImageAssociation::~FBImageAssociation() = default;

core::Ref<core::Array> FBImageAssociation::aspects()
{
    static const core::Ref<core::Array> list = core::Array::with({core::str(detail::ValueAspect)});
    return list;
}

core::Ref<core::Array> FBImageAssociation::classAspects() const
{
    return aspects();
}

ui::ImageView *FBImageAssociation::imageView() const
{
    return dynamic_cast<ui::ImageView *>(_displayObject.get());
}

void FBImageAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    if (ui::ImageView *view = imageView())
        view->setTarget(this);
}

void FBImageAssociation::breakConnection()
{
    keepUntilEndOfEvent();
    if (ui::ImageView *view = imageView()) {
        view->setTarget(nullptr);
        // Without this the view would go on showing the last object's picture. Editing is turned
        // back on because subjectChanged may have left it off for want of a selected object.
        view->setImage(nullptr);
        view->setEditable(true);
    }
    FBAssociation::breakConnection();
}

void FBImageAssociation::subjectChanged()
{
    ui::ImageView *view = imageView();
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::ValueAspect);
    if (!view || !group || !isConnected())
        return;
    const QString key = displayGroupKeyForAspect(detail::ValueAspect);
    const core::Id selected = group->selectedObject();
    const core::Id value = selected && !key.isNull() ? selected->valueForKey(key) : core::Id();
    // The cast gives nil for anything but an image, so a value that is neither image nor data
    // clears the view instead of leaving the previous object's picture.
    core::Ref<ui::Image> image = core::cast<ui::Image>(value);
    if (auto data = core::cast<core::Data>(value))
        image = imageOfData(data);
    view->setImage(image);
    view->setEditable(bool(selected));
}

void FBImageAssociation::concludeDragOperation(ui::DraggingInfo *sender)
{
    ui::ImageView *view = imageView();
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::ValueAspect);
    const QString key = displayGroupKeyForAspect(detail::ValueAspect);
    // The cast to a stored object is needed because the entity, asked below for the attribute,
    // belongs to that class. Other selected objects take no drop.
    const auto selected = group ? core::cast<keelstone::FBObject>(group->selectedObject())
                                : core::Ref<keelstone::FBObject>();
    if (!view || !sender || !selected || key.isNull())
        return;
    // A key that names no attribute of the entity ends the drop, as there is then no value class
    // to choose by.
    const core::Ref<keelstone::FBAttribute> attribute = selected->entity()->attributeNamed(key);
    if (!attribute)
        return;
    const core::Ref<FBImageAssociation> keep(this);
    if (attribute->valueClassName() == QStringLiteral("NSImage")) {
        const core::Ref<ui::Image> image = view->image();
        // Silenced so that the write does not return here as a refresh and set the image the view
        // already shows.
        writeSilencedFor(group.get(), [&] { group->setSelectedObjectValueForKey(image, key); });
        return;
    }
    if (attribute->valueClassName() != QStringLiteral("NSData"))
        return;
    const core::Ref<ui::Pasteboard> board = sender->draggingPasteboard();
    // A data attribute stores a file's contents, so a drop that carries a picture but no file
    // names writes nothing.
    if (!board || board->availableTypeFromArray({ui::FilenamesPboardType}).isEmpty())
        return;
    // Local paths only: the pasteboard keeps no other entry of a file-name list.
    const auto paths = core::cast<core::Array>(board->propertyListForType(ui::FilenamesPboardType));
    if (!paths || paths->isEmpty())
        return;
    // Of several files only the last counts: dropping a.png and b.png stores the contents of
    // b.png. The bytes are stored without a file wrapper, the form imageOfData reads in its last
    // step. A file that cannot be read leaves the stored value as it was.
    const core::Ref<core::Data> contents =
        core::FileManager::defaultManager()->contentsAtPath(core::textOf(paths->lastObject()));
    if (!contents)
        return;
    writeSilencedFor(group.get(), [&] { group->setSelectedObjectValueForKey(contents, key); });
}

// Asked before the group moves to another object; the answer depends on whether an edit in the
// image view could be ended.
std::optional<bool> FBImageAssociation::shouldDisplayGroupChangeSelection(FBDisplayGroup &)
{
    return firstResponderEndsEditing(imageView());
}

} // namespace panelore
