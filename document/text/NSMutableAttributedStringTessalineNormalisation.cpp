/*
 * Brings the attributes, formula carriers and number labels of an edited stretch back into
 * agreement with its characters. A full pass has a fixed order: line feeds shed formula
 * attributes, formulas learn whether they stand in running text or on a line of their own, display
 * lines are centred and marked, marked lines are aligned, labels are inserted or deleted and then
 * filled, and fonts come last. Later steps read what earlier ones left in the attributes and in
 * the carriers. The label step changes the length of the text, so ranges are clamped again after
 * it.
 */
#include "NSMutableAttributedStringTessalineNormalisation.h"

#include "NSAttributedStringTessalineExtension.h"
#include "TextAttributeNames.h"

#include <document/bodytext/NSMutableAttributedStringBodyExtension.h>
#include <document/carriers/FormulaCarrier.h>
#include <document/carriers/FormulaCell.h>
#include <document/model/Document.h>
#include <document/model/Formula.h>
#include <document/model/Link.h>
#include <document/model/Section.h>
#include <document/numbering/CountCenter.h>
#include <document/settings/InfoCenter.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/text/ParagraphStyle.h>
#include <platform/ui/text/TextAttachment.h>
#include <platform/ui/text/TextStorage.h>

#include <algorithm>
#include <vector>

