/*
 * Keeps a mirror QTextDocument in step with a text storage and answers questions of geometry from
 * its layout. Edits, late pictures, preedit text and attachment sizes mark blocks as invalid, and
 * the queries that measure lines bring the layout up to date before they read it. Those queries
 * find a block and line by index or by height, then convert between offsets in the block and
 * positions in its QTextLayout, which also count preedit text. Positions taken from a line are
 * relative to its block, so the block's top is added to give container coordinates.
 */
#include "LayoutManager.h"

#include "AttachmentImages.h"
#include "LayoutManager_p.h"
#include "TextAttachment.h"
#include "TextAttachmentCell.h"
#include "TextContainer.h"
#include "TextStorage.h"
#include "TextView.h"

#include <platform/ui/files/FileWrapper.h>

#include <platform/ui/graphics/Canvas.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/GlyphGenerator.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/TextAttributes.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>

#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ui {

CORE_DEFINE_CLASS(LayoutManager, core::Object, "LayoutManager")
{
    c.alias(QStringLiteral("NSLayoutManager"));
}

// The observer is registered under this object and its callback captures the same pointer, so the
// destructor has to remove it.
LayoutManager::LayoutManager() : d(std::make_unique<Impl>(*this))
{
    // A picture that arrives late changes the size of its cells.
    core::NotificationCenter::defaultCenter()->addObserver(
        this, AttachmentImageDidArriveNotification, nullptr,
        [this](const core::Ref<core::Notification> &note) {
            d->pictureArrived(note->object().get());
        });
}

LayoutManager::~LayoutManager()
{
    core::NotificationCenter::defaultCenter()->removeObserver(this);
    // Containers are reference counted and may outlive the layout manager, so their back pointers
    // are cleared here.
    for (const core::Ref<TextContainer> &c : _containers)
        c->setLayoutManager(nullptr);
}

const QTextDocument &LayoutManager::mirror() const
{
    return d->doc;
}

void LayoutManager::setTextStorage(TextStorage *storage)
{
    // Stored before the rebuild because Impl reaches the storage through this member.
    _textStorage = storage;
    d->rebuild();
}

void LayoutManager::addTextContainer(const core::Ref<TextContainer> &container)
{
    if (!container)
        return;
    _containers.push_back(container);
    container->setLayoutManager(this);
    // The width is read from the first container, so adding a further one passes the same width to
    // the layout again.
    d->syncWidth();
}

void LayoutManager::textContainerChangedGeometry(TextContainer *)
{
    // Whichever container changed, the first one's size is read again, since it alone sets the
    // width.
    d->syncWidth();
}

TextContainer *LayoutManager::Impl::container() const
{
    return q._containers.empty() ? nullptr : q._containers.front().get();
}

void LayoutManager::Impl::syncWidth()
{
    // Without a container the layout keeps the width it had.
    if (TextContainer *c = container())
        layout->setWidth(c->containerSize().width, c->lineFragmentPadding());
}

void LayoutManager::textStorageEditedRangeChangeInLengthInvalidatedRange(
    TextStorage *storage, unsigned, core::Range newRange, qsizetype delta, core::Range)
{
    // A call from a storage that is no longer the current one must not reach the mirror, whose
    // text belongs to another.
    if (storage != _textStorage)
        return;
    d->apply(newRange, delta);
}

// Finds the attachment at a character, which needs both the placeholder character and the
// attribute; either alone gives null. The bounds are tested before the string is indexed. The
// pointer returned does not own the attachment, so it should not be held across an edit that could
// drop the attribute.
TextAttachment *LayoutManager::Impl::attachmentAt(qsizetype index) const
{
    TextStorage *storage = q._textStorage;
    if (!storage || index < 0 || index >= storage->length() ||
        storage->string()[index] != AttachmentCharacter)
        return nullptr;
    return core::cast<TextAttachment>(storage->attributeAtIndex(AttachmentAttributeName, index))
        .get();
}

