#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <memory>

namespace ui {

class FileWrapper;
class Image;

// Posted when the picture of a file that a cell waited for has arrived (a PDF or EPS
// document rendered beside the run loop) or has failed; the object is the file's wrapper.
// Layout managers lay the cells of that file out again.
inline const QString AttachmentImageDidArriveNotification =
    QStringLiteral("QuillaryAttachmentImageDidArrive");

// The pictures of the attachments one reader made (an RTFD, a pasted text): each file's
// picture is decoded when a cell first needs it (its size, its image or its drawing), once,
// and shared by every cell of that file. The pixels decoded stay within a budget (4 bytes a
// pixel; 64 MB unless set): a picture that would pass it stays undecoded and its cells show
// the file's icon. A PDF or EPS document is rendered by Ghostscript as a task of its own,
// stopped after 10 s; its cells show the icon until the picture arrives through the run
// loop, and renderings are kept per document content for the process. A picture that cannot
// be decoded is logged once, when first asked for.
class UI_EXPORT AttachmentImages : public core::Object
{
    CORE_OBJECT(AttachmentImages)
public:
    static constexpr qint64 DefaultBudget = 64LL * 1024 * 1024;
    static constexpr int RenderTimeLimit = 10000; // milliseconds

    AttachmentImages();
    ~AttachmentImages() override;

    [[nodiscard]] qint64 budget() const;
    void setBudget(qint64 bytes);
    // What was decoded so far: bytes of pixels and distinct files.
    [[nodiscard]] qint64 decodedBytes() const;
    [[nodiscard]] int decodedFiles() const;

    // The picture of the wrapper's contents, decoded at the first call; nil for a folder, a
    // file that is no picture or is damaged, one past the budget, and while a rendering is
    // on its way, which *waiting (when given) tells.
    core::Ref<Image> imageForFileWrapper(const core::Ref<FileWrapper> &wrapper,
                                         bool *waiting = nullptr);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace ui