namespace tessaline {

FontAttributesProtocol::~FontAttributesProtocol() = default;

namespace {

constexpr QChar Attachment = ui::AttachmentCharacter;

// A tab counts as a break, so a formula followed by the tabs of its label still stands on a line
// of its own.
bool isLineBreak(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r';
}

// One character more on each side, where the text has one.
core::Range widened(const core::AttributedString &s, core::Range range)
{
    // In a text of 10 characters (3, 2) becomes (2, 4), while (0, 10) stays as it is. An empty
    // range left by a deletion, say (5, 0), becomes (4, 2) and so covers the two characters that
    // now meet.
    const qsizetype start = range.location > 0 ? range.location - 1 : 0;
    const qsizetype end = std::min(s.length(), range.max() + 1);
    return core::Range(start, end - start);
}

// The run of the attribute (present or absent) at the index, cut to the limit.
core::Id runAt(const core::AttributedString &s, const QString &name, qsizetype index,
               core::Range limit, core::Range *run)
{
    return s.attributeAtIndexLongestEffectiveRangeInRange(name, index, run, limit);
}

FormulaCarrier *exactFormulaCarrier(const core::Id &value)
{
    auto *carrier = dynamic_cast<FormulaCarrier *>(value.get());
    // An object of a subclass passes the cast but fails the class test, so alignment and labelling
    // pass it over.
    return carrier && carrier->isMemberOfClass(FormulaCarrier::staticClass()) ? carrier : nullptr;
}

core::Range lineAt(const core::AttributedString &s, qsizetype index)
{
    // The range includes the closing line feed, which lineTypeAtIndex needs for its comparisons.
    return ui::paragraphRangeForRange(s.string(), core::Range(index, 0));
}

const QString &labelText()
{
    // The blank between the parentheses lies at index k + 1, where k is the number of tabs. With k
    // = 2 the characters are tab, tab, parenthesis, blank, parenthesis, and the blank is at 3.
    static const QString text =
        QString(FormulaCarrier::numberOfSpacesToLabel, u'\t') + QStringLiteral("( )");
    return text;
}

} // namespace

// Keeps the rule that the formula attribute lies only on attachment characters and on label text,
// and the wrapper attribute only on attachment characters. The strays are collected first and
// removed afterwards, so the runs do not change while they are being enumerated.
void fixTextAttributesInRange(core::MutableAttributedString &s, core::Range range)
{
    std::vector<qsizetype> formulaStrays;
    std::vector<qsizetype> wrapperStrays;
    const QString &text = s.string();
    s.enumerateAttributeInRange(
        QYFormulaAttributeName, range, [&](const core::Id &value, core::Range run, bool *) {
            if (value)
                for (qsizetype i = run.location; i < run.max(); ++i)
                    if (text[i] != Attachment &&
                        !s.attributeAtIndex(QYLabelSpaceAttributeName, i, nullptr))
                        formulaStrays.push_back(i);
        });
    // Label text gets no exemption here, unlike in the formula check above.
    s.enumerateAttributeInRange(QYWrapperAttributeName, range,
                                [&](const core::Id &value, core::Range run, bool *) {
                                    if (value)
                                        for (qsizetype i = run.location; i < run.max(); ++i)
                                            if (text[i] != Attachment)
                                                wrapperStrays.push_back(i);
                                });
    // Without strays no editing session is opened, so an untouched text reports no edit.
    if (formulaStrays.empty() && wrapperStrays.empty())
        return;
    s.beginEditing();
    for (qsizetype i : formulaStrays)
        s.removeAttribute(QYFormulaAttributeName, core::Range(i, 1));
    for (qsizetype i : wrapperStrays)
        s.removeAttribute(QYWrapperAttributeName, core::Range(i, 1));
    s.endEditing();
}

void fixLinefeedAttributesInRange(core::MutableAttributedString &s, core::Range range)
{
    // Widening matters when the edit lies beside a line feed: its neighbour may have changed
    // although the line feed itself is outside the range.
    const core::Range wide = widened(s, range);
    for (qsizetype i = wide.location; i < wide.max(); ++i) {
        if (s.string()[i] != u'\n')
            continue;
        // A line feed inserted behind a formula takes over that formula's attributes and would
        // otherwise count as part of it.
        for (const QString &name : {QYFormulaAttributeName, QYFigureAttributeName})
            if (s.attributeAtIndex(name, i, nullptr))
                s.removeAttribute(name, core::Range(i, 1));
        // The second of two line feeds in a row is an empty line. It gives up its paragraph style,
        // so the centring of a formula line does not carry on into it.
        if (i > 0 && s.string()[i - 1] == u'\n' &&
            s.attributeAtIndex(ui::ParagraphStyleAttributeName, i, nullptr))
            s.removeAttribute(ui::ParagraphStyleAttributeName, core::Range(i, 1));
    }
}

// Decides for each formula whether it is a text formula and hands its cell the font of the
// surroundings. Neighbouring attachments are skipped in both directions, so a group of formulas is
// judged by the characters around the group: in line feed, A, B, "x" both A and B are text
// formulas, because the "x" ends the search to the right for each of them.
void fixFormulaAttributesInRange(core::MutableAttributedString &s, core::Range range)
{
    const core::Range wide = widened(s, range);
    const QString &text = s.string();
    s.enumerateAttributeInRange(
        ui::AttachmentAttributeName, wide, [&](const core::Id &value, core::Range run, bool *) {
            auto *carrier = dynamic_cast<FormulaCarrier *>(value.get());
            if (!carrier)
                return;
            core::Id font;
            // The start of the text counts as a break, and so does its end below; the values stay
            // true when a search finds nothing but attachments.
            bool beforeBreak = true;
            for (qsizetype i = run.location - 1; i >= 0; --i) {
                // The nearest font to the left wins; the search to the right supplies one only
                // when the left side had none.
                if (!font)
                    font = s.attributeAtIndex(ui::FontAttributeName, i, nullptr);
                if (text[i] != Attachment) {
                    beforeBreak = isLineBreak(text[i]);
                    break;
                }
            }
            bool afterBreak = true;
            bool afterLabel = false;
            for (qsizetype i = run.location + 1; i < text.size(); ++i) {
                if (!font)
                    font = s.attributeAtIndex(ui::FontAttributeName, i, nullptr);
                if (text[i] != Attachment) {
                    afterBreak = isLineBreak(text[i]);
                    // Label text carries this attribute, so a label behind the formula counts like
                    // the end of the line.
                    afterLabel = bool(s.attributeAtIndex(QYAttachmentAttributeName, i, nullptr));
                    break;
                }
            }
            // Only a formula that is free on both sides is a display formula; text on one side is
            // enough to make it a text formula.
            carrier->setTextFormula(!(beforeBreak && (afterBreak || afterLabel)));
            if (FormulaCell *cell = carrier->cell())
                cell->setFont(core::cast<ui::Font>(font));
        });
}

// Centres the lines of display formulas and marks those that hold nothing else. It relies on
// isTextFormula, so fixFormulaAttributesInRange has to run first.
void fixFormulaStyleAttributesInRange(core::MutableAttributedString &s, core::Range range)
{
    qsizetype p = range.location;
    while (p < range.max()) {
        core::Range run;
        const core::Id value = runAt(s, QYFormulaAttributeName, p, range, &run);
        auto *carrier = dynamic_cast<FormulaCarrier *>(value.get());
        if (!carrier) {
            if (value && s.attributeAtIndex(QYEquationArrayAttributeName, run.location, nullptr))
                s.removeAttribute(QYEquationArrayAttributeName, run);
            p = run.max();
            continue;
        }
        if (carrier->isTextFormula()) {
            p = run.max();
            continue;
        }
        // The whole line is styled, even where it reaches beyond the range, because a paragraph
        // has one alignment.
        const core::Range line = lineAt(s, run.location);
        auto style = ui::MutableParagraphStyle::with();
        style->setAlignment(ui::TextAlignment::Center);
        s.addAttribute(ui::ParagraphStyleAttributeName, style, line);
        bool onlyFormulas = true;
        // A part without the formula attribute is tolerated only if it starts at the line feed.
        // Label text passes, because it was inserted with the formula's own attributes.
        s.enumerateAttributeInRange(QYFormulaAttributeName, line,
                                    [&](const core::Id &formula, core::Range part, bool *stop) {
                                        if (!formula && s.string()[part.location] != u'\n') {
                                            onlyFormulas = false;
                                            *stop = true;
                                        }
                                    });
        // Every marked line gets an equal value, so marked lines that follow each other join into
        // one run, and this run is what the alignment step treats as one array.
        if (onlyFormulas)
            s.addAttribute(QYEquationArrayAttributeName, core::str(QString()), line);
        p = std::max(line.max(), run.max());
    }
}

// Lines up the formulas of every array that touches the range and gives them a common numbering.
// Arrays are searched in the whole text, so the returned union can start before the range and end
// behind it; the label step needs that larger area, since the numbering may have changed anywhere
// in it.
core::Range fixFormulaAlignmentsInRangeConstructive(core::MutableAttributedString &s,
                                                    core::Range range, bool constructive)
{
    core::Range answer(0, 0);
    if (range.length == 0)
        return answer;
    const core::Range whole(0, s.length());
    qsizetype p = range.location;
    while (p < range.max() && p < s.length()) {
        core::Range array;
        const bool marked = bool(runAt(s, QYEquationArrayAttributeName, p, whole, &array));
        // The range (0, 0) stands for "nothing visited yet"; a union with it would wrongly stretch
        // the answer back to the start of the text.
        answer = answer.length == 0 && answer.location == 0 ? array : answer.unionWith(array);
        std::vector<FormulaCarrier *> carriers;
        s.enumerateAttributeInRange(ui::AttachmentAttributeName, array,
                                    [&](const core::Id &value, core::Range, bool *) {
                                        if (FormulaCarrier *carrier = exactFormulaCarrier(value))
                                            carriers.push_back(carrier);
                                    });
        if (marked) {
            // With the states numbered, not numbered, numbered, the constructive case numbers all
            // three formulas and the other case none of them.
            const bool numbered =
                constructive ? std::any_of(carriers.begin(), carriers.end(),
                                           [](FormulaCarrier *c) { return c->isNumbered(); })
                             : std::all_of(carriers.begin(), carriers.end(),
                                           [](FormulaCarrier *c) { return c->isNumbered(); });
            float left = 0.0f;
            float right = 0.0f;
            // Finds the largest extent on each side of the compare symbol. Widths 50 and 60 with
            // symbols at 20 and 10 give left 20 and right 50, so both formulas get the width 70,
            // with margins 0 and 10. A formula without a symbol counts wholly as right side and
            // gets the margin left.
            for (FormulaCarrier *carrier : carriers) {
                const std::optional<float> m = carrier->leftMarginToCompareSymbol();
                const float w = carrier->size().width;
                left = std::max(left, m.value_or(0.0f));
                right = std::max(right, m ? w - *m : w);
            }
            // A second loop is needed, because the common width is known only after every carrier
            // has been measured.
            for (FormulaCarrier *carrier : carriers) {
                carrier->setNumbered(numbered);
                carrier->setBorderWidthMargin(
                    left + right, left - carrier->leftMarginToCompareSymbol().value_or(0.0f));
            }
        } else {
            // A formula outside an array goes back to zero, so no width or margin remains from an
            // array it once belonged to.
            for (FormulaCarrier *carrier : carriers)
                carrier->setBorderWidthMargin(0.0f, 0.0f);
        }
        p = array.max();
    }
    return answer;
}

core::Range fixFormulaAlignmentsAtIndexConstructive(core::MutableAttributedString &s,
                                                    qsizetype index, bool constructive)
{
    if (index >= s.length())
        return core::Range(0, 0);
    return fixFormulaAlignmentsInRangeConstructive(s, lineAt(s, index), constructive);
}

int lineTypeAtIndex(const core::AttributedString &s, qsizetype index)
{
    // The last character answers 0 as well: in a text of length 5, index 4 has no type. A formula
    // that ends the text without a line feed therefore gets no label.
    if (index >= s.length() - 1)
        return 0;
    const core::Range line = lineAt(s, index);
    QString collapsed;
    qsizetype i = line.location;
    while (i < line.max()) {
        core::Range run;
        // A run with one owner shrinks to its first character. A formula and its label share the
        // owner, so attachment, tabs, "( )", line feed collapses to attachment, line feed, and the
        // line keeps type 2 once it is labelled.
        const core::Id owner = runAt(s, QYAttachmentAttributeName, i, line, &run);
        if (owner) {
            collapsed += s.string()[run.location];
            i = run.max();
        } else {
            collapsed += s.string()[i];
            ++i;
        }
    }
    if (collapsed == QStringLiteral("\t") + Attachment + QStringLiteral("\n"))
        return 1;
    if (collapsed == QString(Attachment) + QStringLiteral("\n"))
        return 2;
    // A line of type 1 starts in the same way, so the exact comparison above has to come first.
    if (collapsed.startsWith(QStringLiteral("\t") + Attachment))
        return 3;
    if (collapsed.startsWith(QString(Attachment) + QStringLiteral("\t")))
        return 4;
    return 0;
}

// Gives each numbered formula that stands alone on its line a label and deletes the label of any
// other formula. The walk goes forward and edits only behind the current formula, so positions
// already recorded stay valid; end moves with each insertion and deletion.
void fixFormulaLabelsInRangeEditedRange(core::MutableAttributedString &s, core::Range range,
                                        core::Range *editedRange)
{
    const qsizetype k = FormulaCarrier::numberOfSpacesToLabel;
    // Stays at NotFound when no label is inserted; deletions are not reported.
    core::Range edited(core::Range::NotFound, 0);
    qsizetype end = std::min(range.max(), s.length());
    qsizetype p = range.location;
    while (p < end && p < s.length() - 1) {
        core::Range run;
        const core::Id value =
            runAt(s, ui::AttachmentAttributeName, p, core::Range(p, end - p), &run);
        FormulaCarrier *carrier = exactFormulaCarrier(value);
        if (!carrier) {
            p = run.max();
            continue;
        }
        // Where the blank or number of an existing label must lie. With k = 2 and the formula at
        // 7, the tabs are at 8 and 9, the parenthesis at 10 and the label attribute at 11 = 8 + 2
        // + 1.
        const qsizetype q = run.max() + k + 1;
        core::Range label;
        const bool hasLabel =
            q < s.length() - 1 && s.attributeAtIndexLongestEffectiveRangeInRange(
                                      QYLabelAttributeName, q, &label, core::Range(0, s.length()));
        if (carrier->isNumbered() && carrier->formula() && lineTypeAtIndex(s, run.location) == 2) {
            if (hasLabel) {
                p = label.max();
                continue;
            }
            const core::Id formula = carrier->formula();
            // The label takes over the formula's attributes, including font, paragraph style and
            // array mark, so the line stays one array. The attachment attribute must go, or each
            // label character would carry the formula object too.
            const core::Ref<core::Dictionary> around = s.attributesAtIndex(run.location, nullptr);
            auto attributes = core::make<core::MutableDictionary>();
            attributes->addEntriesFromDictionary(around);
            attributes->removeObjectForKey(ui::AttachmentAttributeName);
            auto text = core::MutableAttributedString::with(labelText(), attributes);
            const core::Range all(0, text->length());
            // This attribute exempts the label's characters from fixTextAttributesInRange, which
            // would otherwise strip their formula attribute.
            text->addAttribute(QYLabelSpaceAttributeName, formula, all);
            text->addAttribute(QYAttachmentAttributeName, formula, all);
            // Only the blank is marked as the label proper; hasLabel looks for exactly this
            // position on the next pass.
            text->addAttribute(QYLabelAttributeName, formula, core::Range(k + 1, 1));
            const core::Range inserted(run.max(), text->length());
            s.replaceCharactersInRangeWithAttributedString(core::Range(run.max(), 0), text);
            // The formula gets the same owner as its label, which makes the two one run for
            // lineTypeAtIndex.
            s.addAttribute(QYAttachmentAttributeName, formula, run);
            end += inserted.length;
            edited =
                edited.location == core::Range::NotFound ? inserted : edited.unionWith(inserted);
            p = inserted.max();
        } else if (hasLabel) {
            // Reaches from the first tab to the closing parenthesis, which lies one behind the
            // label run. With the run (11, 1) and the formula ending at 8, that is (8, 5).
            const core::Range removed(run.max(), label.max() + 1 - run.max());
            s.deleteCharactersInRange(removed);
            end -= removed.length;
            p = run.max();
        } else {
            p = run.max();
        }
        end = std::min(end, s.length());
    }
    if (editedRange)
        *editedRange = edited;
}

namespace {

// The names whose values decide the font. They must cover every attribute that
// fontAttributesForAttributesAtIndex reads, or stretches with different fonts would be merged into
// one.
const QStringList &fontAttributeNames()
{
    static const QStringList names = {QYEmphasisAttributeName, QYTheoremHeadAttributeName,
                                      QYTheoremBodyAttributeName, QYSectionTitleAttributeName,
                                      QYLinkAttributeName};
    return names;
}

} // namespace

// Starts from a plain description, lets the carriers change it one after the other, and turns the
// result into platform attributes. The order is link, emphasis, theorem head, theorem body, so a
// later carrier can override what an earlier one set.
core::Ref<core::Dictionary>
fontAttributesForAttributesAtIndex(const core::AttributedString &s,
                                   const core::Ref<core::Dictionary> &attributes, qsizetype index)
{
    // The title level comes from the text at the index, not from the dictionary passed in. Level 1
    // gives 18 points in bold; without a level the size is 12.
    const core::Id level = index < s.length()
                               ? s.attributeAtIndex(QYSectionTitleAttributeName, index, nullptr)
                               : core::Id();
    const double size =
        level ? fontSizeForTitleAtLevel(unsigned(core::String(core::textOf(level)).intValue()))
              : 12.0;
    auto description = core::make<core::MutableDictionary>();
    description->setObjectForKey(
        core::str(level ? QStringLiteral("Helvetica-Bold") : QStringLiteral("Helvetica")),
        QYFontAttributeName);
    description->setObjectForKey(core::Number::withDouble(level ? size : 12.0),
                                 QYFontAttributeSize);
    if (attributes)
        for (const QString &name : {QYLinkAttributeName, QYEmphasisAttributeName,
                                    QYTheoremHeadAttributeName, QYTheoremBodyAttributeName}) {
            const core::Id carrier = attributes->objectForKey(name);
            if (auto *link = dynamic_cast<Link *>(carrier.get()))
                link->setFontAttributesAttributeSize(description, name, size);
            else if (auto *adjusting = dynamic_cast<FontAttributesProtocol *>(carrier.get()))
                adjusting->setFontAttributesAttributeSize(description, name, size);
        }
    auto result = core::make<core::MutableDictionary>();
    const double points =
        core::String(core::textOf(description->objectForKey(QYFontAttributeSize))).doubleValue();
    // When no font has that name the result holds none, and setFontAttributesRange then leaves the
    // old font in place.
    if (const auto font = ui::Font::fontWithNameSize(
            core::textOf(description->objectForKey(QYFontAttributeName)), points))
        result->setObjectForKey(font, ui::FontAttributeName);
    if (const core::Id color = description->objectForKey(QYFontAttributeForegroundColor))
        result->setObjectForKey(color, ui::ForegroundColorAttributeName);
    return result;
}

void setFontAttributesRange(core::MutableAttributedString &s,
                            const core::Ref<core::Dictionary> &font, core::Range range)
{
    // Adding attributes replaces only the names it is given, so a colour that is no longer wanted,
    // such as that of a removed link, has to be taken away explicitly.
    if (!font || !font->objectForKey(ui::ForegroundColorAttributeName))
        s.removeAttribute(ui::ForegroundColorAttributeName, range);
    // The font pass supplies no background colour, so it also clears the highlighting of section
    // titles within its range.
    if (!font || !font->objectForKey(ui::BackgroundColorAttributeName))
        s.removeAttribute(ui::BackgroundColorAttributeName, range);
    if (font)
        s.addAttributes(font, range);
}

void fixFontAttributesInRange(core::MutableAttributedString &s, core::Range range)
{
    // The stretches are found walking forward run by run: a text of many runs is not searched
    // back and ahead again for each stretch.
    const auto fontAttributesAt = [&s](qsizetype index, core::Range *run) {
        const core::Ref<core::Dictionary> attributes = s.attributesAtIndex(index, run);
        auto present = core::make<core::MutableDictionary>();
        for (const QString &name : fontAttributeNames())
            if (const core::Id value = attributes->objectForKey(name))
                present->setObjectForKey(value, name);
        return present;
    };
    qsizetype p = range.location;
    while (p < range.max()) {
        core::Range run;
        const core::Ref<core::MutableDictionary> present = fontAttributesAt(p, &run);
        qsizetype stop = std::min(range.max(), run.max());
        // Runs that differ only in other attributes are joined: (0, 4) and (4, 3) with different
        // paragraph styles but equal font names make one stretch (0, 7). Attributes are changed
        // only once the stretch is measured.
        while (stop < range.max() && present->isEqual(fontAttributesAt(stop, &run).get()))
            stop = std::min(range.max(), run.max());
        const core::Range stretch(p, stop - p);
        setFontAttributesRange(
            s, fontAttributesForAttributesAtIndex(s, present->count() ? present : nullptr, p),
            stretch);
        p = stop;
    }
}

void highlightSectionTitles(core::MutableAttributedString &s)
{
    for (qsizetype p = 0; p < s.length();) {
        core::Range run;
        if (sectionTitleAtIndexLongestEffectiveRange(s, p, &run))
            s.addAttribute(ui::BackgroundColorAttributeName, ui::Color::lightGrayColor(), run);
        // The step of at least one character keeps the loop moving even if the look-up leaves the
        // run empty.
        p = std::max(run.max(), p + 1);
    }
}

void dehighlightSectionTitles(core::MutableAttributedString &s)
{
    for (qsizetype p = 0; p < s.length();) {
        core::Range run;
        // Any background colour in a title goes, not just the grey set by highlightSectionTitles.
        if (sectionTitleAtIndexLongestEffectiveRange(s, p, &run))
            s.removeAttribute(ui::BackgroundColorAttributeName, run);
        p = std::max(run.max(), p + 1);
    }
}

void fixPropertyAttributesInRangeCountCenter(core::MutableAttributedString &s, core::Range range,
                                             CountCenter *countCenter)
{
    fixLinefeedAttributesInRange(s, range);
    fixFormulaAttributesInRange(s, range);
    fixFormulaStyleAttributesInRange(s, range);
    // The labels are checked over the returned area rather than the range, because an edit to one
    // formula can renumber its whole array.
    const core::Range aligned = fixFormulaAlignmentsInRangeConstructive(
        s, range, InfoCenter::sharedCenter()->isConstructive());
    core::Range edited;
    fixFormulaLabelsInRangeEditedRange(s, aligned, &edited);
    // Labels inserted outside the range still hold a blank, so the area to fill has to include
    // them.
    const core::Range labels = edited.location != core::Range::NotFound && edited.length > 0
                                   ? range.unionWith(edited)
                                   : range;
    // Deleted labels may have left the range reaching beyond the text: (10, 20) in a text now 25
    // long becomes (10, 15). The font range below is cut in the same way.
    fillLabelsInRangeCountCenter(
        s, core::Range(labels.location, std::min(labels.max(), s.length()) - labels.location),
        countCenter);
    fixFontAttributesInRange(
        s, core::Range(range.location, std::min(range.max(), s.length()) - range.location));
}

void fixPropertyAttributesInRange(core::MutableAttributedString &s, core::Range range)
{
    // The section at the start of the range decides which document does the counting. An empty
    // text, or a section without a document, leads to a null count centre.
    const core::Ref<Section> section = s.length() ? sectionAtIndex(s, range.location) : nullptr;
    const core::Ref<Document> document = section ? section->document() : nullptr;
    fixPropertyAttributesInRangeCountCenter(s, range,
                                            document ? document->countCenter().get() : nullptr);
}

} // namespace tessaline
