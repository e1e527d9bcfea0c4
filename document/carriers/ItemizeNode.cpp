/*
 * Builds the shown, LaTeX and HTML forms of one list item, handing its children to
 * EnumerateCarrier for the nested list. Kind and counter choose the marker and level the
 * indentation, so these are set before a shown form is asked for. The node's own text is left
 * unchanged, which lets the same node be rendered repeatedly.
 */
#include "ItemizeNode.h"

#include "EnumerateCarrier.h"

#include <document/text/TextAttributeNames.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/text/ParagraphStyle.h>

namespace tessaline {

CORE_DEFINE_CLASS(ItemizeNode, core::Object, "ItemizeNode") {}

namespace {

constexpr double IndentUnit = 20.0;
const QString Bullet = QStringLiteral("\u2022");

// The style of an item's marker line (first) or of its further paragraphs at that depth.
core::Ref<ui::ParagraphStyle> itemParagraphStyle(int level, bool first)
{
    // Depth 0 puts the marker at 20 and the text at 40; depth 1 puts them at 60 and 80. The tab
    // stop equals the head indent, so the text after the marker's tab lines up with wrapped lines
    // and further paragraphs.
    const double indent = (2 * level + 2) * IndentUnit;
    auto style = ui::MutableParagraphStyle::with();
    style->setFirstLineHeadIndent(first ? (2 * level + 1) * IndentUnit : indent);
    style->setHeadIndent(indent);
    style->setParagraphSpacing(20.0);
    style->setTabStops({ui::TextTab{ui::TextTabType::LeftTab, indent}});
    return style;
}

} // namespace

ItemizeNode::ItemizeNode() = default;
ItemizeNode::~ItemizeNode() = default;

void ItemizeNode::setAttributedString(const core::Ref<core::AttributedString> &string)
{
    _attrString = string;
}

void ItemizeNode::setChildren(const core::Ref<core::Array> &children)
{
    _children = children;
}

QString ItemizeNode::displayMarkerForIndex(qsizetype index) const
{
    const auto letter = [index](char16_t first) { return QString(QChar(char16_t(first + index))); };
    // The counter covers enclosing lists of the same kind only, so a bullet list directly inside a
    // numbered one starts again with the bullet. A counter other than 1 or 2 falls through to the
    // last form of its kind.
    if (_kind == 0) {
        if (_counter == 1)
            return QStringLiteral("-\t");
        if (_counter == 2)
            return QStringLiteral("+\t");
        return core::format(QStringLiteral("%@\t"), Bullet);
    }
    if (_counter == 1)
        return core::format(QStringLiteral("(%@)\t"), letter(u'a'));
    if (_counter == 2)
        return core::format(QStringLiteral("%@.\t"), letter(u'A'));
    // The index counts from 0, so the first item shows "1."; the same index gives "(a)" or "A." in
    // the branches above.
    return core::format(QStringLiteral("%d.\t"), index + 1);
}

core::Ref<core::AttributedString> ItemizeNode::attributedStringForIndex(qsizetype index) const
{
    return attributedStringForIndexAttributes(index, nullptr);
}

core::Ref<core::AttributedString>
ItemizeNode::attributedStringForIndexAttributes(qsizetype index,
                                                const core::Ref<core::Dictionary> &attributes) const
{
    // A copy, because the marker is inserted into it; otherwise each call would add another marker
    // to the stored text. An item without text shows its marker alone.
    auto shown = _attrString ? core::cast<core::MutableAttributedString>(_attrString->mutableCopy())
                             : core::MutableAttributedString::with();
    auto markerAttributes = core::make<core::MutableDictionary>();
    auto marker = core::make<core::MutableDictionary>();
    // Kind and level travel with the marker characters, so the marker can be told from the item's
    // text and its list recognised later.
    marker->setObjectForKey(core::Number::withInt(_kind), QStringLiteral("kind"));
    marker->setObjectForKey(core::Number::withInt(_level), QStringLiteral("level"));
    markerAttributes->setObjectForKey(marker, QYEnumerateMarkerAttributeName);
    // The marker shows in the item's font (the font fixing of the text would give it later).
    if (shown->length() > 0)
        if (const core::Id font = shown->attributeAtIndex(ui::FontAttributeName, 0, nullptr))
            markerAttributes->setObjectForKey(font, ui::FontAttributeName);
    // Inserted after the font lookup, as index 0 is the marker itself from here on.
    shown->insertAttributedString(
        core::AttributedString::with(displayMarkerForIndex(index), markerAttributes), 0);

    const QString &text = shown->string();
    // Each range includes its line feed. For "-\tab\ncd" the ranges are 0 to 4 with the marker
    // indent and 5 to 6 with the full one. A line feed at the end opens no further paragraph, and
    // the marker ensures at least one pass.
    for (qsizetype p = 0; p < text.size();) {
        const qsizetype lineFeed = text.indexOf(u'\n', p);
        const qsizetype stop = lineFeed < 0 ? text.size() : lineFeed + 1;
        shown->addAttribute(ui::ParagraphStyleAttributeName, itemParagraphStyle(_level, p == 0),
                            core::Range(p, stop - p));
        p = stop;
    }
    // Added after the paragraph styles, so a given attribute of the same name wins. The nested
    // list is not part of the text yet and receives the attributes through its own call.
    if (attributes)
        shown->addAttributes(attributes, core::Range(0, shown->length()));
    if (_children)
        shown->appendAttributedString(
            EnumerateCarrier::attributedStringForNodesAttributes(*_children, attributes));
    return shown;
}

QString ItemizeNode::latexWithGenerator(LaTeXGeneratorProtocol &generator) const
{
    // Only the characters of the item are taken, without attributes; the generator serves the
    // nested list alone.
    return core::format(QStringLiteral(" \\item %@"),
                        _attrString ? _attrString->string() : QString()) +
           (_children ? EnumerateCarrier::latexReplacementForNodesGenerator(*_children, generator)
                      : QString());
}

QString ItemizeNode::htmlWithGenerator(HTMLGeneratorProtocol &generator) const
{
    // The list item has no end tag, which HTML permits, so the nested list simply follows the text
    // inside it.
    return core::format(QStringLiteral(" <li> %@"),
                        _attrString ? _attrString->string() : QString()) +
           (_children ? EnumerateCarrier::htmlReplacementForNodesGenerator(*_children, generator)
                      : QString());
}

QString ItemizeNode::description() const
{
    return core::format(QStringLiteral("<attrString = '%@', children = %@ kind = %d, level = %d>"),
                        _attrString ? _attrString->string() : QString(), _children, _kind, _level);
}

} // namespace tessaline
