#pragma once

#include <formula/TessalineExport.h>

#include "Part.h"
#include "RectObject.h"

#include <platform/core/values/Array.h>
#include <platform/core/values/Geometry.h>

#include <vector>

namespace tessaline {

// A part with an ordered list of children (the rows, slots, stacks and blocks of a formula):
// the child array owns them, and the parent observes each child's "PartModifiedNotification"
// while it is a child. One child may be active (_currentIndex, -1 for none); it receives the
// keystrokes while the parent is PACTIVATED, and the arrow keys move the activation among
// the children and out to the parent.
//
// The structural operations (appendPart to removeAllParts) take their indexes from the
// caller unchecked: an index outside the children raises NSRangeException from the child
// array, before anything changed. They neither invalidate the size nor schedule a notice,
// nor change the active index, the children's font size or their text-formula flag; the
// operation that edits the tree does that. The subclasses' layouts fill _rects, one frame
// per laid-out child in child order, relative to the parent's frame origin.
class TESSALINE_EXPORT ParentPart : public Part
{
    CORE_OBJECT(ParentPart)
public:
    ParentPart();
    ~ParentPart() override;

    // Its own size, then the same size to every child.
    void setFontSize(float fontSize) override;
    // Its own flag, then the same flag to every child.
    void setTextFormula(bool flag) override;
    // The level to every child, then its own (with its change notice).
    void setLevel(int16_t level) override;

    [[nodiscard]] bool isEmpty() const { return _parts->isEmpty(); }
    // The children, in order; the parent owns the array.
    [[nodiscard]] const core::Ref<core::MutableArray> &parts() const { return _parts; }
    void appendPart(const core::Ref<Part> &part);
    // Inserts the child, gives it the parent's level and observes it.
    void insertPartAtIndex(const core::Ref<Part> &part, qsizetype index);
    void removeLastPart();
    void removePartAtIndex(qsizetype index);
    // Stops observing the part and removes it (nothing for a stranger).
    void removePart(const core::Ref<Part> &part);
    // Nothing when the old part is not a child.
    void replacePartWithPart(const core::Ref<Part> &oldPart, const core::Ref<Part> &newPart);
    void replacePartAtIndexWithPart(qsizetype index, const core::Ref<Part> &part);
    void replacePartsInRangeWithPart(core::Range range, const core::Ref<Part> &part);
    // removeAllParts, then each part of the array (which holds parts only) at its index.
    void setParts(const core::Ref<core::Array> &parts);
    void removeAllParts();

    // Deactivates the active child, makes the index active and activates that child; false
    // (the index stays set) when the child declines or there is none. PACTIVATED on true.
    virtual bool activatePartAtIndexFromLeftDeep(qsizetype index, bool fromLeft, bool deep);
    // The child at the active index; nil when there is none.
    [[nodiscard]] core::Ref<Part> activePart() const;
    [[nodiscard]] qsizetype currentIndex() const { return _currentIndex; }
    // The child at the index; nil outside the children.
    [[nodiscard]] core::Ref<Part> partAtIndex(qsizetype index) const;
    [[nodiscard]] int numberOfParts() const { return int(_parts->count()); }
    // The child becomes active and selected (LFOCUSED); the child active before is left as
    // it is. Nothing for a stranger.
    void activatePart(const core::Ref<Part> &part);
    // The active child and then the parent are deactivated. Nothing for a stranger.
    void deactivatePart(const core::Ref<Part> &part);
    // Deep: the first (fromLeft) or last child is activated, not deep, and answers;
    // otherwise as Part.
    bool activateFromLeftDeep(bool fromLeft, bool deep) override;
    bool handleStroke(const core::Ref<QYStroke> &stroke) override;
    // Leaving PACTIVATED deactivates the active child; any status but CACTIVATED and
    // PACTIVATED clears the active index.
    void setStatus(SELSTATUS status) override;

    // The children's suggestions merged: for each row count, the larger line at each
    // position. Empty when no child suggests any.
    VectorSublines suggestedVectorSublines() override;
    // With entries: to every child, then the size goes invalid. Empty changes nothing.
    void useVectorSublines(const VectorSublines &sublines) override;

    // The child frames of the last layout, relative to this part, in child order.
    [[nodiscard]] const std::vector<core::Ref<RectObject>> &rects() const { return _rects; }

    // The children's LaTeX, in order, with nothing between.
    QString latexRepresentation() override;

protected:
    // The child at the index, which must exist.
    [[nodiscard]] Part *childAt(qsizetype index) const;
    [[nodiscard]] qsizetype indexOfChild(const Part *part) const;
    void setCurrentIndex(qsizetype index) { _currentIndex = index; }
    void observe(Part *child);
    void stopObserving(Part *child);
    // The child frames of a layout; the rectangle objects of the last layout take them where
    // nobody else holds them.
    void setRects(const std::vector<FloatRect> &rects);

    core::Ref<core::MutableArray> _parts;
    std::vector<core::Ref<RectObject>> _rects;
    qsizetype _currentIndex = -1;
};

} // namespace tessaline
