// How bibliography entries write themselves into a document archive.
#include "ObjectArchiver.h"
#include "ObjectArchiving_p.h"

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

} // namespace tessaline
