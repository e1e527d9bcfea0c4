/*
 * Rewrites an attributed text from front to back without changing the input. A working text is the
 * output built so far followed by the input not yet read, addressed by one run of positions: those
 * below the scan lie in the output, the others are shifted into the input. Stepping copies input
 * with its attributes, replacing puts new characters in place of a stretch, and finishing copies
 * what is left. Positions behind a replaced stretch shift with the length of the new text, so
 * callers must take them afresh afterwards.
 */
#include "WorkingText_p.h"

#include <platform/ui/text/TextAttachment.h>

#include <document/text/TextAttributeNames.h>

namespace tessaline::exporting {

bool isLineSeparator(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2029);
}

WorkingText::WorkingText(const core::AttributedString &input) : _input(input) {}

// With the scan at 14 and the input position at 10, index 12 is read from the output and index 16
// from input position 12. The index must lie below the length.
QChar WorkingText::characterAt(qsizetype index) const
{
    return index < scan() ? _out->string().at(index) : _input.string().at(inputIndex(index));
}

core::Id WorkingText::attributeOfCharacter(const QString &name, qsizetype index) const
{
    if (index < scan())
        return _out->attributesAtIndex(index)->objectForKey(name);
    return _input.attributesAtIndex(inputIndex(index))->objectForKey(name);
}

core::Id WorkingText::attributeLookingLeft(const QString &name, qsizetype index) const
{
    const qsizetype n = length();
    if (index > n || n == 0)
        return {};
    // At the very end the last character answers for most attributes, as if its run went on.
    // Attachments and links belong to their own characters alone and give nothing there.
    if (index == n) {
        if (name == ui::AttachmentAttributeName || name == QYLinkAttributeName)
            return {};
        --index;
    }
    return attributeOfCharacter(name, index);
}

// Unlike the look-left rule, the end position takes the last character's value for every
// attribute, links and attachments included.
core::Id WorkingText::attributeTrailing(const QString &name, qsizetype index) const
{
    const qsizetype n = length();
    if (index > n || n == 0)
        return {};
    return attributeOfCharacter(name, index == n ? n - 1 : index);
}

// The search is limited to the unread input, so a run that began earlier is cut at the scan. Its
// end is given as a working position: scan 14, input position 10 and a run up to input 15 give 19.
core::Id WorkingText::runAtScan(const QString &name, qsizetype *end) const
{
    core::Range r;
    const core::Range rest(_pos, _input.length() - _pos);
    const core::Id value =
        _input.attributeAtIndexLongestEffectiveRangeInRange(name, _pos, &r, rest);
    *end = scan() + r.max() - _pos;
    return value;
}

// Covers unread input only, so the end must not lie before the scan.
core::Ref<core::AttributedString> WorkingText::substringFromScan(qsizetype end) const
{
    return _input.attributedSubstringFromRange(core::Range(_pos, inputIndex(end) - _pos));
}

QString WorkingText::charactersInRange(core::Range range) const
{
    QString s;
    // A range across the scan is put together from two pieces, the tail of the output and the head
    // of the unread input; either may be missing.
    if (range.location < scan())
        s = _out->string().mid(range.location, std::min(range.max(), scan()) - range.location);
    if (range.max() > scan()) {
        const qsizetype from = inputIndex(std::max(range.location, scan()));
        s += QStringView(_input.string()).mid(from, inputIndex(range.max()) - from);
    }
    return s;
}

core::Range WorkingText::lineRangeFromScan(qsizetype end) const
{
    const QString &built = _out->string();
    // Going back from the scan meets only characters already written, so the start of the line is
    // searched in the output, where earlier replacements count as part of the line.
    qsizetype start = scan();
    while (start > 0 && !isLineSeparator(built.at(start - 1)))
        --start;
    const QString &in = _input.string();
    // Starts at the last character of the stretch, not behind it. If that character is itself a
    // separator, the line ends there and does not run on into the next one.
    qsizetype i = inputIndex(std::max(end - 1, scan()));
    while (i < in.size() && !isLineSeparator(in.at(i)))
        ++i;
    // The separator belongs to the line, and "\r\n" counts as one separator of two characters.
    if (i < in.size())
        i += in.at(i) == u'\r' && i + 1 < in.size() && in.at(i + 1) == u'\n' ? 2 : 1;
    // Turns the input end back into a working position. With start 12, scan 20, input position 15
    // and i at 25, the end is 30 and the length 18.
    return core::Range(start, scan() + i - _pos - start);
}

