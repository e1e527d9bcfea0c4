#pragma once

// Bibliography entries for tests, benchmarks and demonstrations: one entry of each of the 13
// entry types, with accents and LaTeX's special characters in the values (none in titles,
// which are written with their capitals braced but not escaped). Every entry fills its type's
// fields; the "incollection" row lists neither title nor booktitle, which the entry still
// holds.
#include <platform/core/runtime/Ref.h>

#include <QString>

#include <utility>
#include <vector>

namespace keelstone {
class FBEditingContext;
}
namespace tessaline {
class Bibliography;
}

namespace documenttesting {

struct BibliographyFixtureEntry
{
    long long key; // its "bibliographyId" when made detached
    int inputType; // 0 "article" ... 12 "unpublished"
    std::vector<std::pair<QString, QString>> values;
};

// The 13 entries in the order of the entry types, keys 101 to 113.
[[nodiscard]] const std::vector<BibliographyFixtureEntry> &bibliographyFixtureEntries();
// The entry with its values, in no context, keyed as the fixture says.
[[nodiscard]] core::Ref<tessaline::Bibliography>
detachedBibliographyEntry(const BibliographyFixtureEntry &entry);
// The entry with its values, inserted into the context (its key drawn there).
[[nodiscard]] core::Ref<tessaline::Bibliography>
insertBibliographyEntry(keelstone::FBEditingContext &context,
                        const BibliographyFixtureEntry &entry);

} // namespace documenttesting