// Walks through every placeholder in the text, since several attachments may share one file
// wrapper, and invalidates the layout around each match. The view is touched only if something
// matched.
void LayoutManager::Impl::pictureArrived(const core::Object *fileWrapper)
{
    TextStorage *storage = q._textStorage;
    if (!storage)
        return;
    const QString &text = storage->string();
    bool changed = false;
    for (qsizetype i = text.indexOf(AttachmentCharacter); i >= 0;
         i = text.indexOf(AttachmentCharacter, i + 1))
        if (TextAttachment *attachment = attachmentAt(i);
            attachment && attachment->fileWrapper().get() == fileWrapper) {
            q.invalidateLayoutForCharacterRange(core::Range(i, 1));
            changed = true;
        }
    View *view = container() ? container()->textView() : nullptr;
    if (!changed || !view)
        return;
    // A picture of another size can change the height of the text, so a text view is resized
    // before it is redrawn.
    if (auto *textView = dynamic_cast<TextView *>(view))
        textView->sizeToFit();
    view->setNeedsDisplay(true);
}

// Gives the size an attachment takes in a line of the given width and how far it reaches below the
// baseline. The cell's own size applies unless setAttachmentSizeForGlyphRange stored another. For
// a 600 by 400 cell with a baseline offset of -20 and a width of 300, proportional scaling gives
// 300 by 200 and a depth of 10. Layout queries and drawing both call this, so that the frame drawn
// fits the size reported.
core::Size LayoutManager::Impl::attachmentSize(TextAttachment *attachment, double width,
                                               double *depth) const
{
    *depth = 0;
    if (!attachment || !attachment->attachmentCell())
        return {};
    const TextAttachmentCell &cell = *attachment->attachmentCell();
    core::Size size = cell.cellSize();
    if (auto it = sizes.find(attachment); it != sizes.end())
        size = it->second.second;
    double scale = 1.0;
    // Scaling only shrinks here, even for ProportionallyUpOrDown, and a width of zero or less
    // leaves the size as it is.
    if (size.width > width && width > 0) {
        switch (q._scaling) {
        case ImageScaling::ProportionallyDown:
        case ImageScaling::ProportionallyUpOrDown:
            scale = width / size.width;
            size = core::Size(width, size.height * scale);
            break;
        // The height stays, so scale remains 1 and the depth is not reduced with the width.
        case ImageScaling::AxesIndependently:
            size.width = width;
            break;
        case ImageScaling::None:
            break;
        }
    }
    // The offset's y is the negated depth of the cell's bottom below the baseline.
    *depth = std::clamp(-cell.cellBaselineOffset().y * scale, 0.0, size.height);
    return size;
}

qsizetype LayoutManager::numberOfGlyphs() const
{
    return _textStorage ? _textStorage->length() : 0;
}

core::Range LayoutManager::glyphRangeForCharacterRange(core::Range range,
                                                       core::Range *actualCharacterRange) const
{
    // A range that runs past the text is cut to it; the same cut range goes to the optional out
    // parameter.
    const core::Range r = range.intersection(core::Range(0, numberOfGlyphs()));
    if (actualCharacterRange)
        *actualCharacterRange = r;
    return r;
}

core::Range LayoutManager::characterRangeForGlyphRange(core::Range range,
                                                       core::Range *actualGlyphRange) const
{
    return glyphRangeForCharacterRange(range, actualGlyphRange);
}

qsizetype LayoutManager::characterIndexForGlyphAtIndex(qsizetype glyphIndex) const
{
    return glyphIndex;
}

void LayoutManager::ensureLayoutForTextContainer(TextContainer *)
{
    d->layout->ensureLayout();
}

