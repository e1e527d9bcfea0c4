/*
 * Lays out the paragraphs of a QTextDocument one by one and stacks them vertically, redoing only
 * what a change has touched. Edits and width changes mark blocks stale; ensureLayout() then lays
 * those out and sums the block heights into _tops, which holds one more element than there are
 * blocks, the last being the total height. The position queries read these cached values without
 * refreshing them, so ensureLayout() has to run first. Attachment sizes and hit testing come from
 * the owning layout manager.
 */
#include "LayoutManager_p.h"

#include "TextAttachment.h"
#include "TextContainer.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ui {

DocumentLayout::DocumentLayout(QTextDocument *document, LayoutManager::Impl &owner)
    : QAbstractTextDocumentLayout(document), _owner(owner)
{
    _blocks.resize(size_t(document->blockCount()));
    _stale = int(_blocks.size());
}

void DocumentLayout::setWidth(double width, double padding)
{
    if (width == _width && padding == _padding)
        return;
    _width = width;
    _padding = padding;
    invalidateBlocks(0, int(_blocks.size()) - 1);
}

void DocumentLayout::invalidateBlocks(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, int(_blocks.size()) - 1);
    for (int n = first; n <= last; ++n)
        if (!_blocks[size_t(n)].stale) {
            // Only a block that was fresh is counted, which keeps _stale equal to the number of
            // stale blocks: marking 2 to 4 when 3 is stale already adds 2.
            _blocks[size_t(n)].stale = true;
            ++_stale;
        }
    _staleTops = std::min(_staleTops, first);
}

void DocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    Q_UNUSED(charsRemoved);
    const QTextDocument *doc = document();
    const int first = doc->findBlock(from).blockNumber();
    int last = doc->findBlock(from + charsAdded).blockNumber();
    if (last < 0)
        last = doc->blockCount() - 1;
    const int added = last - first + 1;
    // The new text touches `added` blocks, and the change in block count tells how many old ones
    // they replace. Splitting block 2 of 5 gives first 2, last 3, added 2 and removed 2 - (6 - 5)
    // = 1; joining two of 6 blocks gives added 1 and removed 1 - (5 - 6) = 2.
    const int removed = std::clamp(added - (doc->blockCount() - int(_blocks.size())), 0,
                                   int(_blocks.size()) - first);
    // Stale blocks about to be erased leave the count first, since the new ones are added to it in
    // full.
    for (int n = first; n < first + removed; ++n)
        if (_blocks[size_t(n)].stale)
            --_stale;
    _blocks.erase(_blocks.begin() + first, _blocks.begin() + first + removed);
    _blocks.insert(_blocks.begin() + first, size_t(added), Block{});
    _stale += added;
    if (int(_blocks.size()) != doc->blockCount()) {
        // Not expected; a whole layout is always right.
        _blocks.assign(size_t(doc->blockCount()), Block{});
        _stale = int(_blocks.size());
    }
    _staleTops = std::min(_staleTops, first);
    _tops.resize(_blocks.size() + 1);
}

void DocumentLayout::resizeInlineObject(QTextInlineObject item, int position, const QTextFormat &)
{
    double depth = 0;
    const core::Size size =
        _owner.attachmentSize(_owner.attachmentAt(position), _width - 2 * _padding, &depth);
    item.setWidth(size.width);
    // A flat attachment loses its height but keeps its width, so the line breaks at the same
    // place. Otherwise a height of 20 with a depth of 4 gives 16 above the baseline and 4 below.
    const bool flat = position - document()->findBlock(position).position() == _flatObject;
    item.setAscent(flat ? 0 : size.height - depth);
    item.setDescent(flat ? 0 : depth);
}

