/*
 * Ties a file to the cell that shows it in text. Setting a wrapper, in the constructor or later,
 * builds a fresh default cell, and setAttachmentCell links the two: the attachment holds a counted
 * reference, the cell a plain pointer back. That pointer must be cleared whenever the link ends.
 */
#include "TextAttachment.h"

#include "AttachmentImages.h"
#include "TextAttachmentCell.h"

#include <platform/ui/files/FileWrapper.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Data.h>

namespace ui {

CORE_DEFINE_CLASS(TextAttachment, core::Object, "TextAttachment")
{
    c.alias(QStringLiteral("NSTextAttachment"));
}

TextAttachment::TextAttachment() : TextAttachment(core::Ref<FileWrapper>()) {}

TextAttachment::TextAttachment(core::Ref<FileWrapper> fileWrapper,
                               core::Ref<AttachmentImages> images)
    : _images(std::move(images))
{
    setFileWrapper(fileWrapper);
}

TextAttachment::~TextAttachment()
{
    // A cell held elsewhere can outlive this attachment. If it has since been given to another
    // attachment, its pointer names that one and must stay.
    if (_cell && _cell->attachment() == this)
        _cell->setAttachment(nullptr);
}

core::Ref<TextAttachment>
TextAttachment::initWithFileWrapper(const core::Ref<FileWrapper> &fileWrapper)
{
    return core::make<TextAttachment>(fileWrapper);
}

void TextAttachment::setFileWrapper(const core::Ref<FileWrapper> &fileWrapper)
{
    _fileWrapper = fileWrapper;
    if (!fileWrapper) {
        setAttachmentCell(core::make<TextAttachmentCell>());
        return;
    }
    // A set passed to the constructor, or made for an earlier wrapper, is used again.
    if (!_images)
        _images = core::make<AttachmentImages>();
    setAttachmentCell(core::make<TextAttachmentCell>(fileWrapper, _images));
}

void TextAttachment::setAttachmentCell(const core::Ref<TextAttachmentCell> &cell)
{
    if (_cell && _cell->attachment() == this)
        _cell->setAttachment(nullptr);
    _cell = cell;
    if (_cell)
        _cell->setAttachment(this);
}

core::Ref<core::AttributedString>
attributedStringWithAttachment(const core::Ref<TextAttachment> &attachment)
{
    // fixAttributesInRange strips the attribute from other characters.
    return core::AttributedString::with(
        QString(AttachmentCharacter),
        core::Dictionary::with({{AttachmentAttributeName, attachment}}));
}

} // namespace ui
