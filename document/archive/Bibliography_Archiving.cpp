// How bibliography entries write themselves into a document archive and are rebuilt from it.
#include "ObjectArchiver.h"
#include "ObjectArchiving_p.h"
#include "ObjectUnarchiving_p.h"
#include "ObjectUnarchiver.h"

#include <document/model/Bibliography.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace tessaline {

void encodeBibliographyWithArchiver(Bibliography &entry, ObjectArchiver &archiver)
{
    if (archiver.bibliographyAlreadyEncoded(entry))
        return;
    auto fields = core::MutableDictionary::with();
    setStoredValueWhenSet(*fields, entry, QStringLiteral("inputType"));
    const auto names = Bibliography::fields();
    for (const core::Id &field : *names)
        setStoredValueWhenSet(*fields, entry, core::textOf(field));
    archiver.setPropertyListForBibliography(fields, entry);
}

core::Ref<keelstone::FBObject> bibliographyForBibliographyIndex(int index, ObjectUnarchiver &coder)
{
    const auto [entry, object] =
        coder.fillForIndex(ArchiveKind::Bibliography, index, QStringLiteral("Bibliography"));
    if (!entry)
        return object;
    // What the writer writes, and nothing else: other keys would reach the key, the
    // relationships or key paths.
    QStringList names{QStringLiteral("inputType")};
    const auto fieldNames = Bibliography::fields();
    for (const core::Id &field : *fieldNames)
        if (core::textOf(field) != QLatin1String("bibliographyId"))
            names << core::textOf(field);
    for (const QString &name : names)
        if (const core::Id value = entry->objectForKey(name))
            object->takeValueForKey(value, name);
    return object;
}

} // namespace tessaline