std::vector<std::pair<core::Id, core::Range>> WorkingText::attributeRuns(const QString &name,
                                                                         core::Range range) const
{
    std::vector<std::pair<core::Id, core::Range>> runs;
    // Joins a run to the one before when they touch and their values are equal. This also mends a
    // run that the scan cuts into an output part and an input part.
    const auto add = [&](const core::Id &value, core::Range r) {
        if (!runs.empty() && runs.back().second.max() == r.location &&
            core::isEqual(runs.back().first, value))
            runs.back().second.length += r.length;
        else
            runs.emplace_back(value, r);
    };
    if (range.location < scan()) {
        const core::Range built(range.location, std::min(range.max(), scan()) - range.location);
        _out->enumerateAttributeInRange(
            name, built, [&](const core::Id &value, core::Range r, bool *) { add(value, r); });
    }
    if (range.max() > scan()) {
        const qsizetype from = inputIndex(std::max(range.location, scan()));
        const core::Range rest(from, inputIndex(range.max()) - from);
        _input.enumerateAttributeInRange(
            name, rest, [&](const core::Id &value, core::Range r, bool *) {
                add(value, core::Range(scan() + r.location - _pos, r.length));
            });
    }
    return runs;
}

void WorkingText::append(const QString &text, const core::Ref<core::Dictionary> &attributes)
{
    if (text.isEmpty())
        return;
    const qsizetype at = _out->length();
    _out->replaceCharactersInRange(core::Range(at, 0), text);
    // Sets the attributes outright, so the new characters keep nothing they took over from their
    // neighbours on insertion.
    _out->setAttributes(attributes, core::Range(at, text.size()));
}

void WorkingText::stepTo(qsizetype end)
{
    const qsizetype to = inputIndex(end);
    // Copies one attribute run at a time, so each piece keeps its own attributes. An end at or
    // before the scan copies nothing.
    while (_pos < to) {
        core::Range run;
        const core::Ref<core::Dictionary> attributes = _input.attributesAtIndex(_pos, &run);
        const qsizetype stop = std::min(run.max(), to);
        append(_input.string().mid(_pos, stop - _pos), attributes);
        _pos = stop;
    }
}

void WorkingText::replace(qsizetype start, qsizetype end, const QString &text)
{
    // Must be worked out before the deletion below: that shortens the output, and the scan and the
    // conversion to input positions move with it.
    const qsizetype inputEnd = inputIndex(std::max(end, scan()));
    core::Ref<core::Dictionary> attributes;
    // The new text takes the attributes of the first character it replaces, so later passes still
    // find the body, section or list there. A pure insertion takes those of the character before
    // it, or of the first input character when nothing is written yet.
    if (start < scan())
        attributes = _out->attributesAtIndex(start);
    else if (end > start)
        attributes = _input.attributesAtIndex(_pos);
    else if (length() > 0)
        attributes = _out->length() > 0 ? _out->attributesAtIndex(_out->length() - 1)
                                        : _input.attributesAtIndex(_pos);
    // A start before the scan takes back output already written, as when a display formula
    // rebuilds its whole line.
    if (start < scan())
        _out->deleteCharactersInRange(core::Range(start, scan() - start));
    _pos = inputEnd;
    if (attributes)
        append(text, attributes);
}

// Hands out the output object itself, not a copy, so a later step or replace would change the
// returned text.
core::Ref<core::MutableAttributedString> WorkingText::finish()
{
    stepTo(length());
    return _out;
}

} // namespace tessaline::exporting
