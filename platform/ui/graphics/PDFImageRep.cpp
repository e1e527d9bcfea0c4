/*
 * Makes an image representation from PDF or EPS data by checking the kind, having the first page
 * rendered and keeping source and pixels together. The rendering blocks the caller unless the
 * result is cached.
 */
#include "PDFImageRep.h"

#include "ImageIO_p.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/Data.h>

namespace ui {

CORE_DEFINE_CLASS(PDFImageRep, ImageRep, "PDFImageRep")
{
    c.alias(QStringLiteral("NSPDFImageRep"));
}

PDFImageRep::PDFImageRep(Kind kind, core::Ref<core::Data> source, QImage rendering)
    : ImageRep(std::move(rendering)), _kind(kind), _source(std::move(source))
{
}

PDFImageRep::~PDFImageRep() = default;

core::Ref<PDFImageRep> PDFImageRep::imageRepWithData(const core::Ref<core::Data> &data)
{
    if (!data)
        return {};
    // Bitmaps and unknown data give nil without a log entry; only a failed rendering is logged.
    const imageio::SourceKind kind = imageio::sourceKindOf(data->bytes());
    if (kind != imageio::SourceKind::PDF && kind != imageio::SourceKind::EPS)
        return {};
    core::Result<QImage> rendering = imageio::renderDocument(data->bytes(), kind);
    if (!rendering) {
        core::Log::warning(QStringLiteral("Image not rendered: %1").arg(rendering.error()));
        return {};
    }
    // The base class takes its size from the rendering, so points equal rendered pixels.
    return core::make<PDFImageRep>(kind == imageio::SourceKind::PDF ? Kind::PDF : Kind::EPS, data,
                                   std::move(rendering.value()));
}

} // namespace ui
