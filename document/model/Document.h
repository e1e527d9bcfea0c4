#pragma once

#include <formula/TessalineExport.h>

#include "Section.h"

#include <document/signature/SignedRoot.h>

namespace ui {
class Image;
}

namespace tessaline {

class CountCenter;

// The top section of an article (entity "Document", a sub-entity of "Section"): a section
// that also carries an authorship signature (its stored form in "signature"), "created" and
// "modified", bookmarks, categories and a preamble. In memory it holds the decoded signature
// (see SignedRoot for how an unreadable stored signature is kept) and, from the first
// request on, the count centre that numbers its embedded objects.
class TESSALINE_EXPORT Document : public Section, public SignedRoot
{
    CORE_OBJECT(Document)
public:
    Document();
    ~Document() override;

    // The library's "DocumentSmall" and "DocumentBig", loaded once.
    static core::Ref<ui::Image> smallImage();
    static core::Ref<ui::Image> bigImage();
    // "DocumentController".
    [[nodiscard]] core::Class *controllerClass() const override;

    [[nodiscard]] core::Ref<CountCenter> countCenter();
    [[nodiscard]] core::Ref<Document> document() override;

    // The title body's text.
    [[nodiscard]] QString title();
    void setTitle(const QString &title);

    void awakeFromInsertionInEditingContext(
        const core::Ref<keelstone::FBEditingContext> &context) override;
    void
    awakeFromFetchInEditingContext(const core::Ref<keelstone::FBEditingContext> &context) override;
    void invalidate() override;
    // Stores the signature (a placeholder one for "Fatal User" of "The trouble makers" when
    // there is none) and the date of modification; an empty title stays empty.
    [[nodiscard]] core::Ref<core::Exception> validateForSave() override;

protected:
    [[nodiscard]] keelstone::FBObject &signedObject() override { return *this; }

private:
    core::Ref<CountCenter> _countCenter;
};

} // namespace tessaline
