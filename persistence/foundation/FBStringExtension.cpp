/*
 * Reads, trims, repairs and searches texts. Trimming works on single UTF-16 units. Replacing,
 * removing and counting share occurrences, which matches composed and decomposed spellings of a
 * character and answers ranges in the original text; when both texts stay below U+0300 it uses a
 * plain search instead.
 */
#include "FBStringExtension.h"

#include <platform/core/values/Array.h>
#include <platform/core/text/CharacterSet.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Encoding.h>
#include <platform/core/io/FileManager.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace keelstone {

std::optional<QString> stringWithContentsOfFile(const QString &path, bool prepareForApache)
{
    const core::Ref<core::Data> data = core::FileManager::defaultManager()->contentsAtPath(path);
    if (!data)
        return std::nullopt;
    const QByteArray &bytes = data->bytes();
    auto decoded = core::decodeText(bytes, core::StringEncoding::UTF8);
    // Latin-1 has a character for every byte value, so this fallback cannot fail.
    QString text = decoded ? decoded.value() : QString::fromLatin1(bytes);
    if (prepareForApache)
        text.replace(u'\r', u'\n');
    return text;
}

QString stringWithCharacter(char16_t c)
{
    return QString(QChar(c));
}

QString stringByChaining(const QString &s, int count)
{
    return count > 0 ? s.repeated(count) : QString();
}

QString fixPropertyListString(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // Both tests look at the last character written, not the last one read: three backslashes
        // leave one, and {a = "x"} becomes {a = "x";}. A space before the brace prevents the
        // semicolon.
        if (c == u'\\' && !out.isEmpty() && out.back() == u'\\')
            continue; // a run of backslashes ends as one
        if (c == u'}' && !out.isEmpty() && out.back() == u'"')
            out.append(u';');
        out.append(c);
    }
    return out;
}

QString stringAfterRemovingFirstCharacter(const QString &s)
{
    return s.isEmpty() ? s : s.mid(1);
}

QString stringAfterRemovingLastCharacter(const QString &s)
{
    return s.isEmpty() ? s : s.left(s.size() - 1);
}

QString stringAfterRemovingTailingLinefeed(const QString &s)
{
    return s.endsWith(u'\n') ? s.left(s.size() - 1) : s;
}

QString stringAfterRemovingLeadingCharactersFromSet(const QString &s, const core::CharacterSet &set)
{
    qsizetype i = 0;
    while (i < s.size() && set.characterIsMember(s[i]))
        ++i;
    return i == 0 ? s : s.mid(i);
}

QString stringAfterRemovingLeadingCharactersInString(const QString &s, const QString &characters)
{
    return stringAfterRemovingLeadingCharactersFromSet(
        s, *core::CharacterSet::characterSetWithCharactersInString(characters));
}

QString stringAfterRemovingTailingCharactersFromSet(const QString &s, const core::CharacterSet &set)
{
    qsizetype end = s.size();
    while (end > 0 && set.characterIsMember(s[end - 1]))
        --end;
    return end == s.size() ? s : s.left(end);
}

QString stringAfterRemovingAllOccurancesFromSet(const QString &s, const core::CharacterSet &set)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (!set.characterIsMember(c))
            out.append(c);
    return out;
}

QString stringAfterAddingTailingLinefeed(const QString &s)
{
    return s + u'\n';
}

namespace {

// Texts compare by their characters, not their code units: a decomposed "é" (e and a
// combining accent) is the composed one. A text is searched as runs of one starter and
// the marks that follow it, each run decomposed; a hit counts only where it begins and
// ends at the border of a run, so "e" is not found inside "é".
struct Runs
{
    QString text;
    // (start in the decomposed text, start in the text) of each run, then both ends.
    std::vector<std::pair<qsizetype, qsizetype>> starts;
};

char32_t codePointAt(QStringView s, qsizetype i, qsizetype *length)
{
    // A surrogate without its partner counts as a character of one unit, so broken text still
    // advances.
    if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(s[i], s[i + 1]);
    }
    *length = 1;
    return s[i].unicode();
}

