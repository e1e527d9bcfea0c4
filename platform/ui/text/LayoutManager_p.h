#pragma once

#include "LayoutManager.h"

#include <platform/core/values/Geometry.h>

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextFormat>
#include <QTextLayout>

#include <map>
#include <vector>

namespace core {
class Dictionary;
}

namespace ui {

class ParagraphStyle;
class TextAttachment;

// The mirror's own layout: each block laid out with its QTextLayout to the container's
// width, block heights kept with their running tops, and only blocks marked stale laid out
// again, when asked (ensureLayout). Positions are those of the container, flipped.
class DocumentLayout final : public QAbstractTextDocumentLayout
{
public:
    DocumentLayout(QTextDocument *document, LayoutManager::Impl &owner);

    void draw(QPainter *painter, const PaintContext &context) override;
    int hitTest(const QPointF &point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;
    QRectF blockBoundingRect(const QTextBlock &block) const override;

    // A width that does not change keeps the layout.
    void setWidth(double width, double padding);
    [[nodiscard]] double width() const { return _width; }
    [[nodiscard]] double padding() const { return _padding; }
    void invalidateBlocks(int first, int last);
    void ensureLayout();
    [[nodiscard]] bool isLaidOut() const
    {
        return _stale == 0 && _staleTops == int(_blocks.size());
    }
    // Valid after ensureLayout.
    [[nodiscard]] double blockTop(int block) const { return _tops[size_t(block)]; }
    [[nodiscard]] int blockAtY(double y) const;
    [[nodiscard]] double height() const { return _tops.empty() ? 0 : _tops.back(); }
    [[nodiscard]] double usedWidth() const;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;
    void resizeInlineObject(QTextInlineObject item, int position,
                            const QTextFormat &format) override;
    void positionInlineObject(QTextInlineObject, int, const QTextFormat &) override {}
    void drawInlineObject(QPainter *, const QRectF &, QTextInlineObject, int,
                          const QTextFormat &) override
    {
    }

private:
    struct Block
    {
        double height = 0;
        double usedWidth = 0;
        bool stale = true;
    };
    void layoutBlock(int number);

    LayoutManager::Impl &_owner;
    std::vector<Block> _blocks;
    std::vector<double> _tops; // _tops[n] is block n's top; one more for the end
    int _stale = 0;            // blocks to lay out
    int _staleTops = 0;        // _tops is right up to this block
    double _width = 0;
    double _padding = 0;
    int _flatObject = -1; // the attachment laid out without height, by its offset in the layout
};

class LayoutManager::Impl
{
public:
    explicit Impl(LayoutManager &q);

    // The object type and property that mark an attachment in the mirror.
    static constexpr int AttachmentObjectType = QTextFormat::UserObject + 1;
    static constexpr int AttachmentKeyProperty = QTextFormat::UserProperty + 1;
    static constexpr int TailIndentProperty = QTextFormat::UserProperty + 2;

    void rebuild();
    // One pass of the storage: the regions it changed are written again.
    void apply(core::Range newRange, qsizetype delta);
    // Replaces the mirror's characters at old by the storage's at range, in one edit block.
    void replace(core::Range old, core::Range range);
    [[nodiscard]] QTextCharFormat charFormat(const core::Ref<core::Dictionary> &attributes) const;
    [[nodiscard]] static QTextBlockFormat blockFormat(const ParagraphStyle *style);
    // The formats of the mirror's paragraphs from..to, whose characters are the storage's
    // at offset further on.
    void refreshBlockFormats(qsizetype from, qsizetype to, qsizetype offset);

    [[nodiscard]] TextAttachment *attachmentAt(qsizetype index) const;
    // The cells of the file are laid out again and their view follows.
    void pictureArrived(const core::Object *fileWrapper);
    // The size an attachment is shown at, scaled to the width; the depth below the baseline.
    [[nodiscard]] core::Size attachmentSize(TextAttachment *attachment, double width,
                                            double *depth) const;
    [[nodiscard]] TextContainer *container() const;
    void syncWidth();
    // The line holding the character (which must be in the text), and its block.
    struct LinePlace
    {
        QTextBlock block;
        QTextLine line;
        double top = 0; // the block's top
    };
    [[nodiscard]] LinePlace lineAt(qsizetype index);
    // Offsets in a paragraph between its characters and its layout, which holds the preedit
    // text too.
    [[nodiscard]] int toLayout(const QTextBlock &block, int offset) const
    {
        return block.blockNumber() == preeditBlock && offset >= preeditPosition
                   ? offset + preeditLength
                   : offset;
    }
    [[nodiscard]] int fromLayout(const QTextBlock &block, int offset) const
    {
        return block.blockNumber() == preeditBlock && offset >= preeditPosition
                   ? std::max(preeditPosition, offset - preeditLength)
                   : offset;
    }
    // The characters of a line: with its paragraph's separator when it is the last line,
    // or without.
    [[nodiscard]] core::Range lineRange(const QTextBlock &block, const QTextLine &line,
                                        bool withSeparator = true) const;
    [[nodiscard]] LinePlace lineAtY(double y);

    LayoutManager &q;
    QTextDocument doc;
    DocumentLayout *layout; // not owned: the document owns its layout
    std::map<const TextAttachment *, std::pair<core::Ref<TextAttachment>, core::Size>> sizes;
    int preeditBlock = -1;
    int preeditPosition = 0;
    int preeditLength = 0;
};

} // namespace ui
