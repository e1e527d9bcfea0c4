/*
 * Keeps attributed text and gathers its changes into passes announced to a delegate, notification
 * observers and layout managers. The overridden primitives change the text through the base class,
 * then report to editedRangeChangeInLength, which merges the change into the pass and runs
 * processEditing at once unless a bracket is open or a pass is running. Brackets nest by a
 * counter, and the outermost end runs the pass. The merged range, mask, length change and log are
 * shared state, reset when processEditing finishes.
 */
#include "TextStorage.h"

#include "LayoutManager.h"
#include "ParagraphStyle.h"
#include "TextAttachment.h"

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>

#include <algorithm>

namespace ui {

CORE_DEFINE_CLASS(TextStorage, core::MutableAttributedString, "TextStorage")
{
    c.alias(QStringLiteral("NSTextStorage"));
}

namespace {

bool isParagraphSeparator(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2029);
}

// The end of the paragraph holding index (past its separator).
qsizetype paragraphEnd(const QString &s, qsizetype index)
{
    qsizetype i = index;
    while (i < s.size() && !isParagraphSeparator(s[i]))
        ++i;
    // With "a\r\nb" and index 0 the result is 3, since "\r\n" counts as one separator. A last
    // paragraph without a separator ends at the text's end.
    if (i < s.size()) {
        if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n')
            ++i;
        ++i;
    }
    return i;
}

// Ends the bracket on an exception too; a count left above zero would keep later changes from
// being processed.
template <class F> void bracketed(core::MutableAttributedString &s, F &&changes)
{
    s.beginEditing();
    try {
        changes();
    } catch (...) {
        s.endEditing();
        throw;
    }
    s.endEditing();
}

} // namespace

core::Range paragraphRangeForRange(const QString &s, core::Range range)
{
    qsizetype start = std::clamp<qsizetype>(range.location, 0, s.size());
    // A "\n" after "\r" belongs to the paragraph the "\r" ends.
    if (start > 0 && start < s.size() && s[start] == u'\n' && s[start - 1] == u'\r')
        --start;
    while (start > 0 && !isParagraphSeparator(s[start - 1]))
        --start;
    // Looks at the last character inside the range, so that a range ending just past a separator
    // does not pull in the next paragraph. In "ab\ncd", {0, 3} gives {0, 3}, while the empty range
    // {3, 0} gives {3, 2}.
    qsizetype last =
        std::clamp<qsizetype>(range.max() - (range.length > 0 ? 1 : 0), start, s.size());
    return core::Range(start, paragraphEnd(s, last) - start);
}

void fixAttributesInRange(core::MutableAttributedString &string, core::Range range)
{
    if (string.length() == 0)
        return;
    const QString text = string.string();
    const core::Range paragraphs = paragraphRangeForRange(text, range);
    // Empty at the end of text that ends in a separator, such as {3, 0} in "ab\n".
    if (paragraphs.isEmpty())
        return;
    // Corrections are collected first and applied later, so the attributes do not change while
    // they are being enumerated, and text that needs none is not edited at all.
    std::vector<core::Range> strayAttachments;
    string.enumerateAttributeInRange(AttachmentAttributeName, paragraphs,
                                     [&](const core::Id &value, core::Range r, bool *) {
                                         if (!value)
                                             return;
                                         for (qsizetype i = r.location; i < r.max(); ++i)
                                             if (text[i] != AttachmentCharacter)
                                                 strayAttachments.emplace_back(i, 1);
                                     });
    std::vector<std::pair<core::Id, core::Range>> styles;
    for (qsizetype p = paragraphs.location; p < paragraphs.max();) {
        const core::Range paragraph(p, paragraphEnd(text, p) - p);
        // May be null, in which case the rest of the paragraph loses its style. If "ab\n" has
        // style A on its first character and B on the other two, A is recorded for {1, 2}.
        const core::Id first = string.attributeAtIndex(ParagraphStyleAttributeName, p);
        string.enumerateAttributeInRange(ParagraphStyleAttributeName, paragraph,
                                         [&](const core::Id &value, core::Range r, bool *) {
                                             if (!core::isEqual(value, first))
                                                 styles.emplace_back(first, r);
                                         });
        p = paragraph.max();
    }
    if (strayAttachments.empty() && styles.empty())
        return;
    bracketed(string, [&] {
        for (const core::Range &r : strayAttachments)
            string.removeAttribute(AttachmentAttributeName, r);
        for (const auto &[style, r] : styles) {
            if (style)
                string.addAttribute(ParagraphStyleAttributeName, style, r);
            else
                string.removeAttribute(ParagraphStyleAttributeName, r);
        }
    });
}

TextStorage::TextStorage() = default;

TextStorage::TextStorage(QString string, const core::Ref<core::Dictionary> &attributes)
    : MutableAttributedString(std::move(string), attributes)
{
}

TextStorage::~TextStorage()
{
    // A manager held elsewhere can outlive the storage.
    for (const core::Ref<LayoutManager> &manager : _layoutManagers)
        manager->setTextStorage(nullptr);
}

core::Ref<TextStorage> TextStorage::with(QString string,
                                         const core::Ref<core::Dictionary> &attributes)
{
    return core::make<TextStorage>(std::move(string), attributes);
}

