// How references and footnotes write themselves into a document archive.
#include "ObjectArchiver.h"
#include "ObjectArchiving_p.h"

#include <document/model/Body.h>
#include <document/model/Footnote.h>
#include <document/model/Reference.h>

#include <persistence/model/FBEntity.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace tessaline {

void encodeLinkWithArchiver(Link &link, ObjectArchiver &archiver)
{
    const bool reference = dynamic_cast<Reference *>(&link) != nullptr;
    const bool footnote = dynamic_cast<Footnote *>(&link) != nullptr;
    if (!reference && !footnote)
        core::Exception::raise(core::InternalInconsistencyException,
                               QStringLiteral("%1 should implement %2")
                                   .arg(link.className(), QStringLiteral("encodeWithCoder:")));
    if (archiver.linkAlreadyEncoded(link))
        return;
    auto fields = core::MutableDictionary::with();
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
        for (const auto &target : targets)
            if (auto object = core::cast<keelstone::FBObject>(
                    link.valueForKey(QString::fromLatin1(target.inverse)))) {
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

} // namespace tessaline