Runs decomposedRuns(QStringView s)
{
    Runs runs;
    runs.text.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        qsizetype length = 0;
        (void)codePointAt(s, i, &length);
        // The first character joins the run unchecked, so a text that begins with a mark still
        // gets a run and the loop moves on.
        qsizetype j = i + length;
        while (j < s.size() && QChar::combiningClass(codePointAt(s, j, &length)) != 0)
            j += length;
        // Stored before the append, while the size is still this run's start. A composed "aé"
        // gives the text a, e, accent and the pairs (0,0), (1,1), then (3,2) from the end entry.
        runs.starts.emplace_back(runs.text.size(), i);
        runs.text += s.mid(i, j - i).toString().normalized(QString::NormalizationForm_D);
        i = j;
    }
    // The end entry makes the end of the text a border, so a hit that finishes there can be
    // accepted.
    runs.starts.emplace_back(runs.text.size(), s.size());
    return runs;
}

// Below U+0300 no character combines, and none decomposes into one that does.
bool comparesByCodeUnits(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x300; });
}

// The ranges (start, end) of the occurrences, each search starting after the last hit.
std::vector<std::pair<qsizetype, qsizetype>> occurrences(const QString &s, const QString &search)
{
    std::vector<std::pair<qsizetype, qsizetype>> hits;
    if (search.isEmpty())
        return hits;
    // Both texts must qualify: a combining accent in one could equal a composed letter in the
    // other, which a comparison of units would miss.
    if (comparesByCodeUnits(s) && comparesByCodeUnits(search)) {
        for (qsizetype at = s.indexOf(search); at >= 0; at = s.indexOf(search, at + search.size()))
            hits.emplace_back(at, at + search.size());
        return hits;
    }
    const Runs runs = decomposedRuns(s);
    const QString wanted = search.normalized(QString::NormalizationForm_D);
    auto border = [&runs](qsizetype at) {
        // The second value -1 sorts before every real offset, so the search lands on the pair that
        // starts at this position, if there is one. It needs starts in ascending order, as
        // decomposedRuns builds them.
        auto it = std::lower_bound(runs.starts.begin(), runs.starts.end(),
                                   std::pair<qsizetype, qsizetype>(at, -1));
        return it != runs.starts.end() && it->first == at ? it->second : qsizetype(-1);
    };
    qsizetype from = 0;
    for (qsizetype at; (at = runs.text.indexOf(wanted, from)) >= 0;) {
        const qsizetype begin = border(at), end = border(at + wanted.size());
        // In "aé", "e" is found at 1 and would end at 2, inside a run, so it is dropped; "é" ends
        // at 3 and gives the range 1 to 2. After a drop the search moves one unit only, to catch
        // an overlapping match.
        if (begin < 0 || end < 0) {
            from = at + 1;
            continue;
        }
        hits.emplace_back(begin, end);
        from = at + wanted.size();
    }
    return hits;
}

} // namespace

QString stringAfterReplacingAllOccurancesOfString(const QString &s, const QString &search,
                                                  const QString &replacement)
{
    const auto hits = occurrences(s, search);
    if (hits.empty())
        return s;
    QString out;
    out.reserve(s.size());
    qsizetype done = 0;
    // The ranges refer to the original, so the parts between hits are copied as written and not in
    // decomposed form. This relies on hits that ascend and do not overlap.
    for (const auto &[begin, end] : hits) {
        out += QStringView(s).mid(done, begin - done);
        out += replacement;
        done = end;
    }
    out += QStringView(s).mid(done);
    return out;
}

QString stringAfterRemovingAllOccurancesOfString(const QString &s, const QString &search)
{
    return stringAfterReplacingAllOccurancesOfString(s, search, QString());
}

int numberOfOccurancesOfString(const QString &s, const QString &search)
{
    return int(occurrences(s, search).size());
}

} // namespace keelstone
