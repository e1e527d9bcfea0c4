// How bodies write themselves into a document archive (their properties and links first,
// then their text with the archive indexes in its tags) and are rebuilt from it.
#include "ObjectArchiver.h"
#include "ObjectArchiving_p.h"
#include "ObjectUnarchiving_p.h"
#include "ObjectUnarchiver.h"

#include <document/model/Body.h>
#include <document/model/Link.h>

#include <document/bodytext/NSAttributedStringBodyExtension.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace tessaline {

void encodeBodyWithArchiver(Body &body, ObjectArchiver &archiver)
{
    if (archiver.bodyAlreadyEncoded(body))
        return;
    const auto properties = relationshipObjects(body.valueForKey(QStringLiteral("properties")));
    const auto links = sortedBySortIndex(body.valueForKey(QStringLiteral("links")));
    for (const core::Id &property : *properties)
        (void)archiver.indexForProperty(core::cast<keelstone::FBObject>(property).get());
    for (const core::Id &link : *links)
        encodeLinkWithArchiver(*core::cast<Link>(link), archiver);
    auto fields = core::MutableDictionary::with();
    if (!core::textOf(storedValue(body, QStringLiteral("text"))).isEmpty()) {
        const auto text = body.attributedStringWithCountCenterUnarchiverPropertyObserver(
            nullptr, nullptr, nullptr);
        fields->setObjectForKey(core::str(archivedTextWithArchiver(*text, archiver)),
                                QStringLiteral("text"));
    }
    fields->setObjectForKey(archiver.indexesForProperties(properties),
                            QStringLiteral("propertyIndexes"));
    fields->setObjectForKey(archiver.indexesForLinks(links), QStringLiteral("linkIndexes"));
    archiver.setPropertyListForBody(fields, body);
}

core::Ref<Body> bodyForBodyIndex(std::optional<int> index, ObjectUnarchiver &coder)
{
    if (!index)
        return {};
    if (auto known = coder.objectForIndex(ArchiveKind::Body, *index))
        return core::cast<Body>(known);
    const auto entry = coder.propForIndex(ArchiveKind::Body, *index);
    if (!entry)
        return {};
    const auto target =
        coder.targetForIndex(ArchiveKind::Body, *index, QStringLiteral("Body"),
                             QStringLiteral("Body"), coder.shouldCreateNewBodyForBodyIndex(*index));
    auto body = core::cast<Body>(target.object);
    if (target.found || target.keep || !body)
        return body;
    // The text still names archive indexes; the properties and links come first, then the
    // woken text resolves its tags through the reader and is stored with the new keys.
    body->setString(convertOlderArchiveLayout(*entry, coder.olderLayout()));
    (void)body->setObjectsForRelationshipWithKey(
        rebuiltObjects(*entry, QStringLiteral("propertyIndexes"), ArchiveKind::Property, coder),
        QStringLiteral("properties"));
    (void)body->setObjectsForRelationshipWithKey(
        rebuiltObjects(*entry, QStringLiteral("linkIndexes"), ArchiveKind::Link, coder),
        QStringLiteral("links"));
    const auto woken = attributedStringForBodyCountCenterUnarchiverPropertyObserver(
        body, nullptr, &coder, nullptr);
    body->setAttributedString(*woken);
    return body;
}

} // namespace tessaline
