// Reading rich text folders whose text names one file many times, against reading the same
// RTF as plain RTF, which leaves the attachments out. Two folders: one 2000 by 2000 PNG named forty
// times, and a small PDF named three times. Reading is to take at most twice the time of the text
// alone and decode no picture; asking every attachment's size is to decode each file once.
#include "FontFloor.h"

#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/testing/Pictures.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/text/AttachmentImages.h>
#include <platform/ui/text/RTF.h>
#include <platform/ui/text/TextAttachment.h>
#include <platform/ui/text/TextAttachmentCell.h>

#include <platform/core/events/RunLoop.h>
#include <platform/core/text/AttributedString.h>

#include <QApplication>
#include <QDeadlineTimer>

#include <cstdio>

namespace {

using core::Ref;

void compare(const char *label, const QString &name, const QByteArray &contents, int count)
{
    const Ref<ui::FileWrapper> folder = ui::testing::rtfdNaming(name, contents, count);
    const QByteArray plain = ui::testing::rtfNaming(name, count);
    const double withFiles =
        benchfloor::microsecondsPerPass([&] { return ui::readRTFD(*folder).value()->length(); });
    const double alone =
        benchfloor::microsecondsPerPass([&] { return ui::readRTF(plain).value()->length(); });

    // Decodes on reading, then once every attachment's size was asked.
    const Ref<core::AttributedString> read = ui::readRTFD(*folder).value();
    Ref<ui::AttachmentImages> images;
    std::vector<Ref<ui::TextAttachment>> attachments;
    for (qsizetype i = 0; i < read->length(); ++i)
        if (auto a = core::cast<ui::TextAttachment>(
                read->attributeAtIndex(ui::AttachmentAttributeName, i))) {
            attachments.push_back(a);
            images = a->attachmentImages();
        }
    const int onReading = images->decodedFiles();
    for (const auto &a : attachments)
        (void)a->attachmentCell()->cellSize();
    core::RunLoop::currentRunLoop()->runUntil(
        [&] {
            bool waiting = false;
            images->imageForFileWrapper(attachments.front()->fileWrapper(), &waiting);
            return !waiting;
        },
        QDeadlineTimer(60'000));
    std::printf("%s: read %.1f us, text alone %.1f us, ratio %.2f (target <= 2.00); "
                "decoded on reading %d, after every size %d (target 1), %lld bytes\n",
                label, withFiles, alone, withFiles / alone, onReading, images->decodedFiles(),
                static_cast<long long>(images->decodedBytes()));
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    compare("PNG 2000x2000 named 40 times", QStringLiteral("picture.png"),
            ui::testing::png(2000, 2000), 40);
    compare("PDF named 3 times", QStringLiteral("figure.pdf"), ui::testing::tinyPDF(), 3);
    return 0;
}
