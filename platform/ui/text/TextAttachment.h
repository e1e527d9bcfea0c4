#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <QChar>
#include <QString>

namespace core {
class AttributedString;
}

namespace ui {

class AttachmentImages;
class FileWrapper;
class TextAttachmentCell;

// The attribute that carries an attachment (a TextAttachment); it belongs only on the
// attachment character.
inline const QString AttachmentAttributeName = QStringLiteral("NSAttachment");
inline constexpr QChar AttachmentCharacter = QChar(0xFFFC);

// Something shown inside the text by a cell: a file (its wrapper, nil allowed) or whatever
// a subclass carries. The attachment owns its cell; the default cell shows the wrapper's
// image when its contents are an image and the file's icon otherwise, reading the picture
// only when first asked for, through the set of pictures given (the reader's), else a set
// of its own.
class UI_EXPORT TextAttachment : public core::Object
{
    CORE_OBJECT(TextAttachment)
public:
    TextAttachment();
    explicit TextAttachment(core::Ref<FileWrapper> fileWrapper,
                            core::Ref<AttachmentImages> images = {});
    ~TextAttachment() override;
    static core::Ref<TextAttachment> initWithFileWrapper(const core::Ref<FileWrapper> &fileWrapper);

    [[nodiscard]] const core::Ref<FileWrapper> &fileWrapper() const { return _fileWrapper; }
    // A new wrapper also gets a new default cell.
    void setFileWrapper(const core::Ref<FileWrapper> &fileWrapper);
    // The set of pictures the default cell reads through; nil without a wrapper.
    [[nodiscard]] const core::Ref<AttachmentImages> &attachmentImages() const { return _images; }
    [[nodiscard]] const core::Ref<TextAttachmentCell> &attachmentCell() const { return _cell; }
    void setAttachmentCell(const core::Ref<TextAttachmentCell> &cell);

private:
    core::Ref<FileWrapper> _fileWrapper;
    core::Ref<AttachmentImages> _images;
    core::Ref<TextAttachmentCell> _cell;
};

// The attachment character carrying the attachment.
UI_EXPORT core::Ref<core::AttributedString>
attributedStringWithAttachment(const core::Ref<TextAttachment> &attachment);

} // namespace ui
