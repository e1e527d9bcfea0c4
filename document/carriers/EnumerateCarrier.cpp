/*
 * Turns a list typed as marked lines into a tree of nodes, shows that tree as formatted text, and
 * turns the shown text back for saving, removal and export. Waking parses the range by marker
 * depth, builds the shown string and swaps it in with this carrier as an attribute. The way back
 * relies on the marker attribute alone: its dictionary of kind and level is enough to write the
 * typed marker again. No tree is kept between calls, so the exports convert a copy of the run to
 * typed lines and parse it anew.
 */
#include "EnumerateCarrier.h"

#include "CarrierSupport_p.h"
#include "ItemizeNode.h"

#include <document/model/Body.h>
#include <document/model/Section.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/TextAttributeNames.h>

#include <persistence/objects/FBObject.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/text/ParagraphStyle.h>
#include <platform/ui/text/TextView.h>

namespace tessaline {

CORE_DEFINE_CLASS(EnumerateCarrier, PropertyCarrier, "EnumerateCarrier") {}

namespace {

// The element name is the one propertyTag() answers, spelled out again here; the two have to
// change together.
const QString EnumerateOpeningTag = QStringLiteral("<enumerate>");
const QString EnumerateClosingTag = QStringLiteral("</enumerate>");

// The typed marker of a depth without its line break: one blank per depth before it.
QString typedMarker(const QString &marker, int level)
{
    // The loop puts one blank in front per round, so "- " at level 2 becomes two blanks, the dash
    // and its own blank.
    QString out = marker;
    for (int i = 0; i < level; ++i)
        out = core::format(QStringLiteral(" %@"), out);
    return out;
}

QString itemizeMarker(int level)
{
    return typedMarker(QStringLiteral("\u2022 "), level);
}

QString enumerateMarker(int level)
{
    return typedMarker(QStringLiteral("- "), level);
}

// The first line break of the item text [from, to) that a marker of the depth follows, either
// kind; -1 for none. The search stays within the item, so a list is read in one pass.
qsizetype nestedListStart(const QString &text, qsizetype from, qsizetype to, int level)
{
    // Cutting only the end keeps positions those of the full text, so the result can be used on it
    // directly. Each marker searched for begins with its line break and has an exact number of
    // blanks: at level 1 a line with two blanks does not match and stays in the text for the next
    // recursion.
    const QStringView item = QStringView(text).left(to);
    const qsizetype itemize = item.indexOf(EnumerateCarrier::itemizeMarkerForLevel(level), from);
    const qsizetype enumerate =
        item.indexOf(EnumerateCarrier::enumerateMarkerForLevel(level), from);
    if (itemize < 0)
        return enumerate;
    if (enumerate < 0)
        return itemize;
    // Both kinds occur in the item, and the earlier one opens the nested list.
    return std::min(itemize, enumerate);
}

// The first node decides the environment for the whole list, which suits the parser, since one
// call gives all its nodes the same kind. A first element that is no ItemizeNode counts as
// itemize, and elements of other classes are left out of the text.
template <class Write>
QString listText(const core::Array &nodes, const QString &itemizeOpen, const QString &itemizeClose,
                 const QString &enumerateOpen, const QString &enumerateClose, Write write)
{
    if (nodes.isEmpty())
        return QStringLiteral("");
    const auto first = core::cast<ItemizeNode>(nodes.firstObject());
    const bool itemize = !first || first->kind() == 0;
    QString out = itemize ? itemizeOpen : enumerateOpen;
    for (const core::Id &node : nodes)
        if (const auto item = core::cast<ItemizeNode>(node))
            out += write(*item);
    return out + (itemize ? itemizeClose : enumerateClose);
}

} // namespace

EnumerateCarrier::EnumerateCarrier() = default;
EnumerateCarrier::~EnumerateCarrier() = default;

core::Ref<keelstone::FBObject> EnumerateCarrier::property()
{
    return {};
}

QString EnumerateCarrier::attributeName() const
{
    return QYEnumerateAttributeName;
}

QString EnumerateCarrier::itemizeMarkerForLevel(int level)
{
    return core::format(QStringLiteral("\n%@"), itemizeMarker(level));
}

QString EnumerateCarrier::enumerateMarkerForLevel(int level)
{
    return core::format(QStringLiteral("\n%@"), enumerateMarker(level));
}

// Kinds 0 and 1 are the same numbers the parser gives its nodes. The line break is left out
// because a marker is put back in place of the shown one, where the break before it is still in
// the text.
QString EnumerateCarrier::markerForDic(const core::Dictionary &dic)
{
    const int kind =
        core::String(core::textOf(dic.objectForKey(QStringLiteral("kind")))).intValue();
    const int level =
        core::String(core::textOf(dic.objectForKey(QStringLiteral("level")))).intValue();
    if (kind == 0)
        return itemizeMarker(level);
    if (kind == 1)
        return enumerateMarker(level);
    return QStringLiteral("");
}

core::Ref<core::Array>
EnumerateCarrier::nodesForAttributedStringLevel(const core::AttributedString &text, int level)
{
    // No list encloses this one, so both counters start at 0, whatever the level.
    return nodesForAttributedStringLevelItemizeCounterEnumeratorCounter(text, level, 0, 0);
}

// Splits the text at the markers of this level and calls itself for the deeper lines of each item.
// The counters tell how many lists of each kind enclose this one, not the position of an item: an
// enumerate inside an itemize inside an enumerate has level 2 but enumerator counter 1. All items
// of one list therefore share their counter.
core::Ref<core::Array>
EnumerateCarrier::nodesForAttributedStringLevelItemizeCounterEnumeratorCounter(
    const core::AttributedString &text, int level, int itemizeCounter, int enumeratorCounter)
{
    const QString &string = text.string();
    int kind;
    // The first marker fixes the kind of the list. Further items are searched with that kind only,
    // so a line with the other sign at the same depth stays part of the item before it.
    if (string.startsWith(itemizeMarker(level)))
        kind = 0;
    else if (string.startsWith(enumerateMarker(level)))
        kind = 1;
    else
        return {};
    const QString marker = kind == 0 ? itemizeMarker(level) : enumerateMarker(level);
    const QString nextMarker =
        kind == 0 ? itemizeMarkerForLevel(level) : enumerateMarkerForLevel(level);

    // The markers of this list: the first at the start, each further one behind a line break.
    std::vector<qsizetype> markers{0};
    // A hit is the position of the line break, and the marker itself starts one further on. In "-
    // a\n- b" the break is at 3, so the markers are 0 and 4.
    for (qsizetype found = string.indexOf(nextMarker, marker.size()); found >= 0;
         found = string.indexOf(nextMarker, found + 1 + marker.size()))
        markers.push_back(found + 1);

    auto nodes = core::MutableArray::with();
    for (size_t i = 0; i < markers.size(); ++i) {
        const qsizetype start = markers[i] + marker.size();
        // An item reaches up to the next marker and so keeps its closing line break; only the last
        // one may lack it. In "- a\n- b" the items are "a\n" and "b".
        const qsizetype stop = i + 1 < markers.size() ? markers[i + 1] : string.size();
        auto node = core::make<ItemizeNode>();
        node->setKind(kind);
        node->setLevel(level);
        node->setCounter(kind == 0 ? itemizeCounter : enumeratorCounter);
        const qsizetype nested = nestedListStart(string, start, stop, level + 1);
        // The line break before the nested list stays with the item's own text, and the children
        // start right behind it, because the recursion expects its marker at position 0. For "-
        // a\n - b" the break is at 3: the item gets "a\n" from 2, the children get " - b" from 4.
        if (nested >= 0) {
            node->setAttributedString(
                text.attributedSubstringFromRange(core::Range(start, nested + 1 - start)));
            node->setChildren(nodesForAttributedStringLevelItemizeCounterEnumeratorCounter(
                *text.attributedSubstringFromRange(core::Range(nested + 1, stop - nested - 1)),
                level + 1, itemizeCounter + (kind == 0 ? 1 : 0),
                enumeratorCounter + (kind == 1 ? 1 : 0)));
        } else {
            node->setAttributedString(
                text.attributedSubstringFromRange(core::Range(start, stop - start)));
        }
        nodes->addObject(node);
    }
    return nodes;
}

core::Ref<core::MutableAttributedString>
EnumerateCarrier::attributedStringForNodes(const core::Array &nodes)
{
    return attributedStringForNodesAttributes(nodes, nullptr);
}

core::Ref<core::MutableAttributedString>
EnumerateCarrier::attributedStringForNodesAttributes(const core::Array &nodes,
                                                     const core::Ref<core::Dictionary> &attributes)
{
    auto shown = core::MutableAttributedString::with();
    // The node is handed its position in the array, counted from 0 in each list.
    for (qsizetype i = 0; i < nodes.count(); ++i)
        if (const auto node = core::cast<ItemizeNode>(nodes.objectAtIndex(i)))
            shown->appendAttributedString(node->attributedStringForIndexAttributes(i, attributes));
    return shown;
}

QString EnumerateCarrier::latexReplacementForNodesGenerator(const core::Array &nodes,
                                                            LaTeXGeneratorProtocol &generator)
{
    return listText(nodes, QStringLiteral("\\begin{itemize}\n"), QStringLiteral("\\end{itemize}\n"),
                    QStringLiteral("\\begin{enumerate}\n"), QStringLiteral("\\end{enumerate}\n"),
                    [&](const ItemizeNode &node) { return node.latexWithGenerator(generator); });
}

QString EnumerateCarrier::htmlReplacementForNodesGenerator(const core::Array &nodes,
                                                           HTMLGeneratorProtocol &generator)
{
    return listText(nodes, QStringLiteral("<ul>\n"), QStringLiteral("</ul>\n"),
                    QStringLiteral("<ol>\n"), QStringLiteral("</ol>\n"),
                    [&](const ItemizeNode &node) { return node.htmlWithGenerator(generator); });
}

bool EnumerateCarrier::awakeInRangeAttributedStringTextViewLength(
    core::Range range, core::MutableAttributedString &string, ui::TextView *textView,
    qsizetype *length)
{
    // Parsing works on a copied substring, so positions in the nodes' texts have nothing to do
    // with positions in the whole string.
    const core::Ref<core::Array> nodes =
        nodesForAttributedStringLevel(*string.attributedSubstringFromRange(range), 0);
    if (!nodes)
        return false;
    auto attributes = core::make<core::MutableDictionary>();
    attributes->setObjectForKey(core::Id(this), QYEnumerateAttributeName);
    if (range.length > 0) {
        // The replacement brings its own attributes, so the section and body of the old text are
        // read here, before it is gone, and passed on to every new character.
        if (const core::Ref<Section> section = sectionAtIndex(string, range.location))
            attributes->setObjectForKey(section, QYSectionAttributeName);
        if (const core::Ref<Body> body = bodyAtIndex(string, range.location))
            attributes->setObjectForKey(body, QYBodyAttributeName);
    }
    const core::Ref<core::MutableAttributedString> shown =
        attributedStringForNodesAttributes(*nodes, attributes);
    // The view is asked with the finished text and before the string is touched, so a refusal
    // leaves the typed lines as they were.
    if (!textViewAllowsChange(textView, range, core::str(shown->string())))
        return false;
    string.replaceCharactersInRangeWithAttributedString(range, shown);
    if (textView)
        textView->didChangeText();
    if (length)
        *length = shown->length();
    return true;
}

// Builds the converted text beside the string and puts it in at the end, so the runs being
// enumerated do not shift under the loop. The answer is negative when the typed markers are
// shorter: a shown marker of four characters replaced by "- " gives -2.
qsizetype EnumerateCarrier::typedMarkersInRange(core::Range range,
                                                core::MutableAttributedString &string, bool plain)
{
    auto typed = core::MutableAttributedString::with();
    string.enumerateAttributesInRange(range, [&](const core::Ref<core::Dictionary> &found,
                                                 core::Range run, bool *) {
        auto attributes = core::cast<core::MutableDictionary>(found->mutableCopy());
        const auto marker =
            core::cast<core::Dictionary>(attributes->objectForKey(QYEnumerateMarkerAttributeName));
        // The dictionary must not stay on typed characters, or a later conversion would take them
        // for a shown marker again.
        attributes->removeObjectForKey(QYEnumerateMarkerAttributeName);
        if (plain) {
            attributes->removeObjectForKey(QYEnumerateAttributeName);
            attributes->removeObjectForKey(ui::ParagraphStyleAttributeName);
        }
        // A run with a marker dictionary gives the typed marker whatever its characters show; any
        // other run keeps its text.
        typed->appendAttributedString(core::AttributedString::with(
            marker ? markerForDic(*marker) : string.string().mid(run.location, run.length),
            attributes));
    });
    string.replaceCharactersInRangeWithAttributedString(range, typed);
    return typed->length() - range.length;
}

bool EnumerateCarrier::restoreMarkersInRangeTextView(core::Range range,
                                                     core::MutableAttributedString &string,
                                                     ui::TextView &textView)
{
    qsizetype change = 0;
    qsizetype p = range.location;
    // The end of the range moves with each replacement, hence the running change: a range ending
    // at 10 ends at 9 once a marker of three characters has become one of two.
    while (p < range.max() + change) {
        core::Range run;
        // Asking for the longest range of this one attribute joins pieces that differ only in
        // other attributes, such as fonts, so a marker is replaced once and as a whole.
        const auto marker =
            core::cast<core::Dictionary>(string.attributeAtIndexLongestEffectiveRangeInRange(
                QYEnumerateMarkerAttributeName, p, &run, core::Range(p, range.max() + change - p)));
        if (!marker) {
            p = run.max();
            continue;
        }
        const QString typed = markerForDic(*marker);
        if (!textView.shouldChangeTextInRangeReplacementString(run, core::str(typed)))
            return false;
        string.replaceCharactersInRange(run, typed);
        string.removeAttribute(QYEnumerateMarkerAttributeName,
                               core::Range(run.location, typed.size()));
        textView.didChangeText();
        change += typed.size() - run.length;
        // Goes on behind the typed marker. For an unknown kind the typed text is empty and p
        // stays, but the end has shrunk by the run, so the loop still finishes.
        p = run.location + typed.size();
    }
    return true;
}

void EnumerateCarrier::shutdownInRangeAttributedStringLengthPrimaryKey(
    core::Range range, core::MutableAttributedString &string, qsizetype *length, const core::Id &)
{
    string.beginEditing();
    // The tags have to enclose the converted text, whose length differs from that of the shown
    // range.
    const qsizetype converted = range.length + typedMarkersInRange(range, string, false);
    const qsizetype tagged = insertTagsAroundRange(string, core::Range(range.location, converted),
                                                   EnumerateOpeningTag, EnumerateClosingTag);
    string.endEditing();
    if (length)
        *length = tagged;
}

bool EnumerateCarrier::removeInRangeAttributedStringTextView(core::Range range,
                                                             core::MutableAttributedString &string,
                                                             ui::TextView *textView)
{
    if (!textView) {
        string.beginEditing();
        (void)typedMarkersInRange(range, string, true);
        string.endEditing();
        return true;
    }
    // No replacement text is given here because this step only changes attributes; the markers are
    // asked for one by one later.
    if (!textViewAllowsChange(textView, range, nullptr))
        return false;
    string.beginEditing();
    // The attributes go first, while the range still fits the text; restoring the markers changes
    // its length and does not report the new one.
    string.removeAttribute(QYEnumerateAttributeName, range);
    string.removeAttribute(ui::ParagraphStyleAttributeName, range);
    const bool restored = restoreMarkersInRangeTextView(range, string, *textView);
    // The batch is closed before the result is looked at, so that a refusal does not leave the
    // string in editing.
    string.endEditing();
    if (!restored)
        return false;
    textView->didChangeText();
    return true;
}

core::Ref<core::Array> EnumerateCarrier::nodesForShownList(const core::AttributedString &list)
{
    // The conversion rewrites its string, so it works on a copy and the shown list stays as it is.
    auto copy = core::cast<core::MutableAttributedString>(list.mutableCopy());
    (void)typedMarkersInRange(core::Range(0, copy->length()), *copy, true);
    const core::Ref<core::Array> nodes = nodesForAttributedStringLevel(*copy, 0);
    // An empty array stands in for nil because the exports dereference the result; listText() then
    // writes nothing.
    return nodes ? nodes : core::Array::with({});
}

QString EnumerateCarrier::replacementForAttributedStringLatexGenerator(
    const core::Ref<core::AttributedString> &run, LaTeXGeneratorProtocol &generator)
{
    return latexReplacementForNodesGenerator(*nodesForShownList(*run), generator);
}

QString EnumerateCarrier::replacementForAttributedStringHtmlGenerator(
    const core::Ref<core::AttributedString> &run, HTMLGeneratorProtocol &generator)
{
    return htmlReplacementForNodesGenerator(*nodesForShownList(*run), generator);
}

} // namespace tessaline
