// Writing the storage's text into the mirror document.
#include "LayoutManager_p.h"

#include "ParagraphStyle.h"
#include "TextAttachment.h"
#include "TextContainer.h"
#include "TextStorage.h"

#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/Shaping_p.h>
#include <platform/ui/graphics/TextAttributes.h>

#include <platform/core/values/Dictionary.h>

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace ui {

LayoutManager::Impl::Impl(LayoutManager &owner) : q(owner)
{
    // The mirror holds no text of its own: rebuild and replace write it from the storage, so it
    // records no undo steps.
    doc.setUndoRedoEnabled(false);
    doc.setDocumentMargin(0);
    layout = new DocumentLayout(&doc, *this);
    doc.setDocumentLayout(layout);
}

// The attributes are dereferenced unchecked, so they must not be null. A colour that is missing or
// of another class leaves its property unset, while a missing font falls back to the user font.
QTextCharFormat LayoutManager::Impl::charFormat(const core::Ref<core::Dictionary> &attributes) const
{
    QTextCharFormat format;
    core::Ref<Font> font = core::cast<Font>(attributes->objectForKey(FontAttributeName));
    if (!font)
        font = Font::userFontOfSize(0);
    if (font)
        format.setFont(detail::layoutFont(*font), QTextCharFormat::FontPropertiesAll);
    if (auto colour = core::cast<Color>(attributes->objectForKey(ForegroundColorAttributeName)))
        format.setForeground(colour->qColor());
    if (auto colour = core::cast<Color>(attributes->objectForKey(BackgroundColorAttributeName)))
        format.setBackground(colour->qColor());
    return format;
}

QTextBlockFormat LayoutManager::Impl::blockFormat(const ParagraphStyle *style)
{
    // The raw pointer stays valid after the temporary Ref is gone because defaultParagraphStyle
    // keeps the style in a static.
    if (!style)
        style = ParagraphStyle::defaultParagraphStyle().get();
    QTextBlockFormat format;
    switch (style->alignment()) {
    // Natural is laid out as Left, whatever the direction of the text.
    case TextAlignment::Left:
    case TextAlignment::Natural:
        format.setAlignment(Qt::AlignLeft);
        break;
    case TextAlignment::Right:
        format.setAlignment(Qt::AlignRight);
        break;
    case TextAlignment::Center:
        format.setAlignment(Qt::AlignHCenter);
        break;
    case TextAlignment::Justified:
        format.setAlignment(Qt::AlignJustify);
        break;
    }
    // The left margin moves the whole block and the text indent is relative to it, hence the
    // subtraction. With a head indent of 20 and a first line indent of 0, the margin is 20 and the
    // text indent -20, so the first line starts at 0.
    format.setLeftMargin(style->headIndent());
    format.setTextIndent(style->firstLineHeadIndent() - style->headIndent());
    // A positive tail indent is a line width from the leading side, which a right margin cannot
    // express without the container's width, so it travels as a custom property. Otherwise the
    // sign is turned: -15 gives a right margin of 15.
    if (style->tailIndent() > 0)
        format.setProperty(TailIndentProperty, style->tailIndent());
    else
        format.setRightMargin(-style->tailIndent());
    format.setBottomMargin(style->paragraphSpacing());
    if (style->lineSpacing() > 0)
        format.setLineHeight(style->lineSpacing(), QTextBlockFormat::LineDistanceHeight);
    QList<QTextOption::Tab> tabs;
    for (const TextTab &tab : style->tabStops()) {
        QTextOption::TabType type = QTextOption::LeftTab;
        switch (tab.type) {
        case TextTabType::LeftTab:
            type = QTextOption::LeftTab;
            break;
        case TextTabType::RightTab:
            type = QTextOption::RightTab;
            break;
        case TextTabType::CenterTab:
            type = QTextOption::CenterTab;
            break;
        case TextTabType::DecimalTab:
            type = QTextOption::DelimiterTab;
            break;
        }
        tabs.append(QTextOption::Tab(tab.location, type,
                                     type == QTextOption::DelimiterTab ? QChar(u'.') : QChar()));
    }
    format.setTabPositions(tabs);
    return format;
}

// Clearing leaves one empty block. With no text, or no storage, that block still gets the default
// paragraph style through refreshBlockFormats.
void LayoutManager::Impl::rebuild()
{
    doc.clear();
    sizes.clear();
    if (q._textStorage && q._textStorage->length() > 0)
        replace(core::Range(0, 0), core::Range(0, q._textStorage->length()));
    else
        refreshBlockFormats(0, 0, 0);
}

// Needs a storage. Each UTF-16 unit of the storage becomes exactly one character of the mirror,
// whichever branch below handles it; apply's position arithmetic relies on that, so a new branch
// must keep it.
void LayoutManager::Impl::replace(core::Range old, core::Range range)
{
    TextStorage &storage = *q._textStorage;
    const QString &text = storage.string();
    QTextCursor cursor(&doc);
    cursor.beginEditBlock();
    if (old.length > 0) {
        cursor.setPosition(int(old.location));
        cursor.setPosition(int(old.max()), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.setPosition(int(old.location));
    if (range.length > 0)
        storage.enumerateAttributesInRange(
            range, [&](const core::Ref<core::Dictionary> &attributes, core::Range run, bool *) {
                const QTextCharFormat format = charFormat(attributes);
                const core::Id attachment = attributes->objectForKey(AttachmentAttributeName);
                QString chunk;
                // Writes the plain characters gathered so far. It must run before a block or an
                // attachment is inserted, or those characters would land after it.
                auto flush = [&] {
                    if (!chunk.isEmpty())
                        cursor.insertText(chunk, format);
                    chunk.clear();
                };
                // Character by character: inserted raw, several characters would become
                // block separators and "\r\n" one of them.
                for (qsizetype i = run.location; i < run.max(); ++i) {
                    const QChar c = text[i];
                    // Looks ahead in the whole text, not just the run, so a pair split between two
                    // runs is still recognised. "a\r\nb" becomes a, U+200B, a block break and b:
                    // four characters for four.
                    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                        chunk += QChar(0x200B); // a CR LF shows one break
                    } else if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) {
                        flush();
                        // The empty block format is a placeholder; refreshBlockFormats sets the
                        // real one once all the text is in.
                        cursor.insertBlock(QTextBlockFormat(), format);
                    } else if (c == QChar(0xFDD0) || c == QChar(0xFDD1)) {
                        chunk += QChar(QChar::ReplacementCharacter); // the mirror's frame marks
                    } else if (c == AttachmentCharacter && attachment) {
                        flush();
                        QTextCharFormat object = format;
                        object.setObjectType(AttachmentObjectType);
                        // A string: Qt hashes formats, and wider integers by type alone.
                        object.setProperty(AttachmentKeyProperty,
                                           QString::number(quintptr(attachment.get()), 16));
                        cursor.insertText(QString(QChar::ObjectReplacementCharacter), object);
                    } else {
                        chunk += c;
                    }
                }
                // The rest must go in before the next run, which has its own format.
                flush();
            });
    // Runs inside the edit block, so text and formats reach the layout as one change. The end
    // position is included because the paragraph there may have been joined to another by the
    // removal.
    refreshBlockFormats(old.location, old.location + range.length, range.location - old.location);
    cursor.endEditBlock();
}

// A paragraph takes the style found at its first character. A block without one, such as the last
// block of "ab\n", which starts at 3 in a text of length 3, gets the default style.
void LayoutManager::Impl::refreshBlockFormats(qsizetype from, qsizetype to, qsizetype offset)
{
    TextStorage *storage = q._textStorage;
    QTextBlock block = doc.findBlock(int(std::max<qsizetype>(0, from)));
    const QTextBlock last = doc.findBlock(int(to));
    QTextCursor cursor(&doc);
    while (block.isValid()) {
        const ParagraphStyle *style = nullptr;
        // Keeps the style alive while blockFormat reads it through the raw pointer.
        core::Ref<ParagraphStyle> kept;
        if (const qsizetype at = block.position() + offset; storage && at < storage->length()) {
            kept = core::cast<ParagraphStyle>(
                storage->attributeAtIndex(ParagraphStyleAttributeName, at));
            style = kept.get();
        }
        const QTextBlockFormat format = blockFormat(style);
        // Setting even an equal format would report the block as changed and have it laid out
        // again.
        if (block.blockFormat() != format) {
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
        }
        if (block == last)
            break;
        block = block.next();
    }
}

// Must run while the mirror still holds the text from before the pass, since old positions are
// derived from the new ones by undoing the changes in length.
void LayoutManager::Impl::apply(core::Range newRange, qsizetype delta)
{
    TextStorage &storage = *q._textStorage;
    const qsizetype length = storage.length();
    // The changes of the pass as disjoint regions of the text as it is now, each with the
    // change in length made inside it.
    struct Region
    {
        qsizetype start, end, delta;
    };
    std::vector<Region> regions;
    const auto &log = storage.changeLog();
    // Replaying helps only when several changes lie scattered in a long range. Otherwise the whole
    // range is written as one region.
    const bool replay = log.size() > 1 && log.size() <= 64 && newRange.length > 4096;
    if (replay) {
        for (const TextStorage::Change &change : log) {
            const core::Range r = change.range;
            const qsizetype d = change.replacementLength - r.length;
            // Carries a position from before this change to after it. If 10 characters at 100
            // become 4, then 90 stays, 120 becomes 114, and 105 becomes 100 as a start or 104 as
            // an end.
            auto moved = [&](qsizetype p, bool isEnd) {
                if (p <= r.location)
                    return p;
                if (p >= r.max())
                    return p + d;
                return isEnd ? r.location + change.replacementLength : r.location;
            };
            Region added{r.location, r.location + change.replacementLength, d};
            std::vector<Region> next;
            for (Region region : regions) {
                region.start = moved(region.start, false);
                region.end = std::max(region.start, moved(region.end, true));
                // Regions close enough to meet once widened below are one.
                if (region.end + 2 >= added.start && added.end + 2 >= region.start) {
                    added.start = std::min(added.start, region.start);
                    added.end = std::max(added.end, region.end);
                    // Text between the two regions is unchanged, so their changes in length simply
                    // add up.
                    added.delta += region.delta;
                } else {
                    next.push_back(region);
                }
            }
            next.push_back(added);
            std::sort(next.begin(), next.end(),
                      [](const Region &a, const Region &b) { return a.start < b.start; });
            regions = std::move(next);
        }
    } else {
        regions.push_back({newRange.location, newRange.max(), delta});
    }
    // From the last region back, so that the earlier ones keep their places in the mirror;
    // each region is one edit block, so that only its paragraphs are laid out again.
    qsizetype before = 0;
    // In the loop below, before is the change in length made by the regions ahead of the current
    // one, which the mirror does not have yet. With [10,15) at +5 and [100,100) at -3, the second
    // region sees 5: its old start is 95 and its old length 3. Widened, 5 mirror characters at 94
    // are replaced by 2 storage characters at 99.
    for (const Region &r : regions)
        before += r.delta;
    for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
        before -= it->delta;
        qsizetype start = it->start, end = std::min(it->end, length);
        qsizetype oldStart = start - before, oldLength = (end - start) - it->delta;
        // One character more on each side: a "\r" and the "\n" after it map together.
        if (start > 0) {
            // A "\n" inserted right after a "\r" turns that "\r" from a break into U+200B, so the
            // neighbour must be written again too.
            --start;
            --oldStart;
            ++oldLength;
        }
        if (end < length) {
            // The neighbour is the same character in both texts, so both lengths grow by one.
            ++end;
            ++oldLength;
        }
        replace(core::Range(oldStart, oldLength), core::Range(start, end - start));
    }
}

} // namespace ui
