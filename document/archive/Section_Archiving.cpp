// How sections and documents write themselves into a document archive: whole, or, inside a
// text range, with only the subsections the range lists.
#include "ObjectArchiver.h"
#include "ObjectArchiving_p.h"

#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/model/Section.h>

#include <persistence/model/FBEntity.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace tessaline {

namespace {

core::Ref<core::Number> bodyIndex(Section &section, ObjectArchiver &archiver, const char *key)
{
    auto body = core::cast<Body>(section.valueForKey(QString::fromLatin1(key)));
    if (!body)
        raiseMissingValue(section, QString::fromLatin1(key));
    return archiver.indexForBody(body.get());
}

core::Ref<core::MutableDictionary> sectionFields(Section &section, ObjectArchiver &archiver,
                                                 const core::Ref<core::Array> &subsections)
{
    auto fields = core::MutableDictionary::with();
    fields->setObjectForKey(core::str(section.entity()->name()), QStringLiteral("entityName"));
    fields->setObjectForKey(bodyIndex(section, archiver, "title"), QStringLiteral("titleIndex"));
    fields->setObjectForKey(bodyIndex(section, archiver, "body"), QStringLiteral("bodyIndex"));
    if (subsections)
        fields->setObjectForKey(archiver.indexesForSections(subsections),
                                QStringLiteral("subsectionIndexes"));
    return fields;
}

void encodeDocumentWithArchiver(Document &document, ObjectArchiver &archiver)
{
    if (archiver.sectionAlreadyEncoded(document))
        return;
    const core::Id signature = requiredValue(document, QStringLiteral("signature"));
    auto title = bodyIndex(document, archiver, "title");
    auto body = bodyIndex(document, archiver, "body");
    auto abstract = bodyIndex(document, archiver, "abstract");
    auto fields = core::MutableDictionary::with();
    fields->setObjectForKey(core::str(document.entity()->name()), QStringLiteral("entityName"));
    fields->setObjectForKey(signature, QStringLiteral("signature"));
    fields->setObjectForKey(title, QStringLiteral("titleIndex"));
    fields->setObjectForKey(body, QStringLiteral("bodyIndex"));
    fields->setObjectForKey(abstract, QStringLiteral("abstractIndex"));
    fields->setObjectForKey(archiver.indexesForSections(sortedBySortIndex(
                                document.valueForKey(QStringLiteral("subsections")))),
                            QStringLiteral("subsectionIndexes"));
    fields->setObjectForKey(archiver.indexesForCategories(relationshipObjects(
                                document.valueForKey(QStringLiteral("categories")))),
                            QStringLiteral("categoryIndexes"));
    archiver.setPropertyListForSection(fields, document);
}

} // namespace

void encodeSectionWithArchiver(Section &section, ObjectArchiver &archiver)
{
    if (auto document = dynamic_cast<Document *>(&section))
        return encodeDocumentWithArchiver(*document, archiver);
    encodeSectionWithArchiverAlone(section, archiver, false);
}

void encodeSectionWithArchiverAlone(Section &section, ObjectArchiver &archiver, bool alone)
{
    if (archiver.sectionAlreadyEncoded(section))
        return;
    const auto subsections =
        alone ? core::Ref<core::Array>()
              : sortedBySortIndex(section.valueForKey(QStringLiteral("subsections")));
    archiver.setPropertyListForSection(sectionFields(section, archiver, subsections), section);
}

core::Ref<core::Array> encodeSectionWithArchiverSections(Section &section, ObjectArchiver &archiver,
                                                         const core::Array &sections)
{
    auto below = core::MutableArray::with();
    if (archiver.sectionAlreadyEncoded(section))
        return below;
    auto taken = core::MutableArray::with();
    const auto subsections = sortedBySortIndex(section.valueForKey(QStringLiteral("subsections")));
    for (const core::Id &sub : *subsections)
        if (sections.indexOfObjectIdenticalTo(sub) >= 0)
            taken->addObject(sub);
    // The bodies come before the subsections, as in the whole form.
    (void)bodyIndex(section, archiver, "title");
    (void)bodyIndex(section, archiver, "body");
    for (const core::Id &sub : *taken) {
        below->addObject(sub);
        const auto written =
            encodeSectionWithArchiverSections(*core::cast<Section>(sub), archiver, sections);
        for (const core::Id &deeper : *written)
            below->addObject(deeper);
    }
    archiver.setPropertyListForSection(sectionFields(section, archiver, taken), section);
    return below;
}

} // namespace tessaline
