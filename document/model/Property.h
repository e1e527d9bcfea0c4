#pragma once

#include <formula/TessalineExport.h>

#include "LinkTargetProtocol.h"

#include <persistence/objects/FBObject.h>

namespace keelstone {
class FBEditingContext;
}

namespace tessaline {

class Body;
class ObjectUnarchiverProtocol;

// The stored object behind an embedded object of a body text (entity "Property", the root of
// "Formula", "Figure", "Wrapper" and "Theorem"); its "propertyId" is the key its element
// names. The body whose text holds it is "backTo_Body_properties"; references that point at
// it are its "references". The defaults here are those of a property without label.
class TESSALINE_EXPORT Property : public keelstone::FBObject, public LinkTargetProtocol
{
    CORE_OBJECT(Property)
public:
    Property();
    ~Property() override;

    [[nodiscard]] core::Ref<Body> owningBody();

    // The stored object that a document archive's entry of that index stands for, as the
    // archive's reader (the coder) resolves it for the context.
    [[nodiscard]] static core::Ref<keelstone::FBObject> propertyForPropertyIndexCoderEditingContext(
        const core::Id &propertyIndex, ObjectUnarchiverProtocol &coder,
        const core::Ref<keelstone::FBEditingContext> &context);

    // "".
    [[nodiscard]] QString linkRepresentationWithLink(Link *link) override;
    [[nodiscard]] core::Ref<core::AttributedString>
    attributedLinkRepresentationWithLink(Link *link) override;
    // Those of the body that holds the property.
    [[nodiscard]] core::Ref<keelstone::FBObject> presentableRootObject() override;
    [[nodiscard]] core::Ref<keelstone::FBObject> printableRootObject() override;
    // The text of a LaTeX reference to the property; nil for a kind without one.
    [[nodiscard]] virtual core::Ref<core::String> latexLinkRepresentation();

protected:
    // The label setting (a reference template) filled with prefix + "propertyId".
    [[nodiscard]] core::Ref<core::String> latexLabelFromSettingWithPrefix(const QString &setting,
                                                                          const QString &prefix);
    // Replaces the range by the label and reports its length.
    static void replaceLabel(core::Range range, core::MutableAttributedString &string,
                             const QString &label, qsizetype *length);
    // The text of a link to a numbered property: `text` whose last character carries the label
    // attribute with `owner`, and also the label-space attribute when `labelSpace` is set.
    static core::Ref<core::AttributedString>
    labelledLinkText(const QString &text, const core::Id &owner, bool labelSpace);
};

} // namespace tessaline