void LayoutManager::invalidateLayoutForCharacterRange(core::Range range)
{
    const int first = d->doc.findBlock(int(range.location)).blockNumber();
    // range.max() is one past the range, so a range that ends with a paragraph's separator also
    // takes in the next paragraph: in "ab\ncd", the range of the first three characters
    // invalidates both blocks. An end beyond the document gives block -1, which stands for the
    // last block.
    const int last = d->doc.findBlock(int(range.max())).blockNumber();
    d->layout->invalidateBlocks(first, last < 0 ? d->doc.blockCount() - 1 : last);
}

void LayoutManager::setDefaultAttachmentScaling(ImageScaling scaling)
{
    if (scaling == _scaling)
        return;
    _scaling = scaling;
    // Any paragraph may hold an attachment whose size depends on the scaling, so all of them are
    // laid out again.
    d->layout->invalidateBlocks(0, d->doc.blockCount() - 1);
}

// Finds the block and line that hold a character index. The layout is made first, because block
// tops and lines are read from it. An index past the end uses the last block, and the offset is
// held to the block's separator, so the separator belongs to the paragraph's last line. Callers
// must test the line, which stays invalid when the block has none.
LayoutManager::Impl::LinePlace LayoutManager::Impl::lineAt(qsizetype index)
{
    layout->ensureLayout();
    LinePlace place;
    place.block = doc.findBlock(int(index));
    if (!place.block.isValid())
        place.block = doc.lastBlock();
    place.top = layout->blockTop(place.block.blockNumber());
    QTextLayout *l = place.block.layout();
    const int offset = int(index) - place.block.position();
    place.line =
        l->lineForTextPosition(toLayout(place.block, std::min(offset, place.block.length() - 1)));
    if (!place.line.isValid() && l->lineCount() > 0)
        place.line = l->lineAt(l->lineCount() - 1);
    return place;
}

LayoutManager::Impl::LinePlace LayoutManager::Impl::lineAtY(double y)
{
    layout->ensureLayout();
    LinePlace place;
    const int n = layout->blockAtY(y);
    // A negative number means that no block lies at this height; the first block is used then.
    place.block = n < 0 ? doc.firstBlock() : doc.findBlockByNumber(n);
    place.top = layout->blockTop(place.block.blockNumber());
    QTextLayout *l = place.block.layout();
    for (int i = 0; i < l->lineCount(); ++i) {
        place.line = l->lineAt(i);
        if (y < place.top + place.line.y() + place.line.height())
            break;
    }
    return place;
}

// Gives the line's characters as a range of the whole document. A paragraph's last line can
// include the separator, and the mirror's final paragraph has one that the storage lacks: in
// "ab\ncd" the second line is 3 to 6, though there are only 5 glyphs. Callers that return an index
// therefore limit it by numberOfGlyphs.
core::Range LayoutManager::Impl::lineRange(const QTextBlock &block, const QTextLine &line,
                                           bool withSeparator) const
{
    const bool last = line.lineNumber() == block.layout()->lineCount() - 1;
    const int start = fromLayout(block, line.textStart());
    const int end = last && withSeparator ? block.length()
                                          : fromLayout(block, line.textStart() + line.textLength());
    return core::Range(block.position() + start, end - start);
}

qsizetype LayoutManager::glyphIndexForPointInTextContainer(core::Point point, TextContainer *)
{
    if (numberOfGlyphs() == 0)
        return 0;
    Impl::LinePlace place = d->lineAtY(point.y);
    if (!place.line.isValid())
        return 0;
    // The height is read only after lineAtY, which has brought the layout up to date.
    if (point.y >= d->layout->height())
        return numberOfGlyphs() - 1;
    const core::Range line = d->lineRange(place.block, place.line);
    // CursorOnCharacter picks the character whose box holds x, whereas characterIndexForPoint
    // picks the nearest gap.
    const int offset =
        d->fromLayout(place.block, place.line.xToCursor(point.x, QTextLine::CursorOnCharacter));
    return std::clamp<qsizetype>(place.block.position() + offset, line.location,
                                 std::min(line.max(), numberOfGlyphs()) - 1);
}

