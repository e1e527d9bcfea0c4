// A body's text in its woken form: waking, storing, and the relationships that follow the
// objects of the text.
#include "Body.h"

#include <document/bodytext/NSAttributedStringBodyExtension.h>
#include <document/bodytext/NSMutableAttributedStringBodyExtension.h>
#include <document/bodytext/PropertyCarrier.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/text/AttributedString.h>

namespace tessaline {

namespace {

const QString Properties = QStringLiteral("properties");
const QString Links = QStringLiteral("links");

// The attributes of the carriers that stand for stored objects, in the order their objects
// are taken.
const QStringList &propertyAttributeNames()
{
    // Filled on the first call, not at program start, so the list does not depend on the attribute
    // names of another source file being constructed before this one.
    static const QStringList names = {QYTheoremAttributeName, QYFormulaAttributeName,
                                      QYFigureAttributeName, QYWrapperAttributeName};
    return names;
}

// The stored object behind an attribute's value: the value itself, or its carrier's property.
core::Ref<keelstone::FBObject> storedObjectOf(const core::Id &value)
{
    // The value itself is tried first, and only a value that is no stored object is looked at as a
    // carrier. Anything else gives null, as does a carrier without a property, so callers must
    // test the result.
    if (const auto stored = core::cast<keelstone::FBObject>(value))
        return stored;
    const auto carrier = core::cast<PropertyCarrier>(value);
    return carrier ? carrier->property() : nullptr;
}

// Each run of the attribute that has a value, over the whole text.
template <class Visit>
void forEachValue(const core::AttributedString &string, const QString &name, Visit visit)
{
    // The visit is made once per run, not once per object: an object whose attribute stands in two
    // separate runs is handed over twice.
    string.enumerateAttributeInRange(name, core::Range(0, string.length()),
                                     [&](const core::Id &value, core::Range, bool *) {
                                         if (value)
                                             visit(value);
                                     });
}

// Each value of the attribute whose run in the whole text lies within the range.
template <class Visit>
void forEachValueWithin(const core::AttributedString &string, const QString &name,
                        core::Range range, Visit visit)
{
    // The range must lie inside the text, since the loop asks for attributes at each position it
    // reaches. An empty range passes and visits nothing.
    CORE_ASSERT(range.isWithin(string.length()));
    qsizetype i = range.location;
    while (i < range.max()) {
        core::Range run;
        // The run is sought over the whole text, not just the range, so that a run cut by the
        // range shows its true ends. With a run from 3 to 8 and a range from 5 to 15, the lookup
        // at 5 gives location 3, which is below 5, so the value is left out. A search limited to
        // the range would give 5 to 8 and pass for a whole run.
        const core::Id value = string.attributeAtIndexLongestEffectiveRangeInRange(
            name, i, &run, core::Range(0, string.length()));
        // Both ends may touch: a run from 5 to 8 counts for a range from 5 to 8.
        if (value && run.location >= range.location && run.max() <= range.max())
            visit(value);
        // Jumps to the end of the run, which lies beyond i because the run contains i, so the loop
        // always moves on. Runs without a value are stepped over in the same way.
        i = run.max();
    }
}

} // namespace

core::Ref<core::MutableAttributedString> Body::attributedString()
{
    // Passes null for all three helpers; the general form below does the work for the shorter
    // ones.
    return attributedStringWithCountCenterUnarchiverPropertyObserver(nullptr, nullptr, nullptr);
}

core::Ref<core::MutableAttributedString>
Body::attributedStringWithCountCenterPropertyObserver(CountCenter *countCenter,
                                                      PropertyObserver *observer)
{
    return attributedStringWithCountCenterUnarchiverPropertyObserver(countCenter, nullptr,
                                                                     observer);
}

core::Ref<core::MutableAttributedString>
Body::attributedStringWithCountCenterUnarchiverPropertyObserver(
    CountCenter *countCenter, ObjectUnarchiverProtocol *unarchiver, PropertyObserver *observer)
{
    return attributedStringForBodyCountCenterUnarchiverPropertyObserver(
        core::Ref<Body>(this), countCenter, unarchiver, observer);
}

void Body::setAttributedString(const core::AttributedString &string)
{
    const auto copy = core::cast<core::MutableAttributedString>(string.mutableCopy());
    // Works in place on the copy, which is why the caller's string is copied first. It has to run
    // before the characters are read below, as those are what gets stored.
    preparePropertiesForSave(*copy, this);
    // An empty text is stored as the empty string, never as no text.
    const QString &text = copy->string();
    setString(text.isNull() ? QString(QLatin1String("")) : text);
}

void Body::addObjectsInAttributedString(const core::AttributedString &string)
{
    // The four carrier attributes feed "properties"; links come after them and go into their own
    // relationship.
    for (const QString &name : propertyAttributeNames())
        addPropertiesForAttributeNameAttributedString(name, string);
    addLinksInAttributedString(string);
}

void Body::removeObjectsInAttributedStringRangePreventDeletion(const core::AttributedString &string,
                                                               core::Range range,
                                                               bool preventDeletion)
{
    // The mirror of adding, limited to the range. The objects are found through the attributes of
    // the string, so it must still contain the characters of the range when this is called.
    for (const QString &name : propertyAttributeNames())
        removePropertiesForAttributeNameAttributedStringRangePreventDeletion(name, string, range,
                                                                             preventDeletion);
    removeLinksInAttributedStringRangePreventDeletion(string, range, preventDeletion);
}

void Body::addPropertiesForAttributeNameAttributedString(const QString &attributeName,
                                                         const core::AttributedString &string)
{
    // Values that lead to no stored object are passed over without notice.
    forEachValue(string, attributeName, [this](const core::Id &value) {
        if (const core::Ref<keelstone::FBObject> stored = storedObjectOf(value))
            addObjectToBothSidesOfRelationshipWithKey(stored, Properties);
    });
}

void Body::removePropertiesForAttributeNameAttributedStringRangePreventDeletion(
    const QString &attributeName, const core::AttributedString &string, core::Range range,
    bool preventDeletion)
{
    // A theorem or figure only partly inside the range stays in the relationship, because part of
    // its run remains outside.
    forEachValueWithin(string, attributeName, range, [&](const core::Id &value) {
        if (const core::Ref<keelstone::FBObject> stored = storedObjectOf(value))
            removeObjectFromBothSidesOfRelationshipWithKeyPreventDeletion(stored, Properties,
                                                                          preventDeletion);
    });
}

void Body::addLinksInAttributedString(const core::AttributedString &string)
{
    // A link's attribute value has to be the stored object itself; unlike the properties, no
    // carrier is looked into here.
    forEachValue(string, QYLinkAttributeName, [this](const core::Id &value) {
        if (const auto link = core::cast<keelstone::FBObject>(value))
            addObjectToBothSidesOfRelationshipWithKey(link, Links);
    });
}

void Body::removeLinksInAttributedStringRangePreventDeletion(const core::AttributedString &string,
                                                             core::Range range,
                                                             bool preventDeletion)
{
    // Removing five characters from the middle of a ten-character link leaves the link related to
    // the body; removing all ten takes it out.
    forEachValueWithin(string, QYLinkAttributeName, range, [&](const core::Id &value) {
        if (const auto link = core::cast<keelstone::FBObject>(value))
            removeObjectFromBothSidesOfRelationshipWithKeyPreventDeletion(link, Links,
                                                                          preventDeletion);
    });
}

} // namespace tessaline
