#include "FBStringPlaceHolderExtension.h"

#include "FBStringHTMLExtension.h"
#include "FBStringLatexExtension.h"

#include <platform/core/values/Array.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/Set.h>
#include <platform/core/values/String.h>

#include <vector>

namespace keelstone {

namespace {

const QString enumeratorOpening = QStringLiteral("<ENUMERATOR:");
const QString enumeratorClosing = QStringLiteral("</ENUMERATOR>");

// A kind of placeholder: its opening ("<CKEY:"), whether it reads the element (not the
// object), and whether its value is converted for the format.
struct Tag
{
    QString opening;
    bool fromElement;
    bool converted;
};

core::Id valueAt(const core::Id &source, const QString &keyPath)
{
    return source ? source->valueForKeyPath(keyPath) : core::Id();
}

// The earliest of the tags' openings in [from, end of tpl), or -1; `which` gets its index.
qsizetype findTag(const QString &tpl, qsizetype from, const std::vector<Tag> &tags, size_t *which)
{
    qsizetype best = -1;
    for (size_t k = 0; k < tags.size(); ++k) {
        const qsizetype at = tpl.indexOf(tags[k].opening, from);
        if (at >= 0 && (best < 0 || at < best)) {
            best = at;
            *which = k;
        }
    }
    return best;
}

// Fills the placeholders of `tags` found in tpl[from, to) into `out`, reading the template
// only: the filled values are appended and never scanned.
void fillRange(QString &out, const QString &tpl, qsizetype from, qsizetype to,
               const std::vector<Tag> &tags, const core::Id &object, const core::Id &element,
               int format)
{
    const QString part = tpl.mid(from, to - from);
    qsizetype pos = 0;
    while (true) {
        size_t k = 0;
        const qsizetype hit = findTag(part, pos, tags, &k);
        if (hit < 0) {
            out += QStringView(part).mid(pos);
            return;
        }
        out += QStringView(part).mid(pos, hit - pos);
        const Tag &tag = tags[k];
        const qsizetype pathStart = hit + tag.opening.size();
        const qsizetype close = part.indexOf(u'>', hit);
        if (close < 0) {
            pos = pathStart; // the opening goes, the key path stays as text
            continue;
        }
        const QString keyPath = part.mid(pathStart, close - pathStart);
        out += placeHolderText(valueAt(tag.fromElement ? element : object, keyPath),
                               tag.converted ? format : 0);
        pos = close + 1;
    }
}

std::vector<core::Id> elementsOf(const core::Id &value)
{
    std::vector<core::Id> out;
    if (auto *a = dynamic_cast<const core::Array *>(value.get())) {
        out = a->items();
    } else if (auto *s = dynamic_cast<const core::Set *>(value.get())) {
        for (const auto &e : *s)
            out.push_back(e.key);
    } else if (auto *d = dynamic_cast<const core::Dictionary *>(value.get())) {
        for (const auto &e : *d)
            out.push_back(e.value);
    }
    // A value that cannot enumerate has no elements.
    return out;
}

const std::vector<Tag> &objectTags()
{
    static const std::vector<Tag> tags = {
        {QStringLiteral("<CKEY:"), false, true},
        {QStringLiteral("<KEY:"), false, false},
    };
    return tags;
}

const std::vector<Tag> &bodyTags()
{
    static const std::vector<Tag> tags = {
        {QStringLiteral("<CKEY:"), false, true},
        {QStringLiteral("<KEY:"), false, false},
        {QStringLiteral("<CITEM:"), true, true},
        {QStringLiteral("<ITEM:"), true, false},
    };
    return tags;
}

} // namespace

QString placeHolderText(const core::Id &value, int format)
{
    if (auto *s = dynamic_cast<const core::String *>(value.get())) {
        switch (format) {
        case FBLaTeXDocumentFormat:
            return latexRepresentation(s->string());
        case FBHTMLDocumentFormat:
            return htmlRepresentation(s->string());
        default:
            return s->string();
        }
    }
    if (auto *n = dynamic_cast<const core::Number *>(value.get()))
        return n->description();
    if (auto *d = dynamic_cast<const core::Date *>(value.get())) {
        // A calendar date in its own zone, a plain date in the default one.
        static const QString dayMonthYear = QStringLiteral("%d.%m.%Y");
        if (auto *c = dynamic_cast<const core::CalendarDate *>(d))
            return c->descriptionWithCalendarFormat(dayMonthYear);
        return core::CalendarDate::dateWithDate(core::Ref<core::Date>(const_cast<core::Date *>(d)))
            ->descriptionWithCalendarFormat(dayMonthYear);
    }
    return QString();
}

QString replacePlaceHolders(const QString &tpl, const QString &tag, const core::Id &object,
                            int format)
{
    const bool fromElement = tag == QLatin1String("CITEM") || tag == QLatin1String("ITEM");
    const std::vector<Tag> tags = {{QLatin1Char('<') + tag + QLatin1Char(':'), fromElement, true}};
    QString out;
    out.reserve(tpl.size());
    fillRange(out, tpl, 0, tpl.size(), tags, object, object, format);
    return out;
}

QString stringAfterFillingPlaceHoldersFromObject(const QString &tpl, const core::Id &object,
                                                 int format)
{
    QString out;
    out.reserve(tpl.size());
    qsizetype pos = 0;
    while (true) {
        const qsizetype open = tpl.indexOf(enumeratorOpening, pos);
        if (open < 0) {
            fillRange(out, tpl, pos, tpl.size(), objectTags(), object, {}, format);
            return out;
        }
        const qsizetype pathStart = open + enumeratorOpening.size();
        const qsizetype gt = tpl.indexOf(u'>', open);
        if (gt < 0) {
            // The opening goes; the rest is filled as plain template text.
            fillRange(out, tpl, pos, open, objectTags(), object, {}, format);
            pos = pathStart;
            continue;
        }
        const qsizetype close = tpl.indexOf(enumeratorClosing, gt + 1);
        fillRange(out, tpl, pos, open, objectTags(), object, {}, format);
        if (close < 0) {
            pos = gt + 1; // the opening tag goes, the body stays as plain text
            continue;
        }
        const QString keyPath = tpl.mid(pathStart, gt - pathStart);
        qsizetype bodyStart = gt + 1;
        while (bodyStart < close && tpl[bodyStart] == u'\n')
            ++bodyStart;
        const qsizetype blockEnd = close + enumeratorClosing.size();
        const std::vector<core::Id> elements = elementsOf(valueAt(object, keyPath));
        if (elements.empty()) {
            // The block goes with the whole line of its closing tag; when that line begins
            // before the block, what was written of it goes too.
            const qsizetype lastBreak = tpl.lastIndexOf(u'\n', close - 1);
            if (lastBreak < open)
                out.truncate(out.lastIndexOf(u'\n') + 1);
            const qsizetype lineEnd = tpl.indexOf(u'\n', blockEnd);
            pos = lineEnd < 0 ? tpl.size() : lineEnd + 1;
            continue;
        }
        for (const core::Id &element : elements)
            fillRange(out, tpl, bodyStart, close, bodyTags(), object, element, format);
        pos = blockEnd;
    }
}

} // namespace keelstone