// Gives an insertion place, so the result may equal numberOfGlyphs, one more than any glyph index.
// In "ab\ncd", a point far right of the first line gives 2, before the separator, and one right of
// the second gives 5.
qsizetype LayoutManager::characterIndexForPoint(core::Point point)
{
    if (numberOfGlyphs() == 0)
        return 0;
    // The comma operator makes the layout before its height is compared.
    if (point.y >= (d->layout->ensureLayout(), d->layout->height()))
        return numberOfGlyphs();
    Impl::LinePlace place = d->lineAtY(std::max(0.0, point.y));
    if (!place.line.isValid())
        return 0;
    const core::Range line = d->lineRange(place.block, place.line);
    const int offset = d->fromLayout(
        place.block, place.line.xToCursor(point.x, QTextLine::CursorBetweenCharacters));
    // Never past the line's own separator or onto the next line.
    const qsizetype end = place.line.lineNumber() == place.block.layout()->lineCount() - 1
                              ? std::min(line.max() - 1, numberOfGlyphs())
                              : line.max();
    return std::clamp<qsizetype>(place.block.position() + offset, line.location, end);
}

core::Rect LayoutManager::rectForCharacterAtIndex(qsizetype index)
{
    Impl::LinePlace place = d->lineAt(index);
    if (!place.line.isValid())
        return {};
    const int offset = int(index) - place.block.position();
    const double x0 = place.line.cursorToX(d->toLayout(place.block, offset));
    double x1 = x0;
    // At the end of the line's text or on a separator x1 stays equal to x0, which gives a box of
    // no width at the place of a caret.
    if (index < d->lineRange(place.block, place.line, false).max())
        x1 = place.line.cursorToX(d->toLayout(place.block, offset + 1));
    // In right-to-left text the next position lies to the left, so the smaller x becomes the
    // origin.
    return core::Rect(std::min(x0, x1), place.top + place.line.y(), std::abs(x1 - x0),
                      place.line.height());
}

// Unites one box per line that the range touches. The range is first cut to the text, and the walk
// stops at the block that extends past its end.
core::Rect LayoutManager::boundingRectForGlyphRangeInTextContainer(core::Range range,
                                                                   TextContainer *)
{
    const qsizetype count = numberOfGlyphs();
    range = range.intersection(core::Range(0, count));
    d->layout->ensureLayout();
    core::Rect result;
    bool any = false;
    QTextBlock block = d->doc.findBlock(int(range.location));
    for (; block.isValid() && block.position() <= range.max(); block = block.next()) {
        const double top = d->layout->blockTop(block.blockNumber());
        QTextLayout *l = block.layout();
        for (int i = 0; i < l->lineCount(); ++i) {
            const QTextLine line = l->lineAt(i);
            const core::Range lr = d->lineRange(block, line);
            const core::Range cut = lr.intersection(range);
            // An empty range shares no character with a line, so the line that contains its
            // location is accepted separately.
            const bool empty = range.length == 0 && lr.containsLocation(range.location);
            if (cut.length == 0 && !empty)
                continue;
            const int a = int(cut.location) - block.position();
            // The separator is left out of the width, so a range that includes a line break ends
            // where the line's text ends.
            const int b =
                int(std::min(cut.max(), d->lineRange(block, line, false).max())) - block.position();
            const double x0 = line.cursorToX(d->toLayout(block, a));
            const double x1 = line.cursorToX(d->toLayout(block, std::max(a, b)));
            const core::Rect r(std::min(x0, x1), top + line.y(), std::abs(x1 - x0), line.height());
            result = any ? result.unionRect(r) : r;
            any = true;
        }
        if (block.position() + block.length() > range.max())
            break;
    }
    return result;
}

