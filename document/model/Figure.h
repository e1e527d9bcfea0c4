#pragma once

#include <formula/TessalineExport.h>

#include "Property.h"

namespace ui {
class FileWrapper;
}

namespace tessaline {

// A figure of a body text (entity "Figure"): its file in "data" (a file wrapper's serialized
// representation), the converted forms "pdf" and "eps" that the LaTeX tool caches, a caption
// body, and "attachmentId", its number in HTML output. The file wrapper is made from "data"
// on first request and kept; a new file drops the converted forms at once.
class TESSALINE_EXPORT Figure : public Property
{
    CORE_OBJECT(Figure)
public:
    Figure();
    ~Figure() override;

    // "Figure  ": its last blank is the label placeholder, the link its owner.
    [[nodiscard]] core::Ref<core::AttributedString>
    attributedLinkRepresentationWithLink(Link *link) override;
    // The count centre's label of the figure, "???" without centre.
    void fillLabelInRangeAttributedStringCountCenterLength(core::Range range,
                                                           core::MutableAttributedString &string,
                                                           CountCenter *countCenter,
                                                           qsizetype *length) override;
    // The setting "latex_figureLabel" filled with "figure" + "propertyId".
    [[nodiscard]] core::Ref<core::String> latexLinkRepresentation() override;

    void setFileWrapper(const core::Ref<ui::FileWrapper> &fileWrapper);
    // nil without data (or with data that is no file wrapper).
    [[nodiscard]] core::Ref<ui::FileWrapper> fileWrapper();
    // By the extension of the file's preferred name, in any case.
    [[nodiscard]] bool isPDF();
    [[nodiscard]] bool isGIF();

private:
    core::Ref<ui::FileWrapper> _fileWrapper;
};

} // namespace tessaline
