// Images across the gate: the tool sends a picture by copy and the harness answers its TIFF
// as the application does; PDF data is rendered by Ghostscript on the harness's side.
#include "JobToolSupport.h"

#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

using namespace jobtooltest;

namespace {

QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One page of the size in points, with a filled rectangle on it.
QByteArray pdfOf(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.fillRect(QRect(10, 10, width / 2, height / 2), Qt::blue);
    painter.end();
    return bytes;
}

} // namespace

TEST(ProcessGateImage, BitmapsAndDocumentsComeBackAsTIFF)
{
    const struct
    {
        const char *kind;
        QByteArray data;
        QString line;
    } cases[] = {
        {"png", pngOf(37, 23), QStringLiteral("tiff 37x23\n")},
        {"pdf", pdfOf(144, 72), QStringLiteral("tiff 144x72\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        auto job = core::Dictionary::with(
            {{QStringLiteral("action"), core::str(QStringLiteral("image"))},
             {QStringLiteral("imageData"), core::Id(core::make<core::Data>(c.data))}});
        const jobgate::JobOutcome outcome =
            jobgate::runJob(jobRun(program("jobtool_testtool"), job));
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.transcript, c.line + QStringLiteral("\nDone"));
    }
}
