#pragma once

#include <formula/TessalineExport.h>

#include "LinkTargetProtocol.h"
#include "PresentableRootObjectProtocol.h"

#include <document/signature/SignedRoot.h>

#include <persistence/objects/FBObject.h>

namespace ui {
class Image;
}

namespace tessaline {

class Chapter;

// A book (entity "Book"): a plain "title", chapters ordered by their "sortIndex", and the
// signature, dates and bookmarks of a document. It is its own presentable and printable root.
class TESSALINE_EXPORT Book : public keelstone::FBObject,
                              public PresentableRootObjectProtocol,
                              public LinkTargetProtocol,
                              public SignedRoot
{
    CORE_OBJECT(Book)
public:
    Book();
    ~Book() override;

    // The library's "BookSmall" and "BookBig", loaded once.
    static core::Ref<ui::Image> smallImage();
    static core::Ref<ui::Image> bigImage();
    // "BookController".
    [[nodiscard]] core::Class *controllerClass() const override;

    [[nodiscard]] QString title();
    void setTitle(const QString &title);
    // The title, "Untitled" when there is none.
    [[nodiscard]] QString string();
    // The title, "Untitled Book" when it is missing or empty.
    [[nodiscard]] QString linkRepresentationWithLink(Link *link) override;
    [[nodiscard]] core::Ref<core::AttributedString>
    attributedLinkRepresentationWithLink(Link *link) override;
    [[nodiscard]] core::Ref<keelstone::FBObject> presentableRootObject() override;
    [[nodiscard]] core::Ref<keelstone::FBObject> printableRootObject() override;

    // The chapter with the highest "sortIndex"; nil without chapters.
    [[nodiscard]] core::Ref<Chapter> lastChapter();
    // Of the chapters of kind 1, 2 or 4, the last one the relationship holds; nil for none.
    [[nodiscard]] core::Ref<Chapter> frontmatter();
    [[nodiscard]] core::Ref<Chapter> backmatter();
    [[nodiscard]] core::Ref<Chapter> appendix();
    // The chapters of kinds 0 (or none) and 3, in ascending "sortIndex".
    [[nodiscard]] core::Ref<core::Array> mainMatterChapters();

    void awakeFromInsertionInEditingContext(
        const core::Ref<keelstone::FBEditingContext> &context) override;
    void
    awakeFromFetchInEditingContext(const core::Ref<keelstone::FBEditingContext> &context) override;
    void invalidate() override;
    // Stores the signature (a placeholder one for "Dummy User" of "Brambleton Corporation"
    // when there is none) and the date of modification.
    [[nodiscard]] core::Ref<core::Exception> validateForSave() override;

protected:
    [[nodiscard]] keelstone::FBObject &signedObject() override { return *this; }

private:
    [[nodiscard]] core::Ref<Chapter> lastChapterOfKind(int kind);
};

} // namespace tessaline
