// How references and footnotes write themselves into a document archive and are rebuilt
// from it.
#include "ObjectArchiver.h"
#include "ObjectArchiving_p.h"
#include "ObjectUnarchiving_p.h"
#include "ObjectUnarchiver.h"

#include <document/model/Body.h>
#include <document/model/Footnote.h>
#include <document/model/Reference.h>

#include <persistence/model/FBEntity.h>

#include <persistence/context/FBEditingContext.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace tessaline {

// Writes a reference with the index of its target, or a footnote with the index of its body. Other
// links raise before they are given an index, so they leave no trace in the tables.
void encodeLinkWithArchiver(Link &link, ObjectArchiver &archiver)
{
    const bool reference = dynamic_cast<Reference *>(&link) != nullptr;
    const bool footnote = dynamic_cast<Footnote *>(&link) != nullptr;
    if (!reference && !footnote)
        core::Exception::raise(core::InternalInconsistencyException,
                               QStringLiteral("%1 should implement %2")
                                   .arg(link.className(), QStringLiteral("encodeWithCoder:")));
    // This gives the link its index. indexFor does not encode links on demand, so a caller must
    // come through here before it asks for a link's index.
    if (archiver.linkAlreadyEncoded(link))
        return;
    auto fields = core::MutableDictionary::with();
    // linkForLinkIndex reads this name back to choose the class of the link it makes.
    fields->setObjectForKey(core::str(link.entity()->name()), QStringLiteral("class"));
    if (reference) {
        // The first target that is set, in this order, names the reference's target.
        const struct
        {
            const char *inverse;
            ArchiveKind kind;
            const char *key;
        } targets[] = {
            {"backTo_Property_references", ArchiveKind::Property, "propertyIndex"},
            {"backTo_Section_references", ArchiveKind::Section, "sectionIndex"},
            {"backTo_Bibliography_references", ArchiveKind::Bibliography, "bibliographyIndex"},
            {"backTo_FolderFile_references", ArchiveKind::File, "fileIndex"},
        };
        // A reference set to both a property and a section is written with propertyIndex alone.
        // One with no target set gets an entry that holds just its class.
        for (const auto &target : targets)
            if (auto object = core::cast<keelstone::FBObject>(
                    link.valueForKey(QString::fromLatin1(target.inverse)))) {
                // Asking for the index encodes the target if it has none yet. A target already
                // being written answers with its number, which ends the circle when its text holds
                // this same link.
                fields->setObjectForKey(archiver.indexFor(target.kind, object.get()),
                                        QString::fromLatin1(target.key));
                break;
            }
    } else {
        auto body = core::cast<Body>(link.valueForKey(QStringLiteral("body")));
        if (!body)
            raiseMissingValue(link, QStringLiteral("body"));
        fields->setObjectForKey(archiver.indexForBody(body.get()), QStringLiteral("bodyIndex"));
    }
    archiver.setPropertyListForLink(fields, link);
}

// A link already rebuilt for the index is returned first, so every mention of the index in the
// archive leads to one object.
core::Ref<Link> linkForLinkIndex(int index, ObjectUnarchiver &coder)
{
    if (auto known = coder.objectForIndex(ArchiveKind::Link, index))
        return core::cast<Link>(known);
    const auto entry = coder.propForIndex(ArchiveKind::Link, index);
    const QString className =
        entry ? core::textOf(entry->objectForKey(QStringLiteral("class"))) : QString();
    if (!isArchivedLinkClass(className))
        return {};
    const auto target =
        coder.targetForIndex(ArchiveKind::Link, index, QStringLiteral("Link"), className,
                             coder.shouldCreateNewLinkForLinkIndex(index));
    auto link = core::cast<Link>(target.object);
    // A link that was found or is to be kept goes back as it is; only the others are filled from
    // the entry.
    if (target.found || target.keep || !link)
        return link;
    if (className == QLatin1String("Footnote")) {
        auto body = bodyForBodyIndex(entryIndex(*entry, QStringLiteral("bodyIndex")), coder);
        const auto previous =
            core::cast<keelstone::FBObject>(link->valueForKey(QStringLiteral("body")));
        // The old body is deleted only once another has taken its place. If both are the same
        // object, deleting it would remove the body in use, and if none could be rebuilt the old
        // one stays.
        if (body && previous.get() != body.get()) {
            link->takeValueForKey(body, QStringLiteral("body"));
            if (previous)
                (void)coder.editingContext()->deleteObject(previous);
        }
        return link;
    }
    const struct
    {
        const char *key;
        ArchiveKind kind;
    } targets[] = {{"propertyIndex", ArchiveKind::Property},
                   {"sectionIndex", ArchiveKind::Section},
                   {"bibliographyIndex", ArchiveKind::Bibliography},
                   {"fileIndex", ArchiveKind::File}};
    // The keys are tried in the order the encoder uses. The first index present decides: if its
    // object cannot be rebuilt, the link stays without a target and the later keys are not tried.
    for (const auto &t : targets)
        if (const auto at = entryIndex(*entry, QString::fromLatin1(t.key))) {
            // Adding the link from the target's side also sets the link's way back to it, which is
            // what encodeLinkWithArchiver reads.
            if (auto object = objectForIndex(t.kind, *at, coder))
                object->addObjectToBothSidesOfRelationshipWithKey(link,
                                                                  QStringLiteral("references"));
            break;
        }
    return link;
}

} // namespace tessaline
