#pragma once

// What the carriers of formulas, figures and attached files share: the stored object an
// element names, and the attributes a woken element takes from where it stands.
#include <platform/core/runtime/Fwd.h>
#include <platform/core/values/Geometry.h>

#include <QString>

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
// the text, none in an empty text. A copy the caller may change.
core::Ref<core::MutableDictionary> attributesToWakeAt(const core::AttributedString &string,
                                                      qsizetype index);

} // namespace tessaline