core::Rect LayoutManager::lineFragmentRectForGlyphAtIndexEffectiveRange(qsizetype glyphIndex,
                                                                        core::Range *range)
{
    Impl::LinePlace place = d->lineAt(glyphIndex);
    if (!place.line.isValid()) {
        if (range)
            *range = core::Range(0, 0);
        return {};
    }
    if (range)
        *range = d->lineRange(place.block, place.line);
    const core::Size size =
        _containers.empty() ? core::Size() : _containers.front()->containerSize();
    // Spans the container's full width, whatever the text fills; the used rectangle below is
    // measured from the text itself.
    return core::Rect(0, place.top + place.line.y(), size.width, place.line.height());
}

core::Rect LayoutManager::lineFragmentUsedRectForGlyphAtIndexEffectiveRange(qsizetype glyphIndex,
                                                                            core::Range *range)
{
    Impl::LinePlace place = d->lineAt(glyphIndex);
    if (!place.line.isValid()) {
        if (range)
            *range = core::Range(0, 0);
        return {};
    }
    if (range)
        *range = d->lineRange(place.block, place.line);
    // textStart is already a layout position, so it needs no toLayout.
    const double x0 = place.line.cursorToX(place.line.textStart());
    const double x1 = place.line.cursorToX(place.line.textStart() + place.line.textLength());
    return core::Rect(x0, place.top + place.line.y(), x1 - x0, place.line.height());
}

core::Rect LayoutManager::usedRectForTextContainer(TextContainer *)
{
    d->layout->ensureLayout();
    return core::Rect(0, 0, d->layout->usedWidth(), d->layout->height());
}

core::Size LayoutManager::attachmentSizeForGlyphAtIndex(qsizetype glyphIndex)
{
    TextAttachment *attachment = d->attachmentAt(glyphIndex);
    if (!attachment)
        return core::Size(-1, -1);
    double depth = 0;
    // Padding is taken from both sides: a width of 200 with padding 5 leaves 190 for the
    // attachment. Drawing uses the same width.
    return d->attachmentSize(attachment, d->layout->width() - 2 * d->layout->padding(), &depth);
}

void LayoutManager::setAttachmentSizeForGlyphRange(core::Size size, core::Range glyphRange)
{
    glyphRange = glyphRange.intersection(core::Range(0, numberOfGlyphs()));
    for (qsizetype i = glyphRange.location; i < glyphRange.max(); ++i)
        if (TextAttachment *attachment = d->attachmentAt(i)) {
            // The size belongs to the attachment, not to the glyph. The reference stored beside it
            // keeps the attachment alive, so its address, used as the key, cannot pass to another
            // object.
            d->sizes[attachment] = {core::Ref<TextAttachment>(attachment), size};
            invalidateLayoutForCharacterRange(core::Range(i, 1));
        }
}

// The text goes into the block's QTextLayout and not into the mirror's characters, so character
// indexes stay the same. The old preedit area is removed before a new one is set, and both blocks
// are invalidated because their lines may break differently.
void LayoutManager::setPreeditText(qsizetype position, const QString &text)
{
    // The block count may have shrunk since the number was stored, so it is checked before the
    // block is fetched.
    if (d->preeditBlock >= 0 && d->preeditBlock < d->doc.blockCount()) {
        QTextBlock old = d->doc.findBlockByNumber(d->preeditBlock);
        old.layout()->setPreeditArea(-1, QString());
        d->layout->invalidateBlocks(d->preeditBlock, d->preeditBlock);
    }
    d->preeditBlock = -1;
    _preedit = text;
    if (text.isEmpty())
        return;
    QTextBlock block = d->doc.findBlock(int(position));
    if (!block.isValid())
        block = d->doc.lastBlock();
    // Preedit positions count from the block's start: position 12 in a block that begins at 10
    // gives 2. Drawing reads the stored values to find the text again.
    block.layout()->setPreeditArea(int(position) - block.position(), text);
    d->preeditBlock = block.blockNumber();
    d->preeditPosition = int(position) - block.position();
    d->preeditLength = int(text.size());
    d->layout->invalidateBlocks(d->preeditBlock, d->preeditBlock);
}

} // namespace ui
