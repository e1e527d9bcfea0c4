#pragma once

#include <platform/ui/UIExport.h>
#include <platform/ui/graphics/ImageScaling.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

#include <QString>

#include <memory>
#include <vector>

class QTextDocument;

namespace ui {

class TextContainer;
class TextStorage;

// Lays out a text storage in its text container and draws it. The layout manager keeps a
// private mirror document of its own, which it alone writes: one character per character
// of the storage, so glyph and character indexes are the same. Fonts reach the mirror at
// pixel size = point size; sizes are points. Only paragraphs a pass touched are laid out
// again, when geometry or drawing next asks. Coordinates are those of the text container,
// flipped (origin top left, y downward), as in the text view that shows it. The storage
// owns its layout managers and the layout manager its containers; the storage is not
// owned (it clears itself on going away).
class UI_EXPORT LayoutManager : public core::Object
{
    CORE_OBJECT(LayoutManager)
public:
    LayoutManager();
    ~LayoutManager() override;

    [[nodiscard]] TextStorage *textStorage() const { return _textStorage; }
    // Called by the storage; the mirror takes its whole text.
    void setTextStorage(TextStorage *storage);
    [[nodiscard]] const std::vector<core::Ref<TextContainer>> &textContainers() const
    {
        return _containers;
    }
    // Only the first container lays out text.
    void addTextContainer(const core::Ref<TextContainer> &container);
    void textContainerChangedGeometry(TextContainer *container);

    // The storage's call at the end of each pass: the change reaches the mirror.
    virtual void textStorageEditedRangeChangeInLengthInvalidatedRange(TextStorage *storage,
                                                                      unsigned mask,
                                                                      core::Range newRange,
                                                                      qsizetype delta,
                                                                      core::Range invalidated);

    [[nodiscard]] qsizetype numberOfGlyphs() const;
    [[nodiscard]] core::Range glyphRangeForCharacterRange(core::Range range,
                                                          core::Range *actualCharacterRange) const;
    [[nodiscard]] core::Range characterRangeForGlyphRange(core::Range range,
                                                          core::Range *actualGlyphRange) const;
    [[nodiscard]] qsizetype characterIndexForGlyphAtIndex(qsizetype glyphIndex) const;
    // The glyph under the point, else the nearest one (no fraction).
    [[nodiscard]] qsizetype glyphIndexForPointInTextContainer(core::Point point,
                                                              TextContainer *container);
    [[nodiscard]] core::Rect boundingRectForGlyphRangeInTextContainer(core::Range range,
                                                                      TextContainer *container);
    // The whole line's rectangle across the container; the range receives its glyphs.
    [[nodiscard]] core::Rect lineFragmentRectForGlyphAtIndexEffectiveRange(qsizetype glyphIndex,
                                                                           core::Range *range);
    [[nodiscard]] core::Rect lineFragmentUsedRectForGlyphAtIndexEffectiveRange(qsizetype glyphIndex,
                                                                               core::Range *range);
    [[nodiscard]] core::Rect usedRectForTextContainer(TextContainer *container);
    // The size the attachment at the glyph is shown at; {-1, -1} where there is none.
    [[nodiscard]] core::Size attachmentSizeForGlyphAtIndex(qsizetype glyphIndex);
    void setAttachmentSizeForGlyphRange(core::Size size, core::Range glyphRange);
    [[nodiscard]] ImageScaling defaultAttachmentScaling() const { return _scaling; }
    void setDefaultAttachmentScaling(ImageScaling scaling);
    void invalidateLayoutForCharacterRange(core::Range range);
    void ensureLayoutForTextContainer(TextContainer *container);

    // The character's box and, for a point, the nearest place between characters.
    [[nodiscard]] core::Rect rectForCharacterAtIndex(qsizetype index);
    [[nodiscard]] qsizetype characterIndexForPoint(core::Point point);

    // Input-method text shown at the position without being part of the text (empty: none).
    void setPreeditText(qsizetype position, const QString &text);
    [[nodiscard]] const QString &preeditText() const { return _preedit; }

    // Into the current graphics context (nothing without one), the container's origin at
    // the point: the background colours of the range, then its glyphs and attachment
    // cells, each cell by drawWithFrame:inView: with the container's text view.
    void drawBackgroundForGlyphRangeAtPoint(core::Range glyphRange, core::Point origin);
    void drawGlyphsForGlyphRangeAtPoint(core::Range glyphRange, core::Point origin);

    // Inside the platform and for tests: the mirror document.
    [[nodiscard]] const QTextDocument &mirror() const;

    class Impl;

private:
    TextStorage *_textStorage = nullptr; // not owned: the storage owns its layout managers
    std::vector<core::Ref<TextContainer>> _containers;
    ImageScaling _scaling = ImageScaling::ProportionallyDown;
    QString _preedit;
    std::unique_ptr<Impl> d;
};

} // namespace ui
