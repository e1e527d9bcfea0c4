// The line-break step of the LaTeX walk: line feeds inside one body become LaTeX line breaks
// and vertical space; around attachments, raw LaTeX, lists and theorems they stay as typed.
#include "Walks_p.h"
#include "WorkingText_p.h"

#include <document/text/TextAttributeNames.h>

#include <platform/core/text/Format.h>
#include <platform/ui/text/TextAttachment.h>

namespace tessaline::exporting {

namespace {

bool isLineBreakBlank(QChar c)
{
    return c == u' ' || c == u'\n' || c == u'\t' || c == u'\r';
}

// The structure rule on the working text: raw LaTeX, a list or a theorem at the index.
bool structureAtWorkingIndex(const WorkingText &w, qsizetype index)
{
    if (index < 0 || index >= w.length())
        return false;
    return isLatexEmphasis(w.attributeLookingLeft(QYEmphasisAttributeName, index)) ||
           w.attributeLookingLeft(QYEnumerateAttributeName, index) ||
           w.attributeLookingLeft(QYTheoremAttributeName, index);
}

// Every "\r\n" becomes "\n" (with the attributes of the carriage return).
Text joinCarriageReturns(const core::AttributedString &text)
{
    WorkingText w(text);
    const QString &s = text.string();
    for (qsizetype i = s.indexOf(QLatin1String("\r\n")); i >= 0;
         i = s.indexOf(QLatin1String("\r\n"), i + 2)) {
        w.stepTo(w.scan() + i - w.inputScan());
        w.replace(w.scan(), w.scan() + 2, QStringLiteral("\n"));
    }
    return w.finish();
}

// Only blanks since the line feed before the index (or the start).
bool onlyBlanksBefore(const WorkingText &w, qsizetype index)
{
    for (qsizetype i = index - 1; i >= 0; --i) {
        const QChar c = w.characterAt(i);
        if (c == u'\n')
            return true;
        if (c != u' ' && c != u'\t' && c != u'\r')
            return false;
    }
    return true;
}

// The body at the character before the line feeds reaches over them and one more character.
bool oneBodyAround(const WorkingText &w, qsizetype n, qsizetype runEnd)
{
    if (n == 0 || runEnd >= w.length())
        return false;
    const core::Id body = w.attributeTrailing(QYBodyAttributeName, n - 1);
    if (!body)
        return false;
    const core::AttributedString &in = w.input();
    const qsizetype from = w.inputIndex(n);
    const qsizetype to = w.inputIndex(runEnd + 1);
    core::Range r;
    const core::Id value = in.attributeAtIndexLongestEffectiveRangeInRange(
        QYBodyAttributeName, from, &r, core::Range(from, to - from));
    return core::isEqual(value, body) && r.max() >= to;
}

} // namespace

Text latexLineBreakPass(const core::AttributedString &input)
{
    const Text joined = joinCarriageReturns(input);
    WorkingText w(*joined);
    const QString &s = joined->string();
    for (;;) {
        const qsizetype found = s.indexOf(u'\n', w.inputScan());
        if (found < 0)
            break;
        w.stepTo(w.scan() + found - w.inputScan());
        const qsizetype n = w.scan();
        const bool blank = onlyBlanksBefore(w, n);
        qsizetype k = 1;
        qsizetype runEnd = n + 1;
        qsizetype pending = 0;
        bool structureAfter = structureAtWorkingIndex(w, n + 1);
        for (;;) {
            const qsizetype p = runEnd + pending;
            if (p >= w.length() || structureAfter || !isLineBreakBlank(w.characterAt(p)))
                break;
            structureAfter = structureAtWorkingIndex(w, p + 1);
            if (structureAfter)
                break;
            if (w.characterAt(p) == u'\n') {
                ++k;
                runEnd = p + 1;
                pending = 0;
            } else {
                ++pending;
            }
        }
        QString replacement;
        if (blank) {
            replacement =
                k == 1 ? QStringLiteral("\n")
                       : core::format(QStringLiteral("\n\\vspace{%fex}\n"), double(k - 1) * 1.4);
        } else {
            if (structureAfter)
                --k;
            replacement = k == 0 ? QStringLiteral("\n")
                          : k == 1
                              ? QStringLiteral("\\\\\n")
                              : core::format(QStringLiteral("\\\\[%fex]\n"), double(k - 1) * 1.4);
        }
        const bool replace = oneBodyAround(w, n, runEnd) &&
                             !w.attributeLookingLeft(ui::AttachmentAttributeName, n - 1) &&
                             !w.attributeLookingLeft(ui::AttachmentAttributeName, runEnd) &&
                             !structureAtWorkingIndex(w, n) && !structureAtWorkingIndex(w, n - 1);
        if (replace)
            w.replace(n, runEnd, replacement);
        else
            w.stepTo(runEnd);
    }
    return w.finish();
}

} // namespace tessaline::exporting
