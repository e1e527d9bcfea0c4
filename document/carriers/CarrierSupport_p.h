#pragma once

// What the carriers of formulas, figures and attached files share: the stored object an
// element names, and the attributes a woken element takes from where it stands.
#include <platform/core/runtime/Fwd.h>
#include <platform/core/values/Geometry.h>

#include <QString>

namespace ui {
class TextAttachment;
}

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

} // namespace tessaline
