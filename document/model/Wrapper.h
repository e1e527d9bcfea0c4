#pragma once

#include <formula/TessalineExport.h>

#include "Property.h"

namespace ui {
class FileWrapper;
}

namespace tessaline {

// A file attached to a body text (entity "Wrapper"): the file in "data" as a file wrapper's
// serialized representation, made into a wrapper once. A movie shown in place in the text
// (".mov" while the setting "moviePresentation" is 0) is written into the process's private
// temporary folder on first request, under its own name, so that a player can open it there.
class TESSALINE_EXPORT Wrapper : public Property
{
    CORE_OBJECT(Wrapper)
public:
    Wrapper();
    ~Wrapper() override;

    void setFileWrapper(const core::Ref<ui::FileWrapper> &fileWrapper);
    // nil without data. A movie whose name is not one path component, or that cannot be
    // written, stays in memory.
    [[nodiscard]] core::Ref<ui::FileWrapper> fileWrapper();
    // YES for a held ".mov" file while "moviePresentation" is 0.
    [[nodiscard]] bool hasRichScreenPresentation();
    // The file's preferred name, "Link to an attachment" without one.
    [[nodiscard]] QString linkRepresentationWithLink(Link *link) override;

private:
    core::Ref<ui::FileWrapper> _fileWrapper;
};

} // namespace tessaline
