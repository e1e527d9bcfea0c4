/*
 * Checks an image view bound to an attribute of the selected object, in both directions: stored
 * values of several kinds shown as images, and dropped files written back. The in-memory tests run
 * one table of cases each, with a new person, group, view and association per case. The database
 * tests write in one context and read in a second, so what is shown has passed through the stored
 * form. Views are checked after endOfEvent, since a change of selection reaches them in the run
 * loop.
 */
#include "AssociationFixture.h"

#include <interfacekit/associations/FBImageAssociation.h>
#include <interfacekit/associations/FBTextViewAssociation.h>

#include <platform/ui/app/Window.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/testing/FakeDraggingInfo.h>
#include <platform/ui/text/TextView.h>

#include <platform/core/io/FileManager.h>
#include <platform/core/values/Data.h>

#include <QTemporaryDir>

#include <tests/support/Printers.h>

using namespace associationtest;
using panelore::FBImageAssociation;

namespace {

// Wraps the contents as a regular file and returns its serialized form. The name goes in as given,
// so "../x" can be stored to stand for a file outside its folder.
Ref<core::Data> serialized(const Ref<core::Data> &contents, const QString &name)
{
    auto wrapper = ui::FileWrapper::initRegularFileWithContents(contents);
    wrapper->setPreferredFilename(name);
    return wrapper->serializedRepresentation();
}

// Connects without refreshing: the caller either calls subjectChanged or changes the selection and
// lets the run loop turn. The caller also has to break the connection when done.
Ref<FBImageAssociation> bindImage(const Ref<ui::ImageView> &view, const Ref<FBDisplayGroup> &group,
                                  const QString &key)
{
    auto association = core::make<FBImageAssociation>(view);
    association->bindAspectDisplayGroupKey("value", group, key);
    association->establishConnection();
    return association;
}

} // namespace