void TextStorage::replaceCharactersInRange(core::Range range, const QString &string)
{
    // The text changes before the report, because the report may run a whole pass that reads it.
    // Replacing {2, 3} by five characters reports +2.
    MutableAttributedString::replaceCharactersInRange(range, string);
    editedRangeChangeInLength(TextStorageEditedCharacters, range, string.size() - range.length);
}

void TextStorage::setAttributes(const core::Ref<core::Dictionary> &attributes, core::Range range)
{
    MutableAttributedString::setAttributes(attributes, range);
    editedRangeChangeInLength(TextStorageEditedAttributes, range, 0);
}

void TextStorage::beginEditing()
{
    ++_nesting;
}

void TextStorage::endEditing()
{
    // An end without a begin is ignored, and a bracket without changes starts no pass. Brackets
    // opened during a pass, as attribute fixing does, do not start another inside it.
    if (_nesting > 0 && --_nesting == 0 && _editedMask != 0 && !_processing)
        processEditing();
}

void TextStorage::editedRangeChangeInLength(unsigned mask, core::Range range, qsizetype delta)
{
    const core::Range replaced(range.location, range.length + delta);
    if (_editedMask == 0) {
        _editedRange = replaced;
        _changeInLength = 0;
    } else {
        // The earlier range moves with this change: an end inside the replaced characters
        // goes to the end of the replacement, a start inside them to its start.
        auto moved = [&](qsizetype p, bool isEnd) {
            // Example: {4, 3} was edited, then {2, 3} is replaced by one character, so delta is
            // -2. The start 4 lies inside the replaced characters and becomes 2, the end 7 becomes
            // 5, and the union with {2, 1} is {2, 3}.
            if (p <= range.location)
                return p;
            if (p >= range.max())
                return p + delta;
            return isEnd ? replaced.max() : range.location;
        };
        const qsizetype start = moved(_editedRange.location, false);
        const qsizetype end = std::max(start, moved(_editedRange.max(), true));
        _editedRange = core::Range(start, end - start).unionWith(replaced);
    }
    _editedMask |= mask;
    _changeInLength += delta;
    _log.push_back({range, range.length + delta, mask});
    if (_nesting == 0 && !_processing)
        processEditing();
}

void TextStorage::tellDelegate(const char *selector)
{
    const core::Selector sel(selector);
    if (_delegate && _delegate->respondsToSelector(sel)) {
        const core::Argument self{core::Id(this)};
        _delegate->perform(sel, std::span<const core::Argument>(&self, 1));
    }
}

void TextStorage::processEditing()
{
    _processing = true;
    // Runs on both ways out. If _processing stayed true no later pass would start, and the zero
    // mask makes the next change begin a new range instead of joining this one.
    auto finish = [this] {
        _processing = false;
        _editedMask = 0;
        _editedRange = core::Range::notFound();
        _changeInLength = 0;
        _log.clear();
    };
    try {
        tellDelegate("textStorageWillProcessEditing:");
        core::NotificationCenter::defaultCenter()->postNotificationNameObject(
            TextStorageWillProcessEditingNotification, core::Id(this));
        fixAttributesInRange(_editedRange);
        tellDelegate("textStorageDidProcessEditing:");
        core::NotificationCenter::defaultCenter()->postNotificationNameObject(
            TextStorageDidProcessEditingNotification, core::Id(this));
        // Worked out only now, so that it covers changes the delegate, the observers and the
        // fixing added to the pass.
        const core::Range invalidated = paragraphRangeForRange(string(), _editedRange);
        // A copy, so that a manager added or removed during the calls does not disturb the loop.
        const std::vector<core::Ref<LayoutManager>> managers = _layoutManagers;
        for (const core::Ref<LayoutManager> &manager : managers)
            manager->textStorageEditedRangeChangeInLengthInvalidatedRange(
                this, _editedMask, _editedRange, _changeInLength, invalidated);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TextStorage::fixAttributesInRange(core::Range range)
{
    ui::fixAttributesInRange(*this, range);
}

void TextStorage::invalidateAttributesInRange(core::Range range)
{
    checkRange(range);
    bracketed(*this, [&] { fixAttributesInRange(range); });
    // Needed even after the bracket above, which starts no pass when fixing finds nothing to
    // change.
    for (const core::Ref<LayoutManager> &manager : _layoutManagers)
        manager->invalidateLayoutForCharacterRange(paragraphRangeForRange(string(), range));
}

void TextStorage::addLayoutManager(const core::Ref<LayoutManager> &layoutManager)
{
    // A manager listed twice would be told of each pass twice.
    if (!layoutManager || std::find(_layoutManagers.begin(), _layoutManagers.end(),
                                    layoutManager) != _layoutManagers.end())
        return;
    // Must come before setTextStorage(this), since removal sets the manager's storage to null.
    if (TextStorage *old = layoutManager->textStorage(); old && old != this)
        old->removeLayoutManager(layoutManager);
    _layoutManagers.push_back(layoutManager);
    layoutManager->setTextStorage(this);
}

void TextStorage::removeLayoutManager(const core::Ref<LayoutManager> &layoutManager)
{
    auto at = std::find(_layoutManagers.begin(), _layoutManagers.end(), layoutManager);
    if (at == _layoutManagers.end())
        return;
    // The argument may refer to the very element being erased, or the list may hold the last
    // reference; the copy keeps the manager alive for the call below.
    const core::Ref<LayoutManager> kept = layoutManager;
    _layoutManagers.erase(at);
    kept->setTextStorage(nullptr);
}

} // namespace ui
