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

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QHash>

#include <optional>

namespace tessaline {

namespace {

const QString LinkTag = QStringLiteral("link");

// One element of the tagged text: its range, contents and attributes.
struct Element
{
    core::Range range;
    core::Ref<core::AttributedString> contents;
    core::Ref<core::MutableDictionary> attributes;
};

// The element that starts at `at`, when the scanner reads a complete one under that very name
// ("<linkage>" is text).
std::optional<Element> elementAt(const core::AttributedString &text, qsizetype at,
                                 const QString &name)
{
    QString tag;
    Element element;
    qsizetype stop = at;
    element.contents = attributedContentsForTagAttributesStartLocationStopLocation(
        text, &tag, &element.attributes, at, &stop);
    if (!element.contents || tag != name)
        return std::nullopt;
    element.range = core::Range(at, stop - at);
    return element;
}

// The search of the carriers: finds each "<" + name in the range and hands every complete
// element to `take`, which wakes it in place and answers where the search goes on. An
// occurrence that begins no element is passed over. After an element was taken, the search
// runs to the end of the text.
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
        // "<formulas>" begins no "formula" element: not even scanned, so nothing is logged.
        const qsizetype next = at + search.size();
        if (next < s.length() &&
            (s.string()[next].isLetterOrNumber() || s.string()[next] == u'_')) {
            from = next;
            continue;
        }
        const std::optional<Element> element = elementAt(s, at, name);
        if (!element) {
            from = at + search.size();
            continue;
        }
        from = take(*element);
        end = s.length();
    }
}

// A text rebuilt in one pass, for the steps that change many places of a long text (links,
// labels): the input is copied to `out` up to each place a step changes, and the step works
// on the end of `out`, where a change moves nothing behind it. Changing the text in place
// would move the rest of the text at every step, which makes long texts slow.
class Rebuilt
{
public:
    explicit Rebuilt(const core::AttributedString &text)
        : _input(core::cast<core::AttributedString>(text.copy()))
    {
    }

    [[nodiscard]] const core::AttributedString &input() const { return *_input; }
    [[nodiscard]] core::MutableAttributedString &out() { return *_out; }
    // Copies the input up to `end` to the end of `out`.
    void copyTo(qsizetype end)
    {
        if (end > _copied)
            _out->appendAttributedString(
                _input->attributedSubstringFromRange(core::Range(_copied, end - _copied)));
        _copied = std::max(_copied, end);
    }
    // Drops the input up to `resume`.
    void skipTo(qsizetype resume)
    {
        _copied = resume;
        _changed = true;
    }
    void markChanged() { _changed = true; }
    // The characters from the end of `out` on are read again: they and the rest of the input
    // become the input.
    void rereadFrom(qsizetype start)
    {
        auto input = core::cast<core::MutableAttributedString>(
            _out->attributedSubstringFromRange(core::Range(start, _out->length() - start))
                ->mutableCopy());
        _out->deleteCharactersInRange(core::Range(start, _out->length() - start));
        input->appendAttributedString(
            _input->attributedSubstringFromRange(core::Range(_copied, _input->length() - _copied)));
        _input = input;
        _copied = 0;
    }
    // Puts the result in place of the text, when a step changed it: only the stretch that
    // differs is replaced, so that whoever watches the text's replacements (an editor's
    // storage, which drops the stored objects of replaced characters) sees what changed.
    void finish(core::MutableAttributedString &text)
    {
        if (!_changed)
            return;
        copyTo(_input->length());
        const core::AttributedString &before = *_original;
        const qsizetype prefix = commonPrefix(before, *_out);
        const qsizetype suffix = commonSuffix(before, *_out, prefix);
        const core::Range replaced(prefix, before.length() - prefix - suffix);
        const core::Range replacement(prefix, _out->length() - prefix - suffix);
        if (replaced.length == 0 && replacement.length == 0)
            return;
        text.replaceCharactersInRangeWithAttributedString(
            replaced, _out->attributedSubstringFromRange(replacement));
    }

private:
    // The length of the start that both texts share, characters and attributes.
    static qsizetype commonPrefix(const core::AttributedString &a, const core::AttributedString &b)
    {
        const QString &x = a.string();
        const QString &y = b.string();
        qsizetype end = 0;
        const qsizetype n = std::min(x.size(), y.size());
        while (end < n && x.at(end) == y.at(end))
            ++end;
        qsizetype i = 0;
        while (i < end) {
            core::Range runA;
            core::Range runB;
            if (!a.attributesAtIndex(i, &runA)->isEqual(b.attributesAtIndex(i, &runB).get()))
                break;
            i = std::min(runA.max(), runB.max());
        }
        return std::min(i, end);
    }
    // The length of the end that both share, not reaching into the shared start.
    static qsizetype commonSuffix(const core::AttributedString &a, const core::AttributedString &b,
                                  qsizetype prefix)
    {
        const QString &x = a.string();
        const QString &y = b.string();
        const qsizetype n = std::min(x.size(), y.size()) - prefix;
        qsizetype end = 0;
        while (end < n && x.at(x.size() - 1 - end) == y.at(y.size() - 1 - end))
            ++end;
        qsizetype k = 0;
        while (k < end) {
            core::Range runA;
            core::Range runB;
            const qsizetype ia = x.size() - 1 - k;
            const qsizetype ib = y.size() - 1 - k;
            if (!a.attributesAtIndex(ia, &runA)->isEqual(b.attributesAtIndex(ib, &runB).get()))
                break;
            k += std::min(ia - runA.location, ib - runB.location) + 1;
        }
        return std::min(k, end);
    }

