/*
 * Prints an attributed text as lines that can be read or compared, in two views. One goes run by
 * run and names every attribute with a short form of its value. The other looks only for theorems,
 * emphases and lists, and asks the carrier objects stored as attribute values for their details.
 * Line feeds and tabs in quoted run, emphasis and item text are written as escapes, so such an
 * entry is not broken over several lines.
 */
#include "Runs.h"

#include <document/carriers/EmphasisCarrier.h>
#include <document/carriers/EnumerateCarrier.h>
#include <document/carriers/ItemizeNode.h>
#include <document/carriers/TheoremCarrier.h>
#include <document/model/Theorem.h>
#include <document/text/TextAttributeNames.h>

#include <persistence/model/FBEntity.h>
#include <persistence/objects/FBObject.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/graphics/Font.h>

namespace documentdemo {

namespace {

// The tests go from the most telling form to the least: a stored object by entity and key, then a
// font, then plain values, and the class name for whatever is left. A stored object without an
// entity falls back to its class name in front of the key.
QString brief(const core::Id &value)
{
    if (const auto stored = core::cast<keelstone::FBObject>(value))
        return QStringLiteral("%1 %2").arg(stored->entity() ? stored->entity()->name()
                                                            : stored->className(),
                                           core::textOf(stored->primaryKey()));
    if (const auto font = core::cast<ui::Font>(value))
        return QStringLiteral("%1 %2").arg(font->fontName()).arg(font->pointSize());
    if (core::cast<core::Number>(value) || core::cast<core::String>(value))
        return core::textOf(value);
    return value->className();
}

} // namespace

QStringList describeRuns(const core::AttributedString &text)
{
    QStringList lines;
    text.enumerateAttributesInRange(
        core::Range(0, text.length()),
        [&](const core::Ref<core::Dictionary> &attributes, core::Range range, bool *) {
            QString characters = text.string().mid(range.location, range.length);
            characters.replace(u'\n', QStringLiteral("\\n")).replace(u'\t', QStringLiteral("\\t"));
            QStringList parts;
            for (const auto &entry : *attributes)
                parts << core::textOf(entry.key) + u'=' + brief(entry.value);
            // Sorted so that the line does not depend on the order in which the dictionary hands
            // out its entries.
            parts.sort();
            lines << u'"' + characters + QStringLiteral("\" ") + parts.join(QStringLiteral("; "));
        });
    return lines;
}

namespace {

// Works on its own copy, so the caller's text keeps its real line feeds and tabs.
QString shown(QString text)
{
    return text.replace(u'\n', QStringLiteral("\\n")).replace(u'\t', QStringLiteral("\\t"));
}

// Writes a node before its children. The indent is one step deeper than the level, which sets
// level 0 two spaces in, under the "list" line, and level 1 four spaces in. Values that are not
// item nodes are skipped together with anything below them.
void describeNodes(const core::Array &nodes, QStringList &lines)
{
    for (const core::Id &value : nodes) {
        const auto node = core::cast<tessaline::ItemizeNode>(value);
        if (!node)
            continue;
        lines << QStringLiteral("%1item kind=%2 counter=%3 level=%4 \"%5\"")
                     .arg(QString(2 * (node->level() + 1), u' '))
                     .arg(node->kind())
                     .arg(node->counter())
                     .arg(node->level())
                     .arg(shown(node->attributedString()->string()));
        if (node->children())
            describeNodes(*node->children(), lines);
    }
}

QString describeTheorem(tessaline::TheoremCarrier &carrier, const core::AttributedString &text,
                        core::Range run)
{
    QString label, plain;
    // One pass sorts the run's characters into two strings: those marked as label, and those not
    // marked as label space. The tests are independent, so a character may land in both strings or
    // in neither.
    for (qsizetype i = run.location; i < run.max(); ++i) {
        if (text.attributeAtIndex(tessaline::QYLabelAttributeName, i))
            label += text.string().at(i);
        if (!text.attributeAtIndex(tessaline::QYLabelSpaceAttributeName, i))
            plain += text.string().at(i);
    }
    // The addition is the second word, and only if that word both opens and closes the
    // parentheses. From "Lemma (Main) Let x" the words are "Lemma" and "(Main)", so the addition
    // is "(Main)"; from "Lemma Let x" it stays empty. The first word stands in as key when the
    // carrier has no theorem.
    const QString second = plain.section(u' ', 1, 1);
    const bool addition = second.startsWith(u'(') && second.endsWith(u')');
    const auto &theorem = carrier.theorem();
    return QStringLiteral("theorem %1 key=\"%2\" label=\"%3\" addition=\"%4\"")
        .arg(theorem ? core::textOf(theorem->primaryKey()) : QStringLiteral("none"),
             theorem ? theorem->key() : plain.section(u' ', 0, 0), label,
             addition ? second : QString());
}

} // namespace

QStringList describeStructures(const core::AttributedString &text)
{
    QStringList lines;
    // Advances one character at a time and not run by run, so a structure inside another is found
    // as well. With a theorem over 0 to 9 and an emphasis starting at 4, the theorem is reported
    // at 0 and the emphasis at 4. Where several start together, the order of the names decides.
    for (qsizetype p = 0; p < text.length();) {
        for (const QString &name :
             {tessaline::QYTheoremAttributeName, tessaline::QYEmphasisAttributeName,
              tessaline::QYEnumerateAttributeName}) {
            core::Range run;
            const core::Id value = text.attributeAtIndex(name, p, &run);
            // A run is reported only at its first character; without this test it would be printed
            // again for each character it covers.
            if (!value || run.location != p)
                continue;
            if (auto *theorem = dynamic_cast<tessaline::TheoremCarrier *>(value.get())) {
                lines << describeTheorem(*theorem, text, run);
            } else if (auto *emphasis = dynamic_cast<tessaline::EmphasisCarrier *>(value.get())) {
                lines << QStringLiteral("emphasis kind=%1 \"%2\"")
                             .arg(emphasis->kind())
                             .arg(shown(text.string().mid(run.location, run.length)));
            } else if (dynamic_cast<tessaline::EnumerateCarrier *>(value.get())) {
                lines << QStringLiteral("list");
                // Only the run's own characters are handed over, so text around the list stays out
                // of the tree.
                describeNodes(*tessaline::EnumerateCarrier::nodesForShownList(
                                  *text.attributedSubstringFromRange(run)),
                              lines);
            }
        }
        ++p;
    }
    return lines;
}

} // namespace documentdemo
