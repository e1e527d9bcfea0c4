// The formula step of the LaTeX walk: inline formulas between dollars, equation arrays as one
// environment, and the lines that hold a display formula among other characters rebuilt
// with their words in boxes.
#include "Walks_p.h"
#include "WorkingText_p.h"

#include <document/carriers/FormulaCarrier.h>
#include <document/text/TextAttributeNames.h>

#include <platform/core/text/Format.h>
#include <platform/ui/text/TextAttachment.h>

#include <QStringList>

namespace tessaline::exporting {

namespace {

// Builds the label that references to a numbered formula use, "\label{formula<key>}" with the
// carrier's source key. An unnumbered formula gives an empty string, so callers can put the result
// in front of the LaTeX without a test.
QString formulaLabelOf(const FormulaCarrier &carrier)
{
    return carrier.isNumbered()
               ? core::format(QStringLiteral("\\label{formula%@}"), carrier.sourceKey())
               : QString();
}

// The equation array from the scan position: one environment for the formulas with LaTeX.
QString equationArray(const WorkingText &w, qsizetype end)
{
    std::vector<FormulaCarrier *> kept;
    bool numbered = false;
    // The runs start at the scan position, which must still stand at the array's first character.
    // attributeRuns joins touching runs with equal values, so a formula split by other attributes
    // counts once.
    for (const auto &[value, range] :
         w.attributeRuns(QYFormulaAttributeName, core::Range(w.scan(), end - w.scan()))) {
        auto *carrier = dynamic_cast<FormulaCarrier *>(value.get());
        // Stretches without a formula carrier, such as separators between the formulas, and
        // formulas with empty LaTeX add no row. They still vanish from the text, because the
        // caller replaces the whole array.
        if (!carrier || carrier->latexRepresentation().isEmpty())
            continue;
        kept.push_back(carrier);
        numbered = numbered || carrier->isNumbered();
    }
    if (kept.empty())
        return QString();
    // A single remaining formula needs no alignment columns, so it gets the plain display
    // environment instead of an eqnarray with one row.
    if (kept.size() == 1) {
        const QString word = numbered ? QStringLiteral("equation") : QStringLiteral("displaymath");
        return core::format(QStringLiteral("\\begin{%@}\n%@%@\n\\end{%@}\n"), word,
                            formulaLabelOf(*kept.front()), kept.front()->latexRepresentation(),
                            word);
    }
    // One numbered formula is enough to choose the unstarred environment for the whole array; the
    // star appears when none is numbered.
    const QString star = numbered ? QString() : QStringLiteral("*");
    QString out = core::format(QStringLiteral("\\begin{eqnarray%@}\n"), star);
    for (size_t i = 0; i < kept.size(); ++i) {
        const QString latex = kept[i]->latexRepresentation();
        // The first equals sign sets the middle column: "a=b=c" becomes "a & = & b=c". A formula
        // without one leaves the first two columns empty and stands in the third.
        const qsizetype eq = latex.indexOf(u'=');
        if (eq >= 0)
            out += core::format(QStringLiteral("%@%@ & = & %@"), formulaLabelOf(*kept[i]),
                                latex.left(eq), latex.mid(eq + 1));
        else
            out += core::format(QStringLiteral("%@ &  & %@"), formulaLabelOf(*kept[i]), latex);
        // The row break goes between rows and not behind the last, where LaTeX would start
        // another, empty row.
        out += i + 1 < kept.size() ? QStringLiteral(" \\\\ \n") : QStringLiteral("\n");
    }
    return out + core::format(QStringLiteral("\\end{eqnarray%@}\n"), star);
}

// The line of a display formula among other characters: words in boxes, tabs as \qquad, the
// formulas' LaTeX between blanks. Empty when no formula gave LaTeX.
QString displayLine(const WorkingText &w, core::Range line)
{
    QString built;
    QStringList keys;
    bool box = false;
    bool anyFormula = false;
    // Ends an open \mbox. It must run before anything that belongs in math mode is added,
    // otherwise that would land inside the box as text.
    const auto close = [&] {
        if (box)
            built += u'}';
        box = false;
    };
    const QString characters = w.charactersInRange(line);
    // A tab, "A", a formula "x=1" and " ok" give "\mbox{A} x=1 \mbox{ ok}": the first tab is
    // skipped, the formula closes the first box, and the blank behind it opens the second.
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const QChar c = characters.at(i);
        if (c == u'\n') {
            close();
        } else if (c == u'\t') {
            // Just the tab at the very start of the line is dropped; a second leading tab already
            // gives a \qquad.
            if (i == 0)
                continue;
            close();
            built += QStringLiteral("\\qquad");
        } else if (c == ui::AttachmentCharacter) {
            // The index i counts from the start of the line, while attributes are looked up by
            // position in the working text, hence the added location.
            const core::Id attachment =
                w.attributeOfCharacter(ui::AttachmentAttributeName, line.location + i);
            // Other attachments, such as figures, are left out without closing the box, so the
            // words on both sides stay in one \mbox. This class test also allows the static_cast
            // below.
            if (!attachment || !attachment->isMemberOfClass(FormulaCarrier::staticClass()))
                continue;
            close();
            const auto *carrier = static_cast<FormulaCarrier *>(attachment.get());
            const QString latex = carrier->latexRepresentation();
            if (latex.isEmpty())
                continue;
            anyFormula = true;
            built += core::format(QStringLiteral(" %@ "), latex);
            if (carrier->isNumbered())
                keys << core::textOf(carrier->sourceKey());
        } else {
            if (!box)
                built += QStringLiteral("\\mbox{");
            box = true;
            built += c;
        }
    }
    close();
    if (!anyFormula)
        return QString();
    if (keys.isEmpty())
        return core::format(QStringLiteral("\\begin{displaymath}\n%@\n\\end{displaymath}\n"),
                            built);
    // The environment has one equation number, so the labels of several numbered formulas on the
    // line all stand at its head and refer to that number.
    QString labels;
    for (const QString &key : keys)
        labels += core::format(QStringLiteral("\\label{formula%@}\n"), key);
    return core::format(QStringLiteral("\\begin{equation}\n%@%@\n\\end{equation}\n"), labels,
                        built);
}

} // namespace

