#include "TextAttachment.h"

#include "TextAttachmentCell.h"

#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/Image.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Data.h>

namespace ui {

CORE_DEFINE_CLASS(TextAttachment, core::Object, "TextAttachment")
{
    c.alias(QStringLiteral("NSTextAttachment"));
}

namespace {

core::Ref<TextAttachmentCell> defaultCell(const core::Ref<FileWrapper> &wrapper)
{
    if (!wrapper)
        return core::make<TextAttachmentCell>();
    if (wrapper->isRegularFile())
        if (core::Ref<Image> image = Image::initWithData(wrapper->regularFileContents()))
            return core::make<TextAttachmentCell>(image, false);
    return core::make<TextAttachmentCell>(wrapper->icon(), true);
}

} // namespace

TextAttachment::TextAttachment() : TextAttachment(core::Ref<FileWrapper>()) {}

TextAttachment::TextAttachment(core::Ref<FileWrapper> fileWrapper)
{
    setFileWrapper(fileWrapper);
}

TextAttachment::~TextAttachment()
{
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
    setAttachmentCell(defaultCell(fileWrapper));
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
    return core::AttributedString::with(
        QString(AttachmentCharacter),
        core::Dictionary::with({{AttachmentAttributeName, attachment}}));
}

} // namespace ui
