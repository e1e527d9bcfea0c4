/*
 * Builds images from data, files or bundle resources, and draws them into the current graphics
 * context. File and name lookups both end in the data factory, which picks a representation by
 * inspecting the bytes. Drawing, TIFF output and the default size use only the first
 * representation, so the order in which they are added matters. A registry shared by all images
 * maps names to images and holds a reference to each.
 */
#include "Image.h"

#include "BitmapImageRep.h"
#include "GraphicsContext.h"
#include "ImageIO_p.h"
#include "PDFImageRep.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>

#include <QFile>
#include <QHash>

namespace ui {

CORE_DEFINE_CLASS(Image, core::Object, "Image")
{
    c.alias(QStringLiteral("NSImage"));
    // How a stored attribute of value class "NSImage" is made from its data and stored.
    c.method("initWithData:", [](Image &, const core::Id &data) {
        // The receiver is ignored: the factory makes a new image, so the caller must use the
        // returned object, which is nil when the data cannot be read.
        return core::Id(Image::initWithData(core::cast<core::Data>(data)));
    });
    c.method("TIFFRepresentation",
             [](Image &image) { return core::Id(image.TIFFRepresentation()); });
}

namespace {
QHash<QString, core::Ref<Image>> &registry()
{
    // The references are strong, so a named image stays alive until its name is changed or
    // cleared.
    static QHash<QString, core::Ref<Image>> named;
    return named;
}

// Larger files are not read whole into memory to be decoded.
constexpr qint64 MaximumFileSize = 512LL * 1024 * 1024;
} // namespace

Image::~Image() = default;

core::Ref<Image> Image::initWithSize(core::Size size)
{
    auto image = core::make<Image>();
    image->setSize(size);
    return image;
}

core::Ref<Image> Image::initWithData(const core::Ref<core::Data> &data)
{
    if (!data || data->length() == 0)
        return {};
    core::Ref<ImageRep> rep;
    // The bytes decide the kind, not a file extension, so a PDF stored under a .tiff name still
    // gets a PDF representation.
    switch (imageio::sourceKindOf(data->bytes())) {
    case imageio::SourceKind::PDF:
    case imageio::SourceKind::EPS:
        rep = PDFImageRep::imageRepWithData(data);
        break;
    case imageio::SourceKind::Bitmap:
        rep = BitmapImageRep::imageRepWithData(data);
        break;
    case imageio::SourceKind::Unknown:
        break;
    }
    if (!rep)
        return {};
    auto image = core::make<Image>();
    image->addRepresentation(rep);
    return image;
}

core::Ref<Image> Image::initWithContentsOfFile(const QString &path)
{
    QFile file(path);
    // The size is tested before readAll, so an oversized file costs no memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaximumFileSize)
        return {};
    return initWithData(core::Data::with(file.readAll()));
}

core::Ref<Image> Image::imageNamed(const QString &name)
{
    if (name.isEmpty())
        return {};
    auto it = registry().find(name);
    if (it != registry().end())
        return *it;
    if (core::Ref<core::Bundle> bundle = core::Bundle::mainBundle()) {
        // The types are tried in this order, and a file that is found but cannot be decoded does
        // not end the search: a broken tiff still lets a png be used.
        for (const char *type : {"tiff", "tif", "png"}) {
            const QString path = bundle->pathForResourceOfType(name, QString::fromLatin1(type));
            if (path.isEmpty())
                continue;
            if (core::Ref<Image> image = initWithContentsOfFile(path)) {
                image->setName(name);
                return image;
            }
        }
    }
    return {};
}

bool Image::setName(const QString &name)
{
    auto it = registry().find(name);
    // A name in use is not taken over: its holder gets true, while another image gets false and
    // keeps the name it had.
    if (!name.isEmpty() && it != registry().end())
        return it->get() == this;
    // The old entry goes first, so a renamed image is not left under both names. This drops the
    // registry's reference, so the caller must hold one of its own. An empty new name only
    // unregisters.
    if (!_name.isEmpty())
        registry().remove(_name);
    _name = name;
    if (!name.isEmpty())
        registry().insert(name, core::Ref<Image>(this));
    return true;
}

core::Size Image::size() const
{
    // A size set explicitly wins over the representation's, even when it is zero.
    if (_sizeSet || _reps.empty())
        return _size;
    return _reps.front()->size();
}

void Image::setSize(core::Size size)
{
    _size = size;
    _sizeSet = true;
}

core::Ref<core::Array> Image::representations() const
{
    return core::Array::withRefs(_reps);
}

void Image::addRepresentation(const core::Ref<ImageRep> &rep)
{
    if (rep)
        _reps.push_back(rep);
}

core::Ref<core::Data> Image::TIFFRepresentation() const
{
    if (_reps.empty())
        return {};
    core::Result<QByteArray> bytes = imageio::writeBitmap(_reps.front()->qImage(), TIFFFileType);
    if (!bytes)
        return {};
    return core::Data::with(std::move(bytes.value()));
}

void Image::compositeToPointOperation(core::Point point, CompositingOperation operation) const
{
    GraphicsContext *context = GraphicsContext::currentContext();
    if (!context)
        return;
    const core::Size s = size();
    // The point is the image's lower left corner in both orientations. With y downward the
    // rectangle starts at its top edge: a height of 20 at y 50 gives a rectangle from 30 to 50.
    const double y = context->isFlipped() ? point.y - s.height : point.y;
    drawInRectFromRectOperationFraction({point.x, y, s.width, s.height}, {}, operation, 1.0);
}

void Image::drawInRectFromRectOperationFraction(const core::Rect &rect, const core::Rect &fromRect,
                                                CompositingOperation operation,
                                                double fraction) const
{
    GraphicsContext *context = GraphicsContext::currentContext();
    if (!context || _reps.empty())
        return;
    const QImage &pixels = _reps.front()->qImage();
    const core::Size s = size();
    core::Rect source(0, 0, pixels.width(), pixels.height());
    // An empty source rectangle means the whole image. The size test also keeps the scale factors
    // from dividing by zero.
    if (!fromRect.isEmpty() && !s.isEmpty()) {
        // From the image's points (y upward) to its pixels (y downward).
        const double sx = pixels.width() / s.width, sy = pixels.height() / s.height;
        // For an image of 100 by 50 points with 200 by 100 pixels, both scales are 2, and the
        // source (10, 10, 20, 20) becomes x 20, y (50 - 30) * 2 = 40, 40 wide and 40 high.
        source = {fromRect.origin.x * sx, (s.height - fromRect.maxY()) * sy,
                  fromRect.size.width * sx, fromRect.size.height * sy};
    }
    context->canvas().drawImage(pixels, rect, source, operation, fraction);
}

void Image::setRenderTimeLimit(int milliseconds)
{
    // Writes through the returned reference, so the limit applies to the whole image I/O layer and
    // not to one image.
    imageio::timeLimit() = milliseconds;
}

} // namespace ui
