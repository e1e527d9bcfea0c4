// The older layout kept embedded objects out of the text: U+FFFC for an attachment, U+E000
// for a link, and emphases as ranges in their own entries. Each becomes its tag here, as
// the current layout writes it, before the text is stored.
#include "OlderArchiveLayout.h"

#include "ArchiveStructure.h"

#include <persistence/foundation/FBDictionaryExtension.h>

#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Geometry.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <algorithm>
#include <vector>

namespace tessaline {

namespace {

// Both are single UTF-16 units, so one QChar holds each and replaceCharacters can step past a
// match by one.
constexpr QChar AttachmentCharacter(0xFFFC);
constexpr QChar LinkCharacter(0xE000); // QYLinkCharacter

// The state's dictionaries are looked up by Number objects, so a plain index is boxed before each
// access.
core::Ref<core::Number> key(int index)
{
    return core::Number::withInt(index);
}

// Empty when the value is missing or no array. Elements that archiveIndexOf refuses are dropped,
// and later ones move up: if the second of three is refused, the third index is paired with the
// second character in the text.
std::vector<int> indexesOf(const core::Dictionary &entry, const char *name)
{
    std::vector<int> indexes;
    if (const auto array = core::cast<core::Array>(entry.objectForKey(QString::fromLatin1(name))))
        for (const core::Id &element : *array)
            if (const auto index = archiveIndexOf(element))
                indexes.push_back(*index);
    return indexes;
}

// Anything but a string gives a null QString, which equals none of the class names compared below.
QString stringOf(const core::Id &value)
{
    const auto s = core::cast<core::String>(value);
    return s ? s->string() : QString();
}

// Wraps each emphasis range of the body in its tag. With the text "abcdef" and the range of
// location 1 and length 2, "bc" ends up inside the tag, between "a" and "def".
QString convertEmphases(QString text, const core::Dictionary &body, OlderLayoutState &state)
{
    std::vector<std::pair<core::Range, core::Id>> emphases;
    for (int p : indexesOf(body, "propertyIndexes")) {
        auto entry = core::cast<core::Dictionary>(state.emphasisDic->objectForKey(key(p)));
        if (!entry) {
            entry = core::cast<core::Dictionary>(state.propertyPropDic->objectForKey(key(p)));
            if (!entry ||
                stringOf(entry->objectForKey(QStringLiteral("class"))) != QLatin1String("Emphasis"))
                continue;
            // An emphasis found among the properties is entered here too, so a later lookup of the
            // same index finds it directly; the property entry stays where it was.
            state.emphasisDic->setObjectForKey(entry, key(p));
        }
        const core::Range range =
            core::Range::fromString(stringOf(entry->objectForKey(QStringLiteral("range"))));
        // Checked against the text before any tag is inserted, since the ranges count its
        // characters. An emphasis whose range does not fit is dropped and its text stays plain.
        if (range.isWithin(text.size()))
            emphases.emplace_back(range, entry->objectForKey(QStringLiteral("kind")));
    }
    // From the end, so that the earlier ranges stay valid.
    std::sort(emphases.begin(), emphases.end(),
              [](const auto &a, const auto &b) { return a.first.location > b.first.location; });
    for (const auto &[range, kind] : emphases)
        text.replace(range.location, range.length,
                     core::format(QStringLiteral("<emphasis kind=%@>%@</emphasis>"), kind,
                                  text.mid(range.location, range.length)));
    return text;
}

// The tag of a converted attachment; a null text removes the character.
QString convertAttachment(int attachment, OlderLayoutState &state)
{
    // An attachment is converted once per state. A second conversion would follow the index stored
    // below to the reduced entry, which lacks the placement and caption options, and would add yet
    // another property.
    if (const auto known = state.convertedTags.constFind(attachment);
        known != state.convertedTags.cend())
        return *known;
    // The value is either the attachment's own dictionary or an index into the properties; both
    // lead to the entry.
    core::Id value = state.attachmentDic->objectForKey(key(attachment));
    if (const auto index = archiveIndexOf(value))
        value = state.propertyPropDic->objectForKey(key(*index));
    const auto entry = core::cast<core::Dictionary>(value);
    const QString className =
        entry ? stringOf(entry->objectForKey(QStringLiteral("class"))) : QString();
    const bool figure = className == QLatin1String("Figure");
    if (!figure && className != QLatin1String("Wrapper"))
        return {};
    // The converted attachment becomes a property of its own under a new key. The old entry is not
    // changed, and the options are still read from it, because they go into the tag and not into
    // the new property.
    const auto index = keelstone::freeNumberKey(state.propertyPropDic);
    auto converted = core::MutableDictionary::with();
    const QStringList keys =
        figure ? QStringList{QStringLiteral("class"), QStringLiteral("captionIndex"),
                             QStringLiteral("data")}
               : QStringList{QStringLiteral("class"), QStringLiteral("data")};
    for (const QString &k : keys) {
        const core::Id v = entry->objectForKey(k);
        if (!v)
            break;
        converted->setObjectForKey(v, k);
    }
    state.propertyPropDic->setObjectForKey(converted, index);
    // From here on the attachment leads to its property index, which the link pass of
    // convertOlderArchiveLayout relies on.
    state.attachmentDic->setObjectForKey(index, key(attachment));
    QString tag;
    if (figure) {
        QString options;
        // Appends one attribute, or nothing when the entry lacks the key. Each form starts with a
        // space, so the attributes can follow the property id directly.
        const auto option = [&](const char *name, const char *form, bool integer) {
            const core::Id v = entry->objectForKey(QString::fromLatin1(name));
            if (!v)
                return;
            if (integer) {
                // The number may be stored as text; text that is no integer counts as 0.
                const auto n = core::cast<core::Number>(v);
                options += core::format(QString::fromLatin1(form),
                                        n ? n->intValue() : stringOf(v).toInt());
            } else {
                options += core::format(QString::fromLatin1(form), v);
            }
        };
        option("placementOptions", " placementOptions=%@", false);
        option("figureOptions", " figureOptions=%@", false);
        option("captionPosition", " captionPosition=%d", true);
        option("captionWidth", " captionWidth=%@", false);
        option("figureBoxed", " figureBoxed=%d", true);
        tag = core::format(QStringLiteral("<figure propertyId=%@%@></figure>"), index, options);
    } else {
        tag = core::format(QStringLiteral("<wrapper propertyId=%@></wrapper>"), index);
    }
    state.convertedTags.insert(attachment, tag);
    return tag;
}

// Replaces the first of the characters, in turn, by what `replacement` answers for the i-th;
// characters beyond the count stay, counts beyond the characters are skipped.
template <class Replacement>
QString replaceCharacters(const QString &text, QChar character, size_t count,
                          Replacement replacement)
{
    // The search runs over the original text only, so a character inside an inserted replacement
    // is not replaced again. With two matches and a count of 1, the first is replaced and the
    // second is copied with the rest.
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (size_t i = 0; i < count; ++i) {
        const qsizetype at = text.indexOf(character, from);
        // Stopping here also means that `replacement` is not called for the remaining indexes, so
        // their entries are not converted.
        if (at < 0)
            break;
        out += QStringView(text).mid(from, at - from);
        out += replacement(i);
        from = at + 1;
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace

// Answers the converted text and leaves the body entry as it is; the dictionaries in `state` are
// changed. The order matters: emphases, then attachments, then links.
QString convertOlderArchiveLayout(const core::Dictionary &body, OlderLayoutState &state)
{
    // Emphases come first because their ranges count an attachment or a link as one character; a
    // tag inserted earlier would shift them.
    QString text =
        convertEmphases(stringOf(body.objectForKey(QStringLiteral("text"))), body, state);
    // The i-th attachment character belongs to the i-th index of the list; the links below are
    // paired in the same way.
    const std::vector<int> attachments = indexesOf(body, "attachmentIndexes");
    text = replaceCharacters(text, AttachmentCharacter, attachments.size(),
                             [&](size_t i) { return convertAttachment(attachments[i], state); });
    const std::vector<int> links = indexesOf(body, "linkIndexes");
    if (!text.contains(LinkCharacter))
        return text;
    return replaceCharacters(text, LinkCharacter, links.size(), [&](size_t i) {
        const int link = links[i];
        auto entry = core::cast<core::Dictionary>(state.linkPropDic->objectForKey(key(link)));
        if (entry)
            if (const core::Id attachment =
                    entry->objectForKey(QStringLiteral("attachmentIndex"))) {
                // The link's reference to an attachment becomes one to a property. If attachment 4
                // was converted to property 12, the link loses attachmentIndex 4 and gains
                // propertyIndex 12. The change is made on a copy that then replaces the entry.
                auto changed = core::cast<core::MutableDictionary>(entry->mutableCopy());
                const auto index = archiveIndexOf(attachment);
                // Only an attachment that leads to an index gives the link a property; one still
                // held as a dictionary gives none, and the link loses its attachmentIndex all the
                // same.
                if (const core::Id property =
                        index ? state.attachmentDic->objectForKey(key(*index)) : core::Id();
                    archiveIndexOf(property))
                    changed->setObjectForKey(property, QStringLiteral("propertyIndex"));
                changed->removeObjectForKey(QStringLiteral("attachmentIndex"));
                state.linkPropDic->setObjectForKey(changed, key(link));
            }
        // The tag is written even when the link has no entry.
        return core::format(QStringLiteral("<link linkId=%@></link>"), key(link));
    });
}

} // namespace tessaline
