// How sections and documents write themselves into a document archive (whole, or, inside a
// text range, with only the subsections the range lists) and are rebuilt from it.
#include "ObjectArchiver.h"
#include "ObjectArchiving_p.h"
#include "ObjectUnarchiving_p.h"
#include "ObjectUnarchiver.h"

#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/model/Section.h>

#include <persistence/model/FBEntity.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace tessaline {

namespace {

// Title, body and abstract are stored as indexes of separate body entries. A section lacking one
// of them is an error, not an entry with a gap.
core::Ref<core::Number> bodyIndex(Section &section, ObjectArchiver &archiver, const char *key)
{
    auto body = core::cast<Body>(section.valueForKey(QString::fromLatin1(key)));
    if (!body)
        raiseMissingValue(section, QString::fromLatin1(key));
    return archiver.indexForBody(body.get());
}

// A null array leaves "subsectionIndexes" out, while an empty one writes an empty list. The reader
// tells them apart: without the key it leaves the subsections alone, with an empty list it removes
// them all.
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

// Collects the signature and the three body indexes before it builds the entry, then asks for the
// subsections' and categories' indexes, and sets the entry last. The bodies are therefore indexed
// ahead of those of the subsections.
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
    // The order of this list is the only record of the subsections' order: no sort index is
    // written, and the reader numbers them again by position.
    fields->setObjectForKey(archiver.indexesForSections(sortedBySortIndex(
                                document.valueForKey(QStringLiteral("subsections")))),
                            QStringLiteral("subsectionIndexes"));
    fields->setObjectForKey(archiver.indexesForCategories(relationshipObjects(
                                document.valueForKey(QStringLiteral("categories")))),
                            QStringLiteral("categoryIndexes"));
    archiver.setPropertyListForSection(fields, document);
}

} // namespace

// A document is a section too, so it must be picked out first; otherwise it would be written
// without signature, abstract and categories.
void encodeSectionWithArchiver(Section &section, ObjectArchiver &archiver)
{
    if (auto document = dynamic_cast<Document *>(&section))
        return encodeDocumentWithArchiver(*document, archiver);
    encodeSectionWithArchiverAlone(section, archiver, false);
}

// Writes the plain section fields even when given a document.
void encodeSectionWithArchiverAlone(Section &section, ObjectArchiver &archiver, bool alone)
{
    if (archiver.sectionAlreadyEncoded(section))
        return;
    // Null, not an empty array: a section written alone must not claim to have no subsections, or
    // reading it back would remove those it has.
    const auto subsections =
        alone ? core::Ref<core::Array>()
              : sortedBySortIndex(section.valueForKey(QStringLiteral("subsections")));
    archiver.setPropertyListForSection(sectionFields(section, archiver, subsections), section);
}

// Writes the section with just those subsections that are in the list and returns all sections
// written below it, parents before their children. If A holds B and C, B holds D, and all are
// listed, the result for A is B, D, C. When B is not listed, D is not reached through it, even if
// D is.
core::Ref<core::Array> encodeSectionWithArchiverSections(Section &section, ObjectArchiver &archiver,
                                                         const core::Array &sections)
{
    auto below = core::MutableArray::with();
    // The empty answer keeps sections below an already written one from being reported twice.
    if (archiver.sectionAlreadyEncoded(section))
        return below;
    auto taken = core::MutableArray::with();
    const auto subsections = sortedBySortIndex(section.valueForKey(QStringLiteral("subsections")));
    // Compared by identity, not equality. The result keeps the section's own sort order, whatever
    // the order of the list.
    for (const core::Id &sub : *subsections)
        if (sections.indexOfObjectIdenticalTo(sub) >= 0)
            taken->addObject(sub);
    // The bodies come before the subsections, as in the whole form.
    (void)bodyIndex(section, archiver, "title");
    (void)bodyIndex(section, archiver, "body");
    // Each child is written in its limited form before the parent's fields ask for its index. A
    // later call for the whole form then stops at the check for encoded sections, so unlisted
    // subsections stay out.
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

// Rebuilds the section, its bodies and, through their indexes, its subsections. An object already
// known for the index is returned at once, and null means there is no entry.
core::Ref<keelstone::FBObject> sectionForSectionIndex(int index, ObjectUnarchiver &coder)
{
    if (auto known = coder.objectForIndex(ArchiveKind::Section, index))
        return known;
    const auto entry = coder.propForIndex(ArchiveKind::Section, index);
    if (!entry)
        return {};
    const QString entityName = core::textOf(entry->objectForKey(QStringLiteral("entityName")));
    const auto target =
        coder.targetForIndex(ArchiveKind::Section, index, QStringLiteral("Section"), entityName,
                             coder.shouldCreateNewSectionForSectionIndex(index));
    // A found or kept section keeps its own bodies and subsections; the rest of the entry is not
    // read.
    if (target.found || target.keep)
        return target.object;
    keelstone::FBObject &section = *target.object;
    replaceOwnedBody(section, QStringLiteral("title"),
                     bodyForBodyIndex(entryIndex(*entry, QStringLiteral("titleIndex")), coder));
    replaceOwnedBody(section, QStringLiteral("body"),
                     bodyForBodyIndex(entryIndex(*entry, QStringLiteral("bodyIndex")), coder));
    if (dynamic_cast<Document *>(&section)) {
        // A document written inside a text range has no abstract, signature or categories:
        // it keeps its own.
        replaceOwnedBody(
            section, QStringLiteral("abstract"),
            bodyForBodyIndex(entryIndex(*entry, QStringLiteral("abstractIndex")), coder));
        takeSignature(section, *entry);
    }
    // The key is missing when the section was written alone; its present subsections then stay.
    if (entry->objectForKey(QStringLiteral("subsectionIndexes"))) {
        const auto subsections = rebuiltObjects(*entry, QStringLiteral("subsectionIndexes"),
                                                ArchiveKind::Section, coder);
        // The position in the rebuilt array becomes the sort index: for the indexes 7 and 3,
        // section 7 gets 0 and section 3 gets 1, whatever they had before.
        for (qsizetype i = 0; i < subsections->count(); ++i) {
            const auto sub = core::cast<keelstone::FBObject>(subsections->objectAtIndex(i));
            sub->takeValueForKey(core::Number::withLongLong(i), QStringLiteral("sortIndex"));
            coder.addNeededSection(sub);
        }
        core::Ref<core::Array> removed;
        // Subsections that the new list no longer holds are only reported to the coder; nothing is
        // deleted here.
        if (section.setObjectsForRelationshipWithKeyRemovedObjects(
                subsections, QStringLiteral("subsections"), &removed))
            coder.addSuperflousSections(removed);
    }
    if (dynamic_cast<Document *>(&section))
        takeCategories(section, *entry, coder);
    return target.object;
}

} // namespace tessaline
