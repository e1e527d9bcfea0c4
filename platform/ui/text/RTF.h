#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Ref.h>
#include <platform/core/runtime/Result.h>
#include <platform/core/values/Geometry.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace core {
class AttributedString;
class Data;
class Dictionary;
} // namespace core

namespace ui {

class FileWrapper;
class TextAttachment;

// RTF and RTFD, the rich text the platform stores and exchanges. The reader takes fonts (by
// their names in the font table, PostScript names kept; bold and italic), sizes, foreground
// and background colours, paragraphs with alignment, indents, spacing and tab stops, "\uN"
// characters and "\'hh" escapes (Windows-1252), and skips unknown control words and
// destinations. Input is outside input: over 64 MB, groups nested deeper than 256, control
// words over 32 letters, numbers over 11 characters and unbalanced groups are refused with
// an error, never a crash. RTFD is a folder wrapper of "TXT.rtf" and one file per
// attachment, each named in the RTF by "\NeXTGraphic" with its file name and size; the
// attachments of one reading share one set of pictures (AttachmentImages), so a file named
// many times is decoded once, and only when shown.

// The attachment for a file name of the RTF, or nil to leave it out.
using RTFAttachmentResolver = std::function<core::Ref<TextAttachment>(const QString &name)>;

// The one reader: without a resolver attachments are left out.
UI_EXPORT core::Result<core::Ref<core::AttributedString>>
readRTF(QByteArrayView bytes, const RTFAttachmentResolver &attachments = {});
// The one writer. Attachments are written only where a namer gives their file name (RTFD);
// plain RTF leaves them out.
using RTFAttachmentNamer = std::function<QString(const TextAttachment &attachment)>;
UI_EXPORT QByteArray writeRTF(const core::AttributedString &string,
                              const RTFAttachmentNamer &attachments = {});
// RTFD from and to a folder wrapper. The names inside pass the file-wrapper name check
// before any attachment is made; the writer copies the attachments' wrappers, so the
// caller's own keep their names.
UI_EXPORT core::Result<core::Ref<core::AttributedString>> readRTFD(const FileWrapper &wrapper);
UI_EXPORT core::Ref<FileWrapper> writeRTFD(const core::AttributedString &string);

// The platform's calls; nil on any failure. Document attributes are neither read nor
// written: the out-parameter receives nil.
UI_EXPORT core::Ref<core::Data>
RTFFromRangeDocumentAttributes(const core::AttributedString &string, core::Range range,
                               const core::Ref<core::Dictionary> &documentAttributes = {});
// The serialized form of the RTFD folder wrapper.
UI_EXPORT core::Ref<core::Data>
RTFDFromRangeDocumentAttributes(const core::AttributedString &string, core::Range range,
                                const core::Ref<core::Dictionary> &documentAttributes = {});
UI_EXPORT core::Ref<FileWrapper> RTFDFileWrapperFromRangeDocumentAttributes(
    const core::AttributedString &string, core::Range range,
    const core::Ref<core::Dictionary> &documentAttributes = {});
UI_EXPORT core::Ref<core::AttributedString>
initWithRTFDocumentAttributes(const core::Ref<core::Data> &data,
                              core::Ref<core::Dictionary> *documentAttributes = nullptr);
UI_EXPORT core::Ref<core::AttributedString>
initWithRTFDDocumentAttributes(const core::Ref<core::Data> &data,
                               core::Ref<core::Dictionary> *documentAttributes = nullptr);
UI_EXPORT core::Ref<core::AttributedString> initWithRTFDFileWrapperDocumentAttributes(
    const core::Ref<FileWrapper> &wrapper,
    core::Ref<core::Dictionary> *documentAttributes = nullptr);
// An RTFD folder, an RTF file, or else UTF-8 text.
UI_EXPORT core::Ref<core::AttributedString>
initWithPathDocumentAttributes(const QString &path,
                               core::Ref<core::Dictionary> *documentAttributes = nullptr);

} // namespace ui
