#pragma once

#include <formula/TessalineExport.h>

#include "Section.h"

#include <document/signature/RootSignature.h>

namespace ui {
class Image;
}

namespace tessaline {

class Author;
class CountCenter;
class Signature;

// The top section of an article (entity "Document", a sub-entity of "Section"): a section
// that also carries an authorship signature (its stored form in "signature"), "created" and
// "modified", bookmarks, categories and a preamble. In memory it holds the decoded signature
// (see RootSignature for how an unreadable stored signature is kept) and, from the first
// request on, the count centre that numbers its embedded objects.
class TESSALINE_EXPORT Document : public Section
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

    void createSignatureWithAuthor(const core::Ref<Author> &author);
    void registerModificationByUser(const core::Ref<Author> &author);
    [[nodiscard]] bool hasDecodedSignature();
    [[nodiscard]] core::Ref<Signature> signatureObject();
    void loadSignature();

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

private:
    core::Ref<CountCenter> _countCenter;
    RootSignature _signature;
};

} // namespace tessaline
