/*
 * Wakes stored body text in a fixed sequence: plain text attributes, the body on every character,
 * the carriers class by class, the links, and at last the fixing of attributes and labels. The
 * body must come first, because the wake-up steps read it back from the characters to know whose
 * elements they handle. The same module also makes copies without label spaces.
 */
#include "NSAttributedStringBodyExtension.h"

#include "CarrierOrders.h"
#include "NSMutableAttributedStringBodyExtension.h"

#include <document/model/Body.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/NSMutableAttributedStringTessalineNormalisation.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>

namespace tessaline {

core::Ref<core::MutableAttributedString>
attributedStringForBodyCountCenterUnarchiverPropertyObserver(const core::Ref<Body> &body,
                                                             CountCenter *countCenter,
                                                             ObjectUnarchiverProtocol *unarchiver,
                                                             PropertyObserver *observer)
{
    return attributedStringForBodyTextCountCenterUnarchiverPropertyObserver(
        body, body ? body->string() : QString(), countCenter, unarchiver, observer);
}

core::Ref<core::MutableAttributedString>
attributedStringForBodyTextCountCenterUnarchiverPropertyObserver(
    const core::Ref<Body> &body, const QString &text, CountCenter *countCenter,
    ObjectUnarchiverProtocol *unarchiver, PropertyObserver *observer)
{
    auto s =
        core::MutableAttributedString::with(text.isNull() ? QString() : text, attributesForText());
    // Measured anew at each use, since every step can change the length: waking
    // "<formula>x</formula>" first replaces 20 characters by 1, and a range kept from before would
    // reach past the end.
    const auto all = [&s] { return core::Range(0, s->length()); };
    if (body && s->length() > 0)
        s->addAttribute(QYBodyAttributeName, body, all());
    for (const QString &name : propertyCarrierWakeUpOrder())
        if (core::Class *carrierClass = core::Class::named(name))
            wakeUpPropertyCarriersOfClassInRangeUnarchiverPropertyObserver(*s, carrierClass, all(),
                                                                           unarchiver, observer);
    wakeUpLinksInRangeUnarchiver(*s, all(), unarchiver);
    // Numbers the labels too.
    fixPropertyAttributesInRangeCountCenter(*s, all(), countCenter);
    return s;
}

core::Ref<core::MutableAttributedString>
attributedStringAfterRemovingLabels(const core::AttributedString &s)
{
    // The removal works in place, so it is done on a copy and the caller's text keeps its label
    // spaces.
    auto copy = core::cast<core::MutableAttributedString>(s.mutableCopy());
    removeLabelSpacesInRangeCharactersRemoved(*copy, core::Range(0, copy->length()), nullptr);
    return copy;
}

} // namespace tessaline