    core::Ref<core::AttributedString> _input;
    // The text as it was: rereading replaces the input.
    core::Ref<core::AttributedString> _original = _input;
    core::Ref<core::MutableAttributedString> _out = core::MutableAttributedString::with();
    qsizetype _copied = 0;
    bool _changed = false;
};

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
    wakeElements(s, prototype->propertyTag(), range, [&](const Element &element) {
        const core::Ref<PropertyCarrier> carrier = make();
        carrier->initWithBodyAttributesUnarchiver(bodyAtIndex(s, element.range.location),
                                                  element.attributes, unarchiver);
        carrier->setPropertyObserver(observer);
        s.replaceCharactersInRangeWithAttributedString(element.range, element.contents);
        // A carrier that refuses leaves its contents as plain text; elements of its kind in
        // them are found in turn.
        (void)carrier->awakeInRangeAttributedStringTextViewLength(
            core::Range(element.range.location, element.contents->length()), s, nullptr, nullptr);
        return element.range.location;
    });
}

void wakeUpLinksInRangeUnarchiver(core::MutableAttributedString &s, core::Range range,
                                  ObjectUnarchiverProtocol *unarchiver)
{
    CORE_ASSERT(range.isWithin(s.length()));
    static const QString search = u'<' + LinkTag;
    Rebuilt text(s);
    BodyLinks bodyLinks;
    qsizetype from = range.location;
    qsizetype end = range.max();
    while (from < end) {
        const core::AttributedString &input = text.input();
        const qsizetype at = input.string().indexOf(search, from);
        if (at < 0 || at + search.size() > end)
            break;
        const std::optional<Element> element = elementAt(input, at, LinkTag);
        const core::Id linkId =
            element ? element->attributes->objectForKey(QStringLiteral("linkId")) : nullptr;
        if (!linkId) {
            from = at + search.size();
            continue;
        }
        const core::Ref<Body> body = bodyAtIndex(input, at);
        const core::Ref<Link> link = linkForElement(linkId, body.get(), unarchiver, bodyLinks);
        const qsizetype stop = element->range.max();
        text.copyTo(at);
        text.skipTo(stop);
        from = stop;
        end = input.length();
        // A link that is not found disappears with its element.
        if (!link)
            continue;
        if (body)
            body->addObjectToBothSidesOfRelationshipWithKey(link, QStringLiteral("links"));
        link->setAttributes(element->attributes);
        core::MutableAttributedString &out = text.out();
        const qsizetype start = out.length();
        out.appendAttributedString(element->contents);
        // The character whose attributes the link's text takes: the one behind the element;
        // at the end of the text the one before it, and in a text of nothing else the
        // element's own first one, which has the text's.
        const bool behind = stop < input.length();
        const bool alone = !behind && start == 0;
        if (behind || alone)
            out.appendAttributedString(
                input.attributedSubstringFromRange(core::Range(behind ? stop : at, 1)));
        const bool woken = link->awakeInRangeAttributedStringTextViewLength(
            core::Range(start, element->contents->length()), out, nullptr, nullptr);
        if (behind || alone)
            out.deleteCharactersInRange(core::Range(out.length() - 1, 1));
        // What a reference shows is its target's text, which may hold anything (a title that
        // looks like this very element): it is never read again. Contents that a link left as
        // they are, are read again, for the elements in them.
        if (!woken && out.length() > start) {
            text.rereadFrom(start);
            from = 0;
            end = text.input().length();
        }
    }
    text.finish(s);
}