void DocumentLayout::layoutBlock(int number)
{
    const QTextBlock block = document()->findBlockByNumber(number);
    Block &info = _blocks[size_t(number)];
    QTextLayout *layout = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    QTextOption option(format.alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    // Qt counts tab stops from the start of each line, and takes one set for the paragraph:
    // they are placed for its first line.
    QList<QTextOption::Tab> tabs = format.tabPositions();
    for (QTextOption::Tab &tab : tabs)
        tab.position -= format.leftMargin() + format.textIndent();
    option.setTabs(tabs);
    layout->setTextOption(option);
    const double left = _padding + format.leftMargin();
    double right = _padding + format.rightMargin();
    if (format.hasProperty(LayoutManager::Impl::TailIndentProperty))
        right =
            std::max(_padding, _width - _padding -
                                   format.doubleProperty(LayoutManager::Impl::TailIndentProperty));
    const double spacing =
        format.lineHeightType() == QTextBlockFormat::LineDistanceHeight ? format.lineHeight() : 0;
    // Qt counts the height of an attachment that did not fit on the line it was tried on,
    // and keeps a line's height when it is laid out again. Such lines are found, then the
    // paragraph is laid out again with the attachment flat while each of them is made: it
    // breaks alike, and the attachment keeps its height on its own line.
    std::vector<int> tried; // per line, the attachment it left (a layout offset), or -1
    double y = 0, used = 0;
    const QString text = block.text();
    for (int pass = 0; pass < 2 && (pass == 0 || !tried.empty()); ++pass) {
        y = used = 0;
        _flatObject = -1;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            const size_t n = size_t(line.lineNumber());
            const double indent = n == 0 ? format.textIndent() : 0;
            _flatObject = n < tried.size() ? tried[n] : -1;
            line.setPosition(QPointF(left + indent, y));
            // Setting the width is what makes Qt fill the line and call resizeInlineObject(), so
            // _flatObject must be set before it and is reset after. The minimum of 1 keeps the
            // width positive when the margins use up the container.
            line.setLineWidth(std::max(1.0, _width - left - right - indent));
            _flatObject = -1;
            const int end = line.textStart() + line.textLength();
            const int at = _owner.fromLayout(block, end);
            if (pass == 0 && line.textLength() > 0 && at < text.size() &&
                text.at(at) == QChar::ObjectReplacementCharacter) {
                tried.resize(n + 1, -1);
                tried[n] = end;
            }
            y += line.height() + spacing;
            used = std::max(used, line.cursorToX(end));
        }
        layout->endLayout();
    }
    info.height = y + format.bottomMargin();
    info.usedWidth = used;
    info.stale = false;
}

void DocumentLayout::ensureLayout()
{
    if (_tops.size() != _blocks.size() + 1)
        _tops.resize(_blocks.size() + 1);
    if (_stale > 0) {
        for (int n = 0; n < int(_blocks.size()); ++n)
            if (_blocks[size_t(n)].stale) {
                layoutBlock(n);
                --_stale;
                // A new height moves the blocks below, so the tops are summed again from the first
                // block laid out.
                _staleTops = std::min(_staleTops, n);
            }
        _stale = 0;
    }
    if (_staleTops < int(_blocks.size())) {
        // The top of the first outdated block depends only on the blocks above it and still holds.
        // With heights 10, 20 and 30 the tops are 0, 10, 30 and 60; a change in block 1 resumes
        // from 10.
        double top = _staleTops > 0 ? _tops[size_t(_staleTops)] : 0;
        for (size_t n = size_t(_staleTops); n < _blocks.size(); ++n) {
            _tops[n] = top;
            top += _blocks[n].height;
        }
        _tops[_blocks.size()] = top;
        _staleTops = int(_blocks.size());
    }
}

int DocumentLayout::blockAtY(double y) const
{
    if (_blocks.empty())
        return -1;
    // Finds the last block whose top is not below y, leaving out the total at the end. With tops
    // 0, 10 and 30, y = 10 gives block 1, a negative y block 0 and y = 99 block 2.
    auto it = std::upper_bound(_tops.begin(), _tops.end() - 1, y);
    return std::max(0, int(it - _tops.begin()) - 1);
}

double DocumentLayout::usedWidth() const
{
    double used = 0;
    for (const Block &b : _blocks)
        used = std::max(used, b.usedWidth);
    // The line ends were measured from the container's left edge and include the left padding, so
    // only the right one is added.
    return used > 0 ? used + _padding : 0;
}

QSizeF DocumentLayout::documentSize() const
{
    return QSizeF(_width, height());
}

QRectF DocumentLayout::frameBoundingRect(QTextFrame *) const
{
    return QRectF(QPointF(0, 0), documentSize());
}

QRectF DocumentLayout::blockBoundingRect(const QTextBlock &block) const
{
    const int n = block.blockNumber();
    // An invalid block has number -1; it and blocks without a computed top get an empty rectangle.
    if (n < 0 || size_t(n) + 1 >= _tops.size())
        return {};
    return QRectF(0, _tops[size_t(n)], _width, _blocks[size_t(n)].height);
}

int DocumentLayout::hitTest(const QPointF &point, Qt::HitTestAccuracy) const
{
    return int(_owner.q.characterIndexForPoint(core::Point(point.x(), point.y())));
}

void DocumentLayout::draw(QPainter *painter, const PaintContext &)
{
    // Qt's own painting of the mirror, for Qt callers only; the platform draws through the
    // layout manager.
    ensureLayout();
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        b.layout()->draw(painter, QPointF(0, _tops[size_t(b.blockNumber())]));
}

} // namespace ui
