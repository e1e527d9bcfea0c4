/*
 * Searches the whole text once per entry type and gathers one dictionary per entry found. The
 * brace group after each hit is cut out and passed to the entry parser with the type's row number.
 */
#include "BibtexReader.h"

#include "BibtexExtension.h"

#include <document/model/Bibliography.h>
#include <persistence/foundation/FBStringLatexExtension.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

namespace quillary {

BibtexReading readBibtexEntries(const QString &text)
{
    BibtexReading reading{core::MutableArray::with(), 0};
    const qsizetype types = tessaline::Bibliography::numberOfInputTypes();
    for (qsizetype t = 0; t < types; ++t) {
        const QString needle = u'@' + tessaline::Bibliography::inputTypeAtIndex(t)->string();
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = text.indexOf(needle, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            const qsizetype end = at + needle.size();
            from = end;
            // A letter here means a longer word: the needle "@book" must not claim "@booklet".
            if (end < text.size() && text[end].isLetter())
                continue;
            // The scan runs from the occurrence on the whole text, never on a copy of it.
            core::Range range;
            const std::optional<QString> body =
                keelstone::stringBetweenBracesFromIndex(text, end, &range);
            if (!body) {
                ++reading.ignoredCount;
                continue;
            }
            reading.dictionaries->addObject(dictionaryForEntryStringWithInputType(*body, t));
            // Advancing by the body's length avoids rescanning it, yet stops short of the closing
            // brace, so an entry right behind it is still found.
            from = end + body->size();
        }
    }
    return reading;
}

} // namespace quillary