Text latexFormulaPass(const core::AttributedString &text)
{
    return runPass(
        text, QYFormulaAttributeName, [](WorkingText &w, const core::Id &value, qsizetype end) {
            auto *carrier = dynamic_cast<FormulaCarrier *>(value.get());
            if (!carrier) {
                w.stepTo(end);
                return;
            }
            if (carrier->isTextFormula()) {
                const QString latex = carrier->latexRepresentation();
                // The label goes inside the dollars. An inline formula without LaTeX is removed,
                // so no empty "$$" is left, which TeX would read as the start of display math.
                w.replace(w.scan(), end,
                          latex.isEmpty() ? QString()
                                          : core::format(QStringLiteral("$%@%@$"),
                                                         formulaLabelOf(*carrier), latex));
                return;
            }
            if (w.attributeOfCharacter(QYEquationArrayAttributeName, w.scan())) {
                // The array usually reaches beyond the current formula run, so its own end is
                // looked up. Replacing up to there consumes the other formulas of the array too,
                // and none of them is written a second time.
                qsizetype arrayEnd = 0;
                (void)w.runAtScan(QYEquationArrayAttributeName, &arrayEnd);
                w.replace(w.scan(), arrayEnd, equationArray(w, arrayEnd));
                return;
            }
            // The line may begin before the scan position, in output already built. An inline
            // formula met earlier on it is by then "$...$" and goes into a \mbox as characters,
            // where the dollars still switch to math.
            const core::Range line = w.lineRangeFromScan(end);
            w.replace(line.location, line.max(), displayLine(w, line));
        });
}

} // namespace tessaline::exporting
