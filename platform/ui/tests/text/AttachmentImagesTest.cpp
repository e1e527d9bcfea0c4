#include <platform/ui/app/Window.h>
#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/testing/Harness.h>
#include <platform/ui/testing/Input.h>
#include <platform/ui/testing/Pictures.h>
#include <platform/ui/text/AttachmentImages.h>
#include <platform/ui/text/RTF.h>
#include <platform/ui/text/TextAttachment.h>
#include <platform/ui/text/TextAttachmentCell.h>
#include <platform/ui/text/TextStorage.h>
#include <platform/ui/text/TextView.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/text/AttributedString.h>

#include <QColor>
#include <QDeadlineTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include <set>

using namespace ui;
using core::Ref;

namespace {

std::vector<Ref<TextAttachment>> attachmentsOf(const core::AttributedString &text)
{
    std::vector<Ref<TextAttachment>> list;
    for (qsizetype i = 0; i < text.length(); ++i)
        if (auto a = core::cast<TextAttachment>(text.attributeAtIndex(AttachmentAttributeName, i)))
            list.push_back(a);
    return list;
}

// Runs the loop until the picture of the attachment's file is no longer on its way.
bool arrived(const Ref<TextAttachment> &attachment)
{
    return core::RunLoop::currentRunLoop()->runUntil(
        [&] {
            bool waiting = false;
            attachment->attachmentImages()->imageForFileWrapper(attachment->fileWrapper(),
                                                                &waiting);
            return !waiting;
        },
        QDeadlineTimer(120'000));
}

} // namespace

// An RTFD that names one large picture forty times decodes nothing when read, and the
// picture once when shown: every reference shares it.
TEST(AttachmentImages, ManyReferencesToOnePictureDecodeItOnceWhenShown)
{
    auto read = readRTFD(
        *ui::testing::rtfdNaming(QStringLiteral("picture.png"), ui::testing::png(2000, 2000), 40));
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    const std::vector<Ref<TextAttachment>> attachments = attachmentsOf(*read.value());
    ASSERT_EQ(attachments.size(), 40u);
    const Ref<AttachmentImages> images = attachments.front()->attachmentImages();
    for (const auto &a : attachments)
        EXPECT_EQ(a->attachmentImages(), images);
    EXPECT_EQ(images->decodedFiles(), 0);

    auto window = core::make<Window>(core::Rect(50, 50, 400, 800), StandardWindowMask);
    auto view = core::make<TextView>(core::Rect(0, 0, 400, 800));
    window->contentView()->addSubview(view);
    window->orderFront(nullptr);
    view->textStorage()->setAttributedString(read.value());
    // The first picture, scaled to the line's width, is drawn: its yellow quarter shows.
    const QImage picture =
        ui::testing::snapshot(view.get(), QStringLiteral("ui.text.AttachmentImages.forty"));
    const core::Rect first = view->cellFrameAtIndex(view->string().indexOf(AttachmentCharacter));
    EXPECT_EQ(picture.pixelColor(int(first.minX() + 10), int(first.minY() + 10)),
              QColor(Qt::yellow));
    EXPECT_EQ(images->decodedFiles(), 1);
    EXPECT_EQ(images->decodedBytes(), 2000LL * 2000 * 4);
    std::set<const Image *> shown;
    for (const auto &a : attachments) {
        EXPECT_FALSE(a->attachmentCell()->showsIcon());
        shown.insert(a->attachmentCell()->image().get());
    }
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ((*shown.begin())->size(), core::Size(2000, 2000));
    window->orderOut(nullptr);

    // A budget too small for the picture leaves it undecoded: its cells show the icon.
    auto again = readRTFD(
        *ui::testing::rtfdNaming(QStringLiteral("picture.png"), ui::testing::png(2000, 2000), 3));
    ASSERT_TRUE(again.ok());
    const auto small = attachmentsOf(*again.value());
    small.front()->attachmentImages()->setBudget(1024 * 1024);
    LogCapture log;
    for (const auto &a : small) {
        EXPECT_TRUE(a->attachmentCell()->showsIcon());
        EXPECT_TRUE(a->attachmentCell()->image());
    }
    EXPECT_EQ(small.front()->attachmentImages()->decodedFiles(), 0);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral(
                               "Image of picture.png not decoded: past the budget of 1 MB of "
                               "pictures")});
}

