/*
 * Turns the contents of a file wrapper into an Image on the first request and keeps the outcome,
 * success or failure, in a table keyed by the wrapper. Bitmaps are decoded on the spot; PDF and
 * EPS documents go to a renderer that either answers at once or calls back, after which a
 * notification lets observers ask again. Both paths charge their pixels to one running total that
 * is held against the budget.
 */
#include "AttachmentImages.h"

#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/BitmapImageRep.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/graphics/ImageIO_p.h>
#include <platform/ui/graphics/PDFImageRep.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/Data.h>

#include <QHash>

namespace ui {

CORE_DEFINE_CLASS(AttachmentImages, core::Object, "AttachmentImages") {}

struct AttachmentImages::Impl
{
    // An entry with neither an image nor the waiting flag is a settled refusal: later requests get
    // null from it without another attempt, even if the budget has been raised since.
    struct Entry
    {
        core::Ref<FileWrapper> wrapper; // keeps the key alive
        core::Ref<Image> image;
        bool waiting = false;
    };
    QHash<const FileWrapper *, Entry> entries;
    qint64 budget = DefaultBudget;
    qint64 decodedBytes = 0;
    int decodedFiles = 0;

    // Whether the pixels fit into what is left of the budget; logged when they do not.
    bool fits(const FileWrapper &wrapper, qint64 bytes) const
    {
        // The limit itself still fits: with 64 MB and nothing decoded yet, 4096 x 4096 pixels at 4
        // bytes make exactly 67108864 bytes and pass.
        if (decodedBytes + bytes <= budget)
            return true;
        core::Log::warning(
            QStringLiteral("Image of %1 not decoded: past the budget of %2 MB of pictures")
                .arg(wrapper.preferredFilename())
                .arg(budget / (1024 * 1024)));
        return false;
    }
    void take(qint64 bytes)
    {
        decodedBytes += bytes;
        ++decodedFiles;
    }
    void rendered(const core::Ref<FileWrapper> &wrapper, imageio::SourceKind kind,
                  const core::Result<QImage> &rendering);
};

AttachmentImages::AttachmentImages() : d(std::make_unique<Impl>()) {}

AttachmentImages::~AttachmentImages() = default;

qint64 AttachmentImages::budget() const
{
    return d->budget;
}

void AttachmentImages::setBudget(qint64 bytes)
{
    d->budget = bytes;
}

qint64 AttachmentImages::decodedBytes() const
{
    return d->decodedBytes;
}

int AttachmentImages::decodedFiles() const
{
    return d->decodedFiles;
}

void AttachmentImages::Impl::rendered(const core::Ref<FileWrapper> &wrapper,
                                      imageio::SourceKind kind,
                                      const core::Result<QImage> &rendering)
{
    Entry &entry = entries[wrapper.get()];
    // Cleared before the early returns, so a failed or oversized rendering leaves a settled entry
    // and not one that waits forever.
    entry.waiting = false;
    if (!rendering) {
        core::Log::warning(QStringLiteral("Image of %1 not rendered: %2")
                               .arg(wrapper->preferredFilename(), rendering.error()));
        return;
    }
    const QImage &pixels = rendering.value();
    // The byte count of a rendering is known only once it exists, so the budget is checked after
    // the work; refused pixels are dropped and not counted.
    if (!fits(*wrapper, pixels.sizeInBytes()))
        return;
    take(pixels.sizeInBytes());
    auto image = core::make<Image>();
    image->addRepresentation(core::make<PDFImageRep>(
        kind == imageio::SourceKind::EPS ? PDFImageRep::Kind::EPS : PDFImageRep::Kind::PDF,
        wrapper->regularFileContents(), pixels));
    entry.image = image;
}

core::Ref<Image> AttachmentImages::imageForFileWrapper(const core::Ref<FileWrapper> &wrapper,
                                                       bool *waiting)
{
    if (waiting)
        *waiting = false;
    if (!wrapper || !wrapper->isRegularFile())
        return nullptr;
    if (auto it = d->entries.constFind(wrapper.get()); it != d->entries.constEnd()) {
        if (waiting)
            *waiting = it->waiting;
        return it->image;
    }
    Impl::Entry &entry = d->entries[wrapper.get()];
    // Set before the returns below: while the entry holds this reference, the address used as its
    // key cannot pass to another wrapper.
    entry.wrapper = wrapper;
    const core::Ref<core::Data> contents = wrapper->regularFileContents();
    const QByteArray bytes = contents ? contents->bytes() : QByteArray();
    const imageio::SourceKind kind = imageio::sourceKindOf(bytes);
    switch (kind) {
    case imageio::SourceKind::Unknown:
        return nullptr;
    case imageio::SourceKind::Bitmap: {
        // The header tells the size: a picture past the budget is not even decoded.
        QSize size;
        if (!imageio::isBitmap(bytes, &size))
            return nullptr;
        // The cast makes the product 64 bits wide. A 4000 x 3000 picture is estimated at 48000000
        // bytes: one fits into 64 MB, a second would bring the total to 96000000 and is refused.
        if (size.isValid() && !d->fits(*wrapper, qint64(size.width()) * size.height() * 4))
            return nullptr;
        core::Result<QImage> pixels = imageio::readBitmap(bytes);
        if (!pixels) {
            core::Log::warning(QStringLiteral("Image of %1 not decoded: %2")
                                   .arg(wrapper->preferredFilename(), pixels.error()));
            return nullptr;
        }
        const qint64 used = pixels->sizeInBytes();
        // When the header gave no size, the decoded pixels are the first thing the budget can be
        // checked against.
        if (!size.isValid() && !d->fits(*wrapper, used))
            return nullptr;
        d->take(used);
        entry.image = core::make<Image>();
        entry.image->addRepresentation(core::make<BitmapImageRep>(std::move(pixels.value())));
        return entry.image;
    }
    case imageio::SourceKind::PDF:
    case imageio::SourceKind::EPS:
        break;
    }
    // The rendering keeps this set alive until it has come.
    core::Ref<AttachmentImages> keep(this);
    std::optional<core::Result<QImage>> known = imageio::renderDocumentLater(
        bytes, kind, RenderTimeLimit, [keep, wrapper, kind](const core::Result<QImage> &rendering) {
            // The entry is updated before the notification goes out, so an observer that asks
            // again at once finds the result.
            keep->d->rendered(wrapper, kind, rendering);
            core::NotificationCenter::defaultCenter()->postNotification(
                core::Notification::notificationWithNameObjectUserInfo(
                    AttachmentImageDidArriveNotification, wrapper));
        });
    // An immediate answer is stored here and returned to the caller directly, without a
    // notification.
    if (known) {
        d->rendered(wrapper, kind, *known);
        return d->entries[wrapper.get()].image;
    }
    d->entries[wrapper.get()].waiting = true;
    if (waiting)
        *waiting = true;
    return nullptr;
}

} // namespace ui
