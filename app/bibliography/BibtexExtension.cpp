#include "BibtexExtension.h"

#include <persistence/foundation/FBStringLatexExtension.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <vector>

namespace quillary {

namespace {

// Stands for a brace group cut out of the body, followed by the group's number.
constexpr QStringView replacementMarker = u"REPLACEMENTMARKER";

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isQuoteOrSpace(QChar c)
{
    return c == u'"' || c == u'\t' || c == u' ';
}

// The body with every top-level brace group replaced by the marker and its number, up to
// the first group that never closes (the rest stays as it is); the groups' texts in order.
// The same as cutting the first group again and again, in one pass.
QString cutBraceGroups(QStringView body, std::vector<QString> &groups)
{
    QString work;
    work.reserve(body.size());
    qsizetype i = 0;
    while (i < body.size()) {
        const qsizetype open = body.indexOf(u'{', i);
        if (open < 0)
            break;
        core::Range range;
        std::optional<QString> group = keelstone::stringBetweenBracesFromIndex(body, open, &range);
        if (!group)
            break;
        work.append(body.mid(i, open - i));
        work.append(replacementMarker);
        work.append(QString::number(groups.size()));
        groups.push_back(std::move(*group));
        i = range.location + range.length;
    }
    work.append(body.mid(i));
    return work;
}

// The group number right after a marker at `at`; -1 when no number or no such group.
qsizetype groupAt(QStringView text, qsizetype at, const std::vector<QString> &groups,
                  qsizetype *end)
{
    qsizetype i = at + replacementMarker.size();
    qsizetype number = 0;
    const qsizetype digits = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        number = number * 10 + (text[i].unicode() - u'0');
        if (number >= qsizetype(groups.size()))
            return -1;
        ++i;
    }
    if (i == digits)
        return -1;
    *end = i;
    return number;
}

// Markers inside a value give back their groups' texts.
QString replaceInnerMarkers(QStringView value, const std::vector<QString> &groups)
{
    QString out;
    qsizetype i = 0;
    for (;;) {
        const qsizetype at = value.indexOf(replacementMarker, i);
        if (at < 0)
            break;
        qsizetype end = 0;
        const qsizetype number = groupAt(value, at, groups, &end);
        if (number < 0) {
            out.append(value.mid(i, at + replacementMarker.size() - i));
            i = at + replacementMarker.size();
            continue;
        }
        out.append(value.mid(i, at - i));
        out.append(groups[size_t(number)]);
        i = end;
    }
    out.append(value.mid(i));
    return out;
}

// Where the part that starts at `from` ends: at the next comma, or for a value that opens
// with a double quote at the first comma after its closing quote. `noQuoteFrom` remembers
// where no quote is left, so that unclosed quotes cost one scan in all.
qsizetype partEnd(QStringView work, qsizetype from, qsizetype &noQuoteFrom)
{
    qsizetype comma = work.indexOf(u',', from);
    if (comma < 0)
        comma = work.size();
    const qsizetype equals = work.mid(from, comma - from).indexOf(u'=');
    if (equals < 0)
        return comma;
    qsizetype i = from + equals + 1;
    while (i < comma && isBlank(work[i]))
        ++i;
    if (i >= comma || work[i] != u'"' || (noQuoteFrom >= 0 && i + 1 >= noQuoteFrom))
        return comma;
    const qsizetype close = work.indexOf(u'"', i + 1);
    if (close < 0) {
        noQuoteFrom = i + 1;
        return comma;
    }
    const qsizetype next = work.indexOf(u',', close + 1);
    return next < 0 ? work.size() : next;
}

QString fieldName(QStringView text)
{
    QString name;
    name.reserve(text.size());
    for (QChar c : text)
        if (!isBlank(c))
            name.append(c);
    name = name.toLower();
    if (name.startsWith(u"opt"))
        name.remove(0, 3);
    if (name == u"abstract")
        name = QStringLiteral("annote");
    return name;
}

} // namespace

core::Ref<core::MutableDictionary> dictionaryForEntryStringWithInputType(QStringView body,
                                                                         qsizetype inputType)
{
    auto dictionary = core::MutableDictionary::with(
        {{QStringLiteral("inputType"), core::Number::withLongLong(inputType)}});
    std::vector<QString> groups;
    const QString work = cutBraceGroups(body, groups);
    qsizetype noQuoteFrom = -1;
    for (qsizetype from = 0; from <= work.size();) {
        const qsizetype end = partEnd(work, from, noQuoteFrom);
        const QStringView part = QStringView(work).mid(from, end - from);
        from = end + 1;
        if (std::all_of(part.begin(), part.end(), isBlank))
            continue;
        const qsizetype equals = part.indexOf(u'=');
        if (equals < 0) {
            dictionary->setObjectForKey(core::String::with(part.toString()),
                                        QStringLiteral("identifier"));
            continue;
        }
        const QString name = fieldName(part.left(equals));
        QStringView trimmed = part.mid(equals + 1);
        while (!trimmed.isEmpty() && isQuoteOrSpace(trimmed.front()))
            trimmed = trimmed.mid(1);
        while (!trimmed.isEmpty() && isQuoteOrSpace(trimmed.back()))
            trimmed.chop(1);
        QString value = trimmed.toString();
        value.remove(u'\n');
        value.remove(u'\r');
        if (value.startsWith(replacementMarker)) {
            // The value is the first group's text; whatever follows it is dropped.
            qsizetype groupEnd = 0;
            const qsizetype number = groupAt(value, 0, groups, &groupEnd);
            if (number < 0)
                continue;
            value = groups[size_t(number)];
        } else if (value.contains(replacementMarker)) {
            value = replaceInnerMarkers(value, groups);
        }
        value = keelstone::stringFromLatexRepresentation(value);
        // The writer escapes these as "\%" and the like; the accent tables leave them, so
        // without this an exported "50%" would come back as "50\%".
        for (const char16_t c : {u'#', u'$', u'%', u'_'})
            value.replace(QStringLiteral("\\") + QChar(c), QString(QChar(c)));
        value.remove(u'{');
        value.remove(u'}');
        dictionary->setObjectForKey(core::String::with(std::move(value)), name);
    }
    return dictionary;
}

} // namespace quillary
