// The LaTeX walk: its passes in order over one working text, and the small passes (escaping,
// carriers, titles, links) that need no line context.
#include "NSAttributedStringTessalineLaTeX.h"

#include "LaTeXGeneratorProtocol.h"
#include "Walks_p.h"
#include "WorkingText_p.h"

#include <document/bodytext/PropertyCarrier.h>
#include <document/carriers/EmphasisCarrier.h>
#include <document/model/Link.h>
#include <document/model/Section.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/TextAttributeNames.h>

#include <persistence/foundation/FBStringLatexExtension.h>
#include <persistence/objects/FBGlobalID.h>

#include <platform/core/text/Format.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QStringList>

namespace tessaline {

using namespace exporting;

namespace exporting {

Text escapeControlCharacters(const core::AttributedString &text, ControlCharacterFinder find,
                             bool rawLatexStays)
{
    WorkingText w(text);
    const QString &s = text.string();
    while (!w.atEnd()) {
        QString replacement;
        // The search runs over the unchanged input, from the input position on. Replacements are
        // never searched, so a backslash or brace they bring in is not escaped again.
        const core::Range found =
            find(s, &replacement, core::Range(w.inputScan(), s.size() - w.inputScan()));
        // An empty match would not move the scan and the loop would not end, so it stops the
        // search like no match at all.
        if (found.isNotFound() || found.length == 0)
            break;
        // The finder answers in input positions, while the steps take working positions, which
        // drift apart with each replacement. With the scan at 6 and the input at 4, a match at 10
        // lies at working position 12.
        w.stepTo(w.scan() + found.location - w.inputScan());
        // Raw LaTeX must reach the output as typed, so the matched characters are copied over with
        // their attributes and the search goes on behind them.
        if (rawLatexStays &&
            isLatexEmphasis(w.attributeLookingLeft(QYEmphasisAttributeName, w.scan())))
            w.stepTo(w.scan() + found.length);
        else
            w.replace(w.scan(), w.scan() + found.length, replacement);
    }
    return w.finish();
}

// Compares characters alone, so an unchanged text is not written back. The receiver is returned in
// either case, which lets the callers pass it straight on.
core::MutableAttributedString &takeEscaped(core::MutableAttributedString &s, const Text &escaped)
{
    if (escaped->string() != s.string())
        s.setAttributedString(escaped);
    return s;
}

// A missing attribute or a carrier of another class gives false, so callers can pass the result of
// a lookup without testing it first.
bool isLatexEmphasis(const core::Id &carrier)
{
    const auto *emphasis = dynamic_cast<const EmphasisCarrier *>(carrier.get());
    return emphasis && emphasis->isLatexEmphasis();
}

// Exactly one generator must be given: a non-null LaTeX generator decides for LaTeX, otherwise the
// HTML generator is dereferenced without a test.
Text carrierPass(const core::AttributedString &text, const QString &name,
                 LaTeXGeneratorProtocol *latex, HTMLGeneratorProtocol *html)
{
    return runPass(text, name, [&](WorkingText &w, const core::Id &value, qsizetype end) {
        auto *carrier = dynamic_cast<PropertyCarrier *>(value.get());
        if (!carrier) {
            w.stepTo(end);
            return;
        }
        // The carrier receives its stretch as the earlier passes left it, with attributes. The
        // copy is taken before replace moves the scan past it.
        const auto run = w.substringFromScan(end);
        w.replace(w.scan(), end,
                  latex ? carrier->replacementForAttributedStringLatexGenerator(run, *latex)
                        : carrier->replacementForAttributedStringHtmlGenerator(run, *html));
    });
}

} // namespace exporting

namespace {

// Step 7: each title run becomes the section command with the section's label.
Text latexTitlePass(const core::AttributedString &text, const core::Ref<Section> &anchor,
                    LaTeXGeneratorProtocol &generator)
{
    // At level 2, with sectionId 7 and the characters "Intro", a title becomes
    // "\subsection{\label{section7}Intro}".
    return runPass(
        text, QYSectionTitleAttributeName, [&](WorkingText &w, const core::Id &, qsizetype end) {
            const auto section =
                core::cast<Section>(w.attributeTrailing(QYSectionAttributeName, w.scan()));
            // A title whose characters name no section has neither level nor label, so it stays in
            // the text as ordinary characters and nothing is registered.
            if (!section) {
                w.stepTo(end);
                return;
            }
            // The level counts from the anchor section, so the same section can get a different
            // command when another part of the document is exported. Level 0, and a negative level
            // turned into a large unsigned number, both end in \paragraph.
            const QString tag =
                latexSectionTagForLevel(unsigned(section->levelWithRespectToOwner(anchor.get())));
            const QString title = w.charactersInRange(core::Range(w.scan(), end - w.scan()));
            w.replace(w.scan(), end,
                      core::format(QStringLiteral("%@{\\label{section%@}%@}"), tag,
                                   section->valueForKey(QStringLiteral("sectionId")), title));
            generator.registerDoneGlobalID(section->globalID());
        });
}

// Step 8: adjacent citations become one \cite of their keys; any other link writes itself.
Text latexLinkPass(const core::AttributedString &text, LaTeXGeneratorProtocol &generator)
{
    return runPass(
        text, QYLinkAttributeName, [&](WorkingText &w, const core::Id &value, qsizetype end) {
            auto *link = dynamic_cast<Link *>(value.get());
            if (!link) {
                w.stepTo(end);
                return;
            }
            // A citation that reaches the end of the text has no neighbour to gather and goes
            // straight to its own replacement below.
            if (link->isBibliographyLink() && end < w.length()) {
                std::vector<core::Ref<Link>> gathered{core::Ref<Link>(link)};
                qsizetype last = end;
                const core::AttributedString &in = w.input();
                // Walks over the link runs directly behind the citation without moving the scan.
                // Each search starts where the last run ended, so r.length is the step to the next
                // one. A single character without a link, even a blank, ends the group, as does a
                // link that is no citation.
                while (last < w.length()) {
                    core::Range r;
                    const qsizetype from = w.inputIndex(last);
                    auto next = core::cast<Link>(in.attributeAtIndexLongestEffectiveRangeInRange(
                        QYLinkAttributeName, from, &r, core::Range(from, in.length() - from)));
                    if (!next || !next->isBibliographyLink())
                        break;
                    gathered.push_back(next);
                    last += r.length;
                }
                if (gathered.size() > 1) {
                    QStringList keys;
                    for (const auto &cited : gathered) {
                        // Each key is also given to the generator, which writes the bibliography
                        // file from them. Citations with keys 4 and 9 become "\cite{4,9}".
                        const core::Id key =
                            cited->target()->valueForKey(QStringLiteral("bibliographyId"));
                        generator.addBibliographyId(key);
                        keys << core::textOf(key);
                    }
                    // Replaces up to the end of the last gathered run, so the pass does not meet
                    // those citations again. A lone citation never gets here and writes its own
                    // command.
                    w.replace(w.scan(), last,
                              core::format(QStringLiteral("\\cite{%@}"), keys.join(u',')));
                    return;
                }
            }
            w.replace(w.scan(), end, link->replacementWithLatexGenerator(generator));
        });
}

} // namespace

QString latexSectionTagForLevel(unsigned level)
{
    switch (level) {
    case 1:
        return QStringLiteral("\\section");
    case 2:
        return QStringLiteral("\\subsection");
    case 3:
        return QStringLiteral("\\subsubsection");
    default:
        return QStringLiteral("\\paragraph");
    }
}

// Positions outside the text answer false before any lookup, so callers can ask about the
// neighbours of a character at either end.
bool latexStructureAtIndex(const core::AttributedString &s, qsizetype index)
{
    if (index >= s.length() || index < 0)
        return false;
    return isLatexEmphasis(attributeAtIndex(s, QYEmphasisAttributeName, index)) ||
           attributeAtIndex(s, QYEnumerateAttributeName, index) ||
           attributeAtIndex(s, QYTheoremAttributeName, index);
}

core::MutableAttributedString &replaceControlCharactersForLateX(core::MutableAttributedString &s)
{
    // The escaped text is built apart from the receiver, which is overwritten only once the walk
    // over it is complete.
    return takeEscaped(s, escapeControlCharacters(
                              s, keelstone::rangeOfControlCharacterWithLaTeXReplacement, true));
}

QString latexRepresentationWithLaTeXGenerator(const core::AttributedString &s,
                                              LaTeXGeneratorProtocol &generator)
{
    if (s.length() == 0)
        return QString(QLatin1String(""));
    // Escaping has to come first: the later passes insert backslashes, braces and dollars of their
    // own, which it would otherwise turn into printed characters.
    Text text =
        escapeControlCharacters(s, keelstone::rangeOfControlCharacterWithLaTeXReplacement, true);
    // The anchor is taken while the section titles are still in the text; the title pass needs it
    // to count levels.
    const core::Ref<Section> anchor = anchorSection(*text);
    const QString extension =
        generator.createPostScript() ? QStringLiteral("eps") : QStringLiteral("pdf");
    // Each pass reads the result of the one before. Links are done before lists, so a list carrier
    // receives items whose links are already LaTeX. Line breaks come last, when the inserted LaTeX
    // is in place, and still need the attributes to spare lists, theorems and raw LaTeX.
    text = latexFormulaPass(*text);
    text = latexFigurePass(*text, generator, extension);
    text = carrierPass(*text, QYEmphasisAttributeName, &generator, nullptr);
    text = carrierPass(*text, QYTheoremAttributeName, &generator, nullptr);
    text = latexTitlePass(*text, anchor, generator);
    text = latexLinkPass(*text, generator);
    text = carrierPass(*text, QYEnumerateAttributeName, &generator, nullptr);
    text = latexLineBreakPass(*text);
    QString plain = text->string();
    // Characters with a LaTeX form must be converted before the next call, which turns everything
    // left outside the plain range into spaces and reports it.
    keelstone::replaceUnicodesForLaTeX(plain);
    replaceUnknownCharacters(plain, true);
    return plain;
}

QString latexRepresentationWithLaTeXGenerator(Section &section, LaTeXGeneratorProtocol &generator)
{
    // Level 0 and false ask for the section's text without its own title; the walk over attributed
    // text does the rest.
    const auto text =
        section.attributedStringForLevelIncludeTitlePropertyObserver(0, false, nullptr);
    return latexRepresentationWithLaTeXGenerator(*text, generator);
}

} // namespace tessaline