// An image shows as itself; data as the picture of a serialized file's contents, the
// file's icon when they are no picture, or else as picture data. A wrapper that names a
// file outside its folder, and data that is no picture, show no image. Without a selected
// object the view shows none and takes no drops.
TEST(FBImageAssociation, ShowsTheValue)
{
    QTemporaryDir folder;
    const QString png = writePNG(folder.path(), "red.png", 30, 20);
    const Ref<core::Data> picture = core::FileManager::defaultManager()->contentsAtPath(png);
    ASSERT_TRUE(picture);
    People people;
    // A case expects one of three results: any image at all when icon is set, an image of exactly
    // this size when the width is above 0, or no image. An icon's size is left unchecked.
    struct Case
    {
        const char *name;
        QString key;
        Id value;
        core::Size size; // 0 x 0: no image
        bool icon;
    } cases[] = {
        {"an image", "picture", ui::Image::initWithData(picture), {30, 20}, false},
        {"picture data", "photo", picture, {30, 20}, false},
        {"a file of a picture", "photo", serialized(picture, "red.png"), {30, 20}, false},
        {"a file of text", "photo", serialized(core::Data::with("words"), "a.txt"), {}, true},
        {"a file named ../x", "photo", serialized(picture, "../x"), {}, false},
        {"no picture", "photo", core::Data::with("QFWR\1\0\0"), {}, false},
        {"a text", "name", core::str("Ada"), {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto person = people.person("Dot", {{c.key, c.value}});
        auto group = memoryGroup({person});
        auto view = core::make<ui::ImageView>();
        auto association = bindImage(view, group, c.key);
        // Nothing is selected in the group yet, so this direct refresh covers the state without an
        // object before the row is selected.
        association->subjectChanged();
        EXPECT_EQ(view->image(), nullptr);
        EXPECT_FALSE(view->isEditable());
        ASSERT_TRUE(group->selectObjectAtIndex(0));
        endOfEvent();
        const Ref<ui::Image> shown = view->image();
        if (c.icon) {
            EXPECT_TRUE(shown);
        } else if (c.size.width > 0) {
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->size(), c.size);
        } else {
            EXPECT_EQ(shown, nullptr);
        }
        // Editing depends on the selected object and not on its value: even the cases that show no
        // image accept a drop that could replace it.
        EXPECT_TRUE(view->isEditable());
        association->breakConnection();
    }
    endOfEvent();
}

// A picture file dropped on the view: an image attribute takes the view's new image, a
// data attribute the file's contents, an attribute of another class nothing. The write
// does not come back as a refresh.
TEST(FBImageAssociation, DropsAreWritten)
{
    // The pasteboard carries just the path of the file, so the folder has to exist until the drop
    // has been read.
    QTemporaryDir folder;
    const QString png = writePNG(folder.path(), "dropped.png", 12, 8);
    People people;
    struct Case
    {
        QString key;
        const char *written; // "image", "data" or nothing
    } cases[] = {{"picture", "image"}, {"photo", "data"}, {"name", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        auto person = people.person("Dot");
        auto group = memoryGroup({person});
        ASSERT_TRUE(group->selectObjectAtIndex(0));
        auto view = core::make<DropImageView>(core::Rect(10, 10, 64, 64));
        auto window = windowWith(view);
        // Built by hand because bindImage makes the plain class, which does not count refreshes.
        auto association = core::make<Counted<FBImageAssociation>>(view);
        association->bindAspectDisplayGroupKey("value", group, c.key);
        association->establishConnection();
        association->subjectChanged();
        // The refresh just made is not to be counted; from here on a count above 0 would mean that
        // the drop's own write came back.
        association->refreshes = 0;

        auto board = ui::Pasteboard::pasteboardWithName("PaneloreAssociationDrop");
        // The type is declared first and the value set after it; the value is an array of paths,
        // here with one entry.
        board->declareTypesOwner({ui::FilenamesPboardType}, nullptr);
        board->setPropertyListForType(core::Array::with({core::str(png)}), ui::FilenamesPboardType);
        ui::testing::FakeDraggingInfo drag;
        drag.pasteboard = board;
        // The view accepts the drop in the three cases, even for "name", where the association
        // then writes nothing.
        EXPECT_TRUE(ui::testing::dropOnto(view.get(), drag));
        const Id stored = person->valueForKey(c.key);
        if (QString(c.written) == "image") {
            auto image = core::cast<ui::Image>(stored);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->size(), core::Size(12, 8));
        } else if (QString(c.written) == "data") {
            // The bytes equal those of the file itself, so the data is neither encoded again nor
            // put into a file wrapper.
            EXPECT_EQ(core::cast<core::Data>(stored)->bytes(),
                      core::FileManager::defaultManager()->contentsAtPath(png)->bytes());
        } else {
            // The person's name is a text and keeps the value it was made with.
            EXPECT_EQ(core::textOf(stored), "Dot");
        }
        // A refresh caused by the write would arrive in this pass, so the count is read after it.
        endOfEvent();
        EXPECT_EQ(association->refreshes, 0);
        association->breakConnection();
        window->close();
    }
    endOfEvent();
}

// Stored data written by another user: a truncated RTF, a file wrapper that names
// "../x" and truncated picture data show no text and no image when their row is selected.
TEST(FBImageAssociation, StoredDamagedDataShowsNothing)
{
    QTemporaryDir folder;
    const Ref<core::Data> picture = core::FileManager::defaultManager()->contentsAtPath(
        writePNG(folder.path(), "red.png", 30, 20));
    ASSERT_TRUE(picture);
    // The font table's group is closed but the outer brace is not, so the text breaks off inside
    // the document.
    QByteArray rtf("{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\b Bold");
    LivePersons live({"(1,'Ada',36,1,5,1)"});
    ASSERT_EQ(live.failure, "");
    {
        // The block ends the writing context before the table is changed with SQL and read by
        // another context.
        auto writer = live.context();
        ASSERT_TRUE(*writer);
        auto ada = core::cast<FBObject>(LivePersons::persons(*writer)->displayedObjectAtIndex(0));
        ada->takeValueForKey(core::Data::with(rtf), "richNotes");
        ada->takeValueForKey(serialized(picture, "../x"), "photo");
        (*writer)->saveChanges();
    }
    // Written past the objects, because an image set on this attribute would be stored as complete
    // TIFF data. The table has one row, so no condition is needed.
    ASSERT_EQ(contexttest::runAsSystem({"UPDATE \"PERSON\" SET \"PICTURE\" = '\\x89504e470d0a'"}),
              "");
    auto reader = live.context();
    ASSERT_TRUE(*reader);
    auto group = LivePersons::persons(*reader);
    auto text = core::make<ui::TextView>(core::Rect(0, 0, 200, 80));
    // The text view, like the image views below, starts with visible content, so an empty result
    // proves that the refresh cleared it and did not merely leave it alone.
    text->setString("before");
    auto textAssociation = core::make<panelore::FBTextViewAssociation>(text);
    textAssociation->bindAspectDisplayGroupKey("value", group, "richNotes");
    textAssociation->establishConnection();
    // The two lists keep the views and associations alive beyond the loop, until their connections
    // are broken at the end.
    std::vector<Ref<ui::ImageView>> views;
    std::vector<Ref<FBImageAssociation>> associations;
    for (const char *key : {"photo", "picture"}) {
        views.push_back(core::make<ui::ImageView>());
        views.back()->setImage(ui::Image::initWithData(picture));
        associations.push_back(bindImage(views.back(), group, key));
    }
    // One change of selection drives the three associations, so each damaged value is read in the
    // same pass.
    ASSERT_TRUE(group->selectObjectAtIndex(0));
    endOfEvent();
    EXPECT_EQ(text->string(), "");
    for (const auto &view : views)
        EXPECT_EQ(view->image(), nullptr);
    textAssociation->breakConnection();
    for (const auto &association : associations)
        association->breakConnection();
    endOfEvent();
}

// An image attribute is stored through the image's TIFF data and made again from it by
// name: a second context shows the same picture.
TEST(FBImageAssociation, StoredImageComesBack)
{
    QTemporaryDir folder;
    const Ref<ui::Image> picture =
        ui::Image::initWithContentsOfFile(writePNG(folder.path(), "red.png", 30, 20));
    ASSERT_TRUE(picture);
    LivePersons live({"(1,'Ada',36,1,5,1)"});
    ASSERT_EQ(live.failure, "");
    {
        // The writer goes out of scope after saving, and the reader below has to make its image
        // from the stored data.
        auto writer = live.context();
        ASSERT_TRUE(*writer);
        auto ada = core::cast<FBObject>(LivePersons::persons(*writer)->displayedObjectAtIndex(0));
        ada->takeValueForKey(picture, "picture");
        (*writer)->saveChanges();
    }
    auto reader = live.context();
    ASSERT_TRUE(*reader);
    auto group = LivePersons::persons(*reader);
    auto view = core::make<ui::ImageView>();
    auto association = bindImage(view, group, "picture");
    // No subjectChanged is called here; the selection alone brings the image into the view.
    ASSERT_TRUE(group->selectObjectAtIndex(0));
    endOfEvent();
    ASSERT_TRUE(view->image());
    // Width and height are compared, not the pixels: 30 x 20 as in the file written above.
    EXPECT_EQ(view->image()->size(), core::Size(30, 20));
    association->breakConnection();
    endOfEvent();
}