// A small PDF named three times is rendered by one task, only once a size is asked, beside
// the run loop: the cells show the icon until the picture arrives, then the text is laid out
// again with the picture's size.
TEST(AttachmentImages, APDFIsRenderedOnceBesideTheRunLoopWhenFirstShown)
{
    auto read =
        readRTFD(*ui::testing::rtfdNaming(QStringLiteral("figure.pdf"), ui::testing::tinyPDF(), 3));
    ASSERT_TRUE(read.ok());
    const auto attachments = attachmentsOf(*read.value());
    ASSERT_EQ(attachments.size(), 3u);
    const Ref<AttachmentImages> images = attachments.front()->attachmentImages();

    auto window = core::make<Window>(core::Rect(50, 50, 400, 300), StandardWindowMask);
    auto view = core::make<TextView>(core::Rect(0, 0, 400, 300));
    window->contentView()->addSubview(view);
    window->orderFront(nullptr);
    view->textStorage()->setAttributedString(read.value());
    const qsizetype at = view->string().indexOf(AttachmentCharacter);
    const double iconWidth = view->cellFrameAtIndex(at).size.width;
    EXPECT_TRUE(attachments.front()->attachmentCell()->showsIcon());
    ASSERT_TRUE(arrived(attachments.front()));
    EXPECT_EQ(images->decodedFiles(), 1);
    std::set<const Image *> shown;
    for (const auto &a : attachments) {
        EXPECT_FALSE(a->attachmentCell()->showsIcon());
        shown.insert(a->attachmentCell()->image().get());
    }
    EXPECT_EQ(shown.size(), 1u);
    // The line was laid out again around the picture.
    EXPECT_NE(iconWidth, 40);
    EXPECT_EQ(view->cellFrameAtIndex(at).size.width, 40);
    EXPECT_GE(view->cellFrameAtIndex(at).size.height, 30);
    ui::testing::snapshot(view.get(), QStringLiteral("ui.text.AttachmentImages.pdf"));
    window->orderOut(nullptr);
}

// A damaged PDF is logged once, when its size is first asked, and not when read; a document
// that runs past the time limit is stopped and shows its icon.
TEST(AttachmentImages, AFailedRenderingIsLoggedOnceWhenFirstAsked)
{
    LogCapture log;
    auto read =
        readRTFD(*ui::testing::rtfdNaming(QStringLiteral("broken.pdf"), "%PDF-1.4\n%%broken\n", 2));
    ASSERT_TRUE(read.ok());
    const auto attachments = attachmentsOf(*read.value());
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_TRUE(log.lines().isEmpty());
    const core::Size icon = attachments.front()->attachmentCell()->cellSize();
    ASSERT_TRUE(arrived(attachments.front()));
    for (const auto &a : attachments) {
        EXPECT_EQ(a->attachmentCell()->cellSize(), icon);
        EXPECT_TRUE(a->attachmentCell()->showsIcon());
    }
    ASSERT_EQ(log.lines().size(), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(log.hasLineStartingWith(QStringLiteral("Image of broken.pdf not rendered: ")));

    // The time limit is a delay of the run loop, which the test shortens.
    const ui::testing::DelayScale sooner(0.001);
    auto endless =
        readRTFD(*ui::testing::rtfdNaming(QStringLiteral("endless.eps"),
                                          "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n"
                                          "{ } loop\n",
                                          1));
    ASSERT_TRUE(endless.ok());
    const auto looping = attachmentsOf(*endless.value());
    ASSERT_EQ(looping.size(), 1u);
    EXPECT_TRUE(looping.front()->attachmentCell()->showsIcon());
    ASSERT_TRUE(arrived(looping.front()));
    EXPECT_TRUE(looping.front()->attachmentCell()->showsIcon());
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("Image of endless.eps not rendered: /usr/bin/gs ran too long and was "
                       "stopped")))
        << log.lines().join(u'\n').toStdString();
}
