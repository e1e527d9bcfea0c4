#pragma once

// What the carriers of formulas, figures and attached files share: the stored object an
// element names, and the attributes a woken element takes from where it stands.
#include <platform/core/runtime/Fwd.h>
#include <platform/core/values/Geometry.h>

#include <QString>

namespace ui {
class TextAttachment;
class TextView;
} // namespace ui

namespace tessaline {

class Body;
class ObjectUnarchiverProtocol;
class Property;

// A new object of the entity in the body's context, added to its "properties" on both sides;
// nil for a body outside any editing context.
core::Ref<Property> newPropertyOfBody(Body *body, const QString &entityName);

// The stored object of the element's "propertyId": the unarchiver's for that archive index,
// else the object of the entity with that key in the body's context (inserted ones included)
// unless another body holds it, else a new one; added to the body's "properties". Nil without
// "propertyId" or outside an editing context.
core::Ref<Property> propertyForElement(Body *body, const core::Dictionary &attributes,
                                       ObjectUnarchiverProtocol *unarchiver,
                                       const QString &entityName);

// The attributes of the character a woken element stands at: of the one before at the end of
// the text, none in an empty text; without the attachment and the attributes of formula, figure
// and attached-file runs. A copy the caller may change.
core::Ref<core::MutableDictionary> attributesToWakeAt(const core::AttributedString &string,
                                                      qsizetype index);

// Wakes a figure or an attached file: one attachment character in place of the range, with
// the carrier under the attribute, the font, body and section of the surroundings, and a
// centred paragraph style when asked; with `allAttributes` every attribute of the surroundings
// follows (a paragraph style among them replacing the centred one). Stores 1 where asked.
void wakeAttachmentCharacter(ui::TextAttachment *carrier, const QString &attributeName,
                             core::Range range, core::MutableAttributedString &string, bool centred,
                             bool allAttributes, qsizetype *length);

// What the theorem, emphasis and list carriers share: asking the text view (nil: no view, always
// YES) before a change, and writing an element's tags around a stretch.
[[nodiscard]] bool textViewAllowsChange(ui::TextView *textView, core::Range range,
                                        const core::Ref<core::String> &replacement);
// Inserts the tags before and behind the range, each with the attributes of the character of
// the range next to it, but without label attributes (the label spaces are deleted on saving,
// and a tag must not go with them); answers the tagged stretch's length.
qsizetype insertTagsAroundRange(core::MutableAttributedString &string, core::Range range,
                                const QString &openingTag, const QString &closingTag);
// The text's leading decimal number ("12abc" is 12); 0 for none or no text.
[[nodiscard]] long long leadingNumberOf(const core::Id &text);

} // namespace tessaline
