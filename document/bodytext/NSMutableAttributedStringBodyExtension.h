#pragma once

#include <formula/TessalineExport.h>

#include <platform/core/runtime/Fwd.h>
#include <platform/core/values/Geometry.h>

#include <QString>

namespace tessaline {

class Body;
class CountCenter;
class ObjectUnarchiverProtocol;
class PropertyObserver;

// The steps of waking a body text and of writing it back (see NSAttributedStringBodyExtension.h
// for the format). Every range must lie within the text. After the first element it handled,
// each walk goes on to the end of the text.

// Writes every carrier and link back as its element, in the fixed order (emphasis, theorem,
// formula, enumerate, figure, wrapper, links); the body is not used.
TESSALINE_EXPORT void preparePropertiesForSave(core::MutableAttributedString &s, Body *body);

// Wakes the elements of one carrier class (named by the class's propertyTag): each element
// whose scan reads that very name becomes a carrier of the class over its contents, with the
// observer; elements nested in the contents are found in turn. A class that makes no
// PropertyCarrier wakes nothing.
TESSALINE_EXPORT void wakeUpPropertyCarriersOfClassInRangeUnarchiverPropertyObserver(
    core::MutableAttributedString &s, core::Class *carrierClass, core::Range range,
    ObjectUnarchiverProtocol *unarchiver, PropertyObserver *observer);
// Wakes the link elements: an element without "linkId" stays text; the link is added to the
// body's "links", takes the element's form and wakes over the contents (a reference shows its
// target's text there); an element whose link is not found, or belongs to another body, is
// removed. The search goes on behind what a link put into the text.
TESSALINE_EXPORT void wakeUpLinksInRangeUnarchiver(core::MutableAttributedString &s,
                                                   core::Range range,
                                                   ObjectUnarchiverProtocol *unarchiver);

// Writes each run of the attribute whose value is a carrier (or, for links, a link) back as
// its element.
TESSALINE_EXPORT void
shutdownPropertyCarriersWithAttributeNameInRange(core::MutableAttributedString &s,
                                                 const QString &attributeName, core::Range range);
TESSALINE_EXPORT void shutdownLinksInRange(core::MutableAttributedString &s, core::Range range);

// Numbers each label placeholder (a run of "QYLabelAttributeName" that is exactly one blank)
// through its owner; a filled label is left alone.
TESSALINE_EXPORT void fillLabelsInRangeCountCenter(core::MutableAttributedString &s,
                                                   core::Range range, CountCenter *countCenter);
// Deletes the characters that exist only to show labels and stores how many (when given).
TESSALINE_EXPORT void removeLabelSpacesInRangeCharactersRemoved(core::MutableAttributedString &s,
                                                                core::Range range,
                                                                qsizetype *charactersRemoved);

} // namespace tessaline
