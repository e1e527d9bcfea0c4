// How bodies write themselves into a document archive: their properties and links first,
// then their text with the archive indexes in its tags.
#include "ObjectArchiver.h"
#include "ObjectArchiving_p.h"

#include <document/model/Body.h>
#include <document/model/Link.h>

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

} // namespace tessaline
