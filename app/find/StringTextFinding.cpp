/*
 * Searches a text within given bounds, and builds the wrapping search from two such searches on
 * either side of the selection. Ranges are clamped to the text first, so positions beyond its end
 * do no harm.
 */
#include "StringTextFinding.h"

#include <QStringView>

#include <algorithm>

namespace quillary {

core::Range rangeOfStringOptionsRange(const QString &text, const QString &string, unsigned options,
                                      core::Range range)
{
    const qsizetype from = std::clamp<qsizetype>(range.location, 0, text.size());
    // Clamped from below by the start: location 8 and length 10 in a text of 12 give 8 to 12.
    const qsizetype to = std::clamp<qsizetype>(range.location + range.length, from, text.size());
    if (string.isEmpty() || to - from < string.size())
        return core::Range::notFound();
    const QStringView part = QStringView(text).mid(from, to - from);
    const Qt::CaseSensitivity cs =
        options & CaseInsensitiveSearch ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const qsizetype at =
        options & BackwardsSearch ? part.lastIndexOf(string, -1, cs) : part.indexOf(string, 0, cs);
    // The index counts from the start of the part: a hit at 2 in a part beginning at 8 is position
    // 10.
    return at < 0 ? core::Range::notFound() : core::Range(from + at, string.size());
}

core::Range findStringSelectedRangeOptionsWrap(const QString &text, const QString &string,
                                               core::Range selectedRange, unsigned options,
                                               bool wrap)
{
    const qsizetype length = text.size();
    const qsizetype start = std::clamp<qsizetype>(selectedRange.location, 0, length);
    const qsizetype end =
        std::clamp<qsizetype>(selectedRange.location + selectedRange.length, start, length);
    // In a text of 20 with 5 selected at 8, these cover 0 to 8 and 13 to 20.
    const core::Range before(0, start);
    const core::Range after(end, length - end);
    const bool backwards = options & BackwardsSearch;
    core::Range found =
        rangeOfStringOptionsRange(text, string, options, backwards ? before : after);
    if (found.length == 0 && wrap)
        found = rangeOfStringOptionsRange(text, string, options, backwards ? after : before);
    return found;
}

} // namespace quillary
