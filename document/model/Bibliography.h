#pragma once

#include <formula/TessalineExport.h>

#include "LinkTargetProtocol.h"
#include "PresentableRootObjectProtocol.h"

#include <persistence/objects/FBObject.h>

#include <QString>

namespace ui {
class Image;
}

namespace tessaline {

// A bibliography entry (entity "Bibliography"): its "inputType", the row of the entry-type
// table (0 "article" to 12 "unpublished"; a stored value outside it reads as "misc"), one text
// per BibTeX field, "identifier", "keywords", "annote", and the references that cite it. The
// primary key "bibliographyId" is also the entry's citation key. Authors are one text, the
// names separated by " and ", each "Last, First" or "First Last".
class TESSALINE_EXPORT Bibliography : public keelstone::FBObject,
                                      public LinkTargetProtocol,
                                      public PresentableRootObjectProtocol
{
    CORE_OBJECT(Bibliography)
public:
    Bibliography();
    ~Bibliography() override;

    // The entry-type table, made once: 13 rows of a denotation and the mandatory and optional
    // fields in order.
    static qsizetype numberOfInputTypes();
    [[nodiscard]] static core::Ref<core::Array> inputTypes();
    // Every field name of the table, once each.
    [[nodiscard]] static core::Ref<core::Array> fields();
    // The row of the denotation; -1 when no row has it.
    [[nodiscard]] static qsizetype indexForInputType(const QString &inputType);
    // nil for an index outside the table.
    [[nodiscard]] static core::Ref<core::String> inputTypeAtIndex(qsizetype index);
    // nil when no row has the denotation.
    [[nodiscard]] static core::Ref<core::Array>
    mandatoryFieldsForInputType(const QString &inputType);
    [[nodiscard]] static core::Ref<core::Array>
    optionalFieldsForInputType(const QString &inputType);
    // The last names of the authors joined by " / " ("Knuth / Lamport"); nil for nil.
    [[nodiscard]] static core::Ref<core::String>
    abbreviatedAuthorsWithString(const core::Ref<core::String> &authors);
    // The short author list, ", " when both parts are there, the title.
    [[nodiscard]] static QString
    tableViewDescriptionForAuthorTitle(const core::Ref<core::String> &author,
                                       const core::Ref<core::String> &title);
    // The library's "BibliographySmall".
    [[nodiscard]] static core::Ref<ui::Image> smallImage();

    // The entry's row: "inputType", "misc" for a value outside the table.
    [[nodiscard]] qsizetype inputTypeRow();
    [[nodiscard]] core::Ref<ui::Image> image();
    // The title cut to 32 characters and "..." when longer; nil without title.
    [[nodiscard]] core::Ref<core::String> abbreviatedTitle();
    // The short author list without blanks, its names joined by " and " ("Knuth and Lamport").
    [[nodiscard]] QString authorLabel();
    // "year", "XXXX" when there is none.
    [[nodiscard]] QString yearLabel();
    // The first author's last name: the text before its comma, else its last word.
    [[nodiscard]] QString lastname();
    [[nodiscard]] core::Ref<core::String> abbreviatedAuthors();
    [[nodiscard]] QString tableViewDescription();
    [[nodiscard]] QString string() { return tableViewDescription(); }

    // "BibliographyController".
    [[nodiscard]] core::Class *controllerClass() const override;
    // The entry itself; an entry is not printed on its own (nil).
    [[nodiscard]] core::Ref<keelstone::FBObject> presentableRootObject() override;
    [[nodiscard]] core::Ref<keelstone::FBObject> printableRootObject() override;
    // The citation text: "Knuth [1984]" (form 0) or "[Knuth 1984]", the note after a comma; a
    // note "before&after" gives "[before Knuth 1984, after]" in any form.
    [[nodiscard]] QString linkRepresentationWithLink(Link *link) override;
    [[nodiscard]] core::Ref<core::AttributedString>
    attributedLinkRepresentationWithLink(Link *link) override;

    // The entry's BibTeX text: "@type{key,", one line "  field = {value}," per non-empty
    // field (mandatory, then optional, in the table's order; the title with its capitals
    // braced, the other values escaped for LaTeX), the last line's comma dropped, and "}".
    [[nodiscard]] QString latexRepresentation();
    // NSInternalInconsistencyException with the localized text when a mandatory field of the
    // entry's type is missing or empty.
    [[nodiscard]] core::Ref<core::Exception> validateForSave() override;
};

} // namespace tessaline