void shutdownPropertyCarriersWithAttributeNameInRange(core::MutableAttributedString &s,
                                                      const QString &attributeName,
                                                      core::Range range)
{
    CORE_ASSERT(range.isWithin(s.length()));
    qsizetype i = range.location;
    qsizetype end = range.max();
    while (i < end) {
        core::Range run;
        const auto carrier =
            core::cast<PropertyCarrier>(s.attributeAtIndexLongestEffectiveRangeInRange(
                attributeName, i, &run, core::Range(i, end - i)));
        if (!carrier) {
            i = run.max();
            continue;
        }
        qsizetype length = run.length;
        carrier->shutdownInRangeAttributedStringLength(run, s, &length);
        i = run.location + length;
        end = s.length();
    }
}

void shutdownLinksInRange(core::MutableAttributedString &s, core::Range range)
{
    CORE_ASSERT(range.isWithin(s.length()));
    Rebuilt text(s);
    const core::AttributedString &input = text.input();
    qsizetype i = range.location;
    qsizetype end = range.max();
    while (i < end) {
        core::Range run;
        const auto link = core::cast<Link>(input.attributeAtIndexLongestEffectiveRangeInRange(
            QYLinkAttributeName, i, &run, core::Range(i, end - i)));
        i = run.max();
        if (!link)
            continue;
        text.copyTo(run.max());
        core::MutableAttributedString &out = text.out();
        link->shutdownInRangeAttributedStringLength(
            core::Range(out.length() - run.length, run.length), out, nullptr);
        text.markChanged();
        end = input.length();
    }
    text.finish(s);
}

void fillLabelsInRangeCountCenter(core::MutableAttributedString &s, core::Range range,
                                  CountCenter *countCenter)
{
    CORE_ASSERT(range.isWithin(s.length()));
    Rebuilt text(s);
    const core::AttributedString &input = text.input();
    qsizetype i = range.location;
    while (i < range.max()) {
        core::Range run;
        const core::Id owner = input.attributeAtIndexLongestEffectiveRangeInRange(
            QYLabelAttributeName, i, &run, core::Range(i, range.max() - i));
        i = run.max();
        // Only a placeholder is filled: a label already filled holds its number.
        if (!owner || run.length != 1 || input.string().at(run.location) != u' ')
            continue;
        text.copyTo(run.max());
        core::MutableAttributedString &out = text.out();
        if (fillLabelOfOwner(owner, core::Range(out.length() - 1, 1), out, countCenter, nullptr))
            text.markChanged();
    }
    text.finish(s);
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
