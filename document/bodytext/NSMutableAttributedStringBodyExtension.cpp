#include "NSMutableAttributedStringBodyExtension.h"

#include "CarrierOrders.h"
#include "ObjectUnarchiverProtocol.h"
#include "PropertyCarrier.h"

#include <document/model/Body.h>
#include <document/model/Link.h>
#include <document/model/LinkTargetProtocol.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/TextAttributeNames.h>

#include <formula/mathml/MathMLExtension.h>

#include <persistence/context/FBEditingContext.h>

#include <QHash>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

namespace tessaline {

namespace {

const QString LinkTag = QStringLiteral("link");

// The search shared by the carriers and the links: finds each "<" + name in the range and
// hands every complete element that the scanner reads under that very name ("<linkage>" is
// text) to `take`, with the element's range, contents and attributes. `take` answers where
// the search goes on, or -1 when it left the element: the search then goes on behind the
// occurrence. After an element was taken, the search runs to the end of the text.
template <class Take>
void wakeElements(core::MutableAttributedString &s, const QString &name, core::Range range,
                  Take take)
{
    CORE_ASSERT(range.isWithin(s.length()));
    const QString search = u'<' + name;
    qsizetype from = range.location;
    qsizetype end = range.max();
    while (from < end) {
        const qsizetype at = s.string().indexOf(search, from);
        if (at < 0 || at + search.size() > end)
            return;
        QString tag;
        core::Ref<core::MutableDictionary> attributes;
        qsizetype stop = at;
        const core::Ref<core::AttributedString> contents =
            attributedContentsForTagAttributesStartLocationStopLocation(s, &tag, &attributes, at,
                                                                        &stop);
        const qsizetype next =
            contents && tag == name ? take(core::Range(at, stop - at), contents, attributes) : -1;
        if (next < 0) {
            from = at + search.size();
            continue;
        }
        from = next;
        end = s.length();
    }
}

// Walks the runs of the attribute; `shut` writes a run's element back, stores the element's
// length and answers YES, or answers NO for a value it does not write.
template <class Shut>
void shutdownRuns(core::MutableAttributedString &s, const QString &name, core::Range range,
                  Shut shut)
{
    CORE_ASSERT(range.isWithin(s.length()));
    qsizetype i = range.location;
    qsizetype end = range.max();
    while (i < end) {
        core::Range run;
        const core::Id value =
            s.attributeAtIndexLongestEffectiveRangeInRange(name, i, &run, core::Range(i, end - i));
        qsizetype length = run.length;
        if (value && shut(value, run, &length)) {
            i = run.location + length;
            end = s.length();
        } else {
            i = run.max();
        }
    }
}

// An element's number: its leading decimal digits, 0 for text that is no number.
long long numberOf(const core::Id &value)
{
    return core::String(core::textOf(value)).intValue();
}

// The links of the body the elements belong to, by primary key: read once per wake-up, they
// hold the links made since the last save too, which no fetch finds.
class BodyLinks
{
public:
    core::Ref<Link> find(Body &body, long long key)
    {
        if (_body != &body) {
            _body = &body;
            _links.clear();
            const auto links = core::cast<core::Array>(body.valueForKey(QStringLiteral("links")));
            if (links)
                for (const core::Id &item : *links)
                    if (const auto link = core::cast<Link>(item))
                        _links.insert(
                            core::String(core::textOf(link->primaryKey())).longLongValue(), link);
        }
        return _links.value(key);
    }

private:
    Body *_body = nullptr; // not owned: the text holds it for the wake-up's length
    QHash<long long, core::Ref<Link>> _links;
};

// The link an element names: the unarchiver's for its archive index, else one of the body's
// links, else the one of that primary key in the body's context unless it belongs to another
// body.
core::Ref<Link> linkForElement(const core::Id &linkId, Body *body,
                               ObjectUnarchiverProtocol *unarchiver, BodyLinks &bodyLinks)
{
    const long long number = numberOf(linkId);
    const core::Id key = core::Number::withLongLong(number);
    if (unarchiver)
        return unarchiver->linkForLinkIndex(key);
    if (!body || !body->editingContext())
        return {};
    if (core::Ref<Link> own = bodyLinks.find(*body, number))
        return own;
    const auto link = core::cast<Link>(
        body->editingContext()->objectWithPrimaryKeyEntityName(key, QStringLiteral("Link")));
    if (!link)
        return {};
    // Taking it would move it out of its own body's "links" and, at the next save, move a row
    // of another text because of characters that happen to form its element here.
    const auto owner =
        core::cast<keelstone::FBObject>(link->valueForKey(QStringLiteral("backTo_Body_links")));
    if (owner && owner.get() != body) {
        core::Log::warning(core::format(QStringLiteral("Link %@ belongs to another body; left out"),
                                        link->primaryKey()));
        return {};
    }
    return link;
}

// The owner of a label fills it: a link (a reference forwards to its target) or a target.
bool fillLabelOfOwner(const core::Id &owner, core::Range range, core::MutableAttributedString &s,
                      CountCenter *countCenter, qsizetype *length)
{
    if (const auto link = core::cast<Link>(owner)) {
        link->fillLabelInRangeAttributedStringCountCenterLength(range, s, countCenter, length);
        return true;
    }
    if (auto *target = dynamic_cast<LinkTargetProtocol *>(owner.get())) {
        target->fillLabelInRangeAttributedStringCountCenterLength(range, s, countCenter, length);
        return true;
    }
    return false;
}

} // namespace

void preparePropertiesForSave(core::MutableAttributedString &s, Body *)
{
    for (const QString &name : propertyCarrierShutdownOrder())
        shutdownPropertyCarriersWithAttributeNameInRange(s, name, core::Range(0, s.length()));
    shutdownLinksInRange(s, core::Range(0, s.length()));
}

void wakeUpPropertyCarriersOfClassInRangeUnarchiverPropertyObserver(
    core::MutableAttributedString &s, core::Class *carrierClass, core::Range range,
    ObjectUnarchiverProtocol *unarchiver, PropertyObserver *observer)
{
    const auto make = [carrierClass] {
        return carrierClass && carrierClass->canCreateInstances()
                   ? core::cast<PropertyCarrier>(carrierClass->createInstance())
                   : nullptr;
    };
    const core::Ref<PropertyCarrier> prototype = make();
    if (!prototype)
        return;
    wakeElements(s, prototype->propertyTag(), range,
                 [&](core::Range element, const core::Ref<core::AttributedString> &contents,
                     const core::Ref<core::MutableDictionary> &attributes) {
                     const core::Ref<PropertyCarrier> carrier = make();
                     carrier->initWithBodyAttributesUnarchiver(bodyAtIndex(s, element.location),
                                                               attributes, unarchiver);
                     carrier->setPropertyObserver(observer);
                     s.replaceCharactersInRangeWithAttributedString(element, contents);
                     // A carrier that refuses leaves its contents as plain text.
                     (void)carrier->awakeInRangeAttributedStringTextViewLength(
                         core::Range(element.location, contents->length()), s, nullptr, nullptr);
                     return element.location;
                 });
}

void wakeUpLinksInRangeUnarchiver(core::MutableAttributedString &s, core::Range range,
                                  ObjectUnarchiverProtocol *unarchiver)
{
    BodyLinks bodyLinks;
    wakeElements(
        s, LinkTag, range,
        [&](core::Range element, const core::Ref<core::AttributedString> &contents,
            const core::Ref<core::MutableDictionary> &attributes) -> qsizetype {
            const core::Id linkId = attributes->objectForKey(QStringLiteral("linkId"));
            if (!linkId)
                return -1;
            const core::Ref<Body> body = bodyAtIndex(s, element.location);
            const core::Ref<Link> link = linkForElement(linkId, body.get(), unarchiver, bodyLinks);
            if (!link) {
                s.deleteCharactersInRange(element);
                return element.location;
            }
            if (body)
                body->addObjectToBothSidesOfRelationshipWithKey(link, QStringLiteral("links"));
            link->setAttributes(attributes);
            s.replaceCharactersInRangeWithAttributedString(element, contents);
            qsizetype length = contents->length();
            // What a reference shows is its target's text, which may hold anything
            // (a title that looks like this very element): it is never read again.
            if (link->awakeInRangeAttributedStringTextViewLength(
                    core::Range(element.location, contents->length()), s, nullptr, &length))
                return element.location + length;
            return element.location;
        });
}

void shutdownPropertyCarriersWithAttributeNameInRange(core::MutableAttributedString &s,
                                                      const QString &attributeName,
                                                      core::Range range)
{
    shutdownRuns(s, attributeName, range,
                 [&s](const core::Id &value, core::Range run, qsizetype *length) {
                     const auto carrier = core::cast<PropertyCarrier>(value);
                     if (!carrier)
                         return false;
                     carrier->shutdownInRangeAttributedStringLength(run, s, length);
                     return true;
                 });
}

void shutdownLinksInRange(core::MutableAttributedString &s, core::Range range)
{
    shutdownRuns(s, QYLinkAttributeName, range,
                 [&s](const core::Id &value, core::Range run, qsizetype *length) {
                     const auto link = core::cast<Link>(value);
                     if (!link)
                         return false;
                     link->shutdownInRangeAttributedStringLength(run, s, length);
                     return true;
                 });
}

void fillLabelsInRangeCountCenter(core::MutableAttributedString &s, core::Range range,
                                  CountCenter *countCenter)
{
    CORE_ASSERT(range.isWithin(s.length()));
    qsizetype i = range.location;
    qsizetype end = range.max();
    while (i < end) {
        core::Range run;
        const core::Id owner = s.attributeAtIndexLongestEffectiveRangeInRange(
            QYLabelAttributeName, i, &run, core::Range(i, end - i));
        qsizetype length = run.length;
        // Only a placeholder is filled: a label already filled holds its number.
        if (owner && run.length == 1 && s.string().at(run.location) == u' ' &&
            fillLabelOfOwner(owner, run, s, countCenter, &length)) {
            end += length - run.length;
            i = run.location + length;
        } else {
            i = run.max();
        }
    }
}

void removeLabelSpacesInRangeCharactersRemoved(core::MutableAttributedString &s, core::Range range,
                                               qsizetype *charactersRemoved)
{
    CORE_ASSERT(range.isWithin(s.length()));
    qsizetype removed = 0;
    qsizetype i = range.location;
    qsizetype end = range.max();
    while (i < end) {
        core::Range run;
        const core::Id owner = s.attributeAtIndexLongestEffectiveRangeInRange(
            QYLabelSpaceAttributeName, i, &run, core::Range(i, end - i));
        if (owner) {
            s.deleteCharactersInRange(run);
            end -= run.length;
            removed += run.length;
        } else {
            i = run.max();
        }
    }
    if (charactersRemoved)
        *charactersRemoved = removed;
}

} // namespace tessaline
