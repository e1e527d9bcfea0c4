#pragma once

#include <platform/ui/UIExport.h>

#include "ImageRep.h"

namespace core {
class Data;
}

namespace ui {

// A PDF or EPS document as an image: its source data, drawn from the first page rendered
// by Ghostscript at one pixel per point. Not a bitmap: a bitmap of it is made from its
// rendering (TIFFRepresentation of the image).
class UI_EXPORT PDFImageRep : public ImageRep
{
    CORE_OBJECT(PDFImageRep)
public:
    enum class Kind
    {
        PDF,
        EPS
    };

    // nil when the data is no PDF or EPS document, or Ghostscript cannot render it.
    static core::Ref<PDFImageRep> imageRepWithData(const core::Ref<core::Data> &data);

    [[nodiscard]] Kind kind() const { return _kind; }
    // The document as it was read.
    [[nodiscard]] const core::Ref<core::Data> &PDFRepresentation() const { return _source; }
    [[nodiscard]] const core::Ref<core::Data> &EPSRepresentation() const { return _source; }

    PDFImageRep(Kind kind, core::Ref<core::Data> source, QImage rendering);
    ~PDFImageRep() override;

private:
    Kind _kind;
    core::Ref<core::Data> _source;
};

} // namespace ui
