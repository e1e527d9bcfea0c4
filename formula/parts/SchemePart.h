#pragma once

#include <formula/TessalineExport.h>

#include "GlyphObject.h"
#include "ParentPart.h"
#include "PathObject.h"

#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Dictionary.h>

#include <QString>
#include <QStringList>

#include <vector>

namespace core {
class Array;
class Dictionary;
} // namespace core

namespace tessaline {

// What a class of scheme parts says of itself before any instance exists: how many slots a
// new part has, the qualifier elements the reader may hand over and the slot of each, the
// operation element it writes, and whether reading keeps a qualifier's slot in place.
// Registered as the class operations "numberOfChildren", "acceptedQualifiers" (nil for
// none), "tag" (nil for none) and "initWithArray:dictionary:".
struct SchemeClass
{
    int16_t numberOfChildren = 0;
    QStringList acceptedQualifiers;
    QString tag;
    // The slot of a qualifier; -1 for a name without one.
    int (*slotForQualifier)(QStringView name) = nullptr;
    // Rows that no array fills, below the highest slot filled, stay at their place as
    // empty rows (integrals and roots) instead of closing up.
    bool keepsSlotsInPlace = false;
};

// The base of the two-dimensional parts: a fixed number of slots (children, expression rows
// unless a subclass says otherwise), some filled from MathML qualifier elements, and the
// glyphs and lines the part draws itself (rebuilt by each layout). It writes itself as one
// "apply" element: the operation element of tag(), the qualifiers that have content, then
// the other slots in order. An empty plain slot that a plain slot with content follows
// writes "<ci></ci>" (which the reader reads back as an empty slot), so that the content
// after it keeps its slot.
//
// Drawing and moving go over the rectangles of the last layout: a slot that the layout does
// not place (a surplus plain slot) is written but neither drawn nor moved.
class TESSALINE_EXPORT SchemePart : public ParentPart
{
    CORE_OBJECT(SchemePart)
public:
    SchemePart();
    ~SchemePart() override;

    // A new empty slot row.
    [[nodiscard]] static core::Ref<ParentPart> newRow();

    // The description of the class (SchemePart's: no slots, no qualifiers, no tag), and of
    // this part's class.
    [[nodiscard]] static const SchemeClass &classDescription();
    [[nodiscard]] virtual const SchemeClass &schemeClass() const { return classDescription(); }
    [[nodiscard]] int16_t numberOfChildren() const { return schemeClass().numberOfChildren; }
    [[nodiscard]] const QString &tag() const { return schemeClass().tag; }

    // The qualifiers this part writes now, in writing order.
    [[nodiscard]] virtual QStringList qualifiers() const { return {}; }
    // The slot holding the qualifier; -1 when it has none.
    [[nodiscard]] int indexForQualifier(QStringView name) const;

    void addGlyphObject(const core::Ref<GlyphObject> &glyph) { _glyphObjects.push_back(glyph); }
    [[nodiscard]] const std::vector<core::Ref<GlyphObject>> &glyphObjects() const
    {
        return _glyphObjects;
    }
    [[nodiscard]] const std::vector<core::Ref<PathObject>> &pathObjects() const
    {
        return _pathObjects;
    }

    // A new size invalidates the layout, then reaches every slot.
    void setFontSize(float fontSize) override;
    void drawWithFrameInView(const FloatRect &frame) override;
    // Every glyph location, placed slot and path moves by the offsets.
    void translateXByYBy(float dx, float dy);
    QString mathml() override;

protected:
    // initWithArray:dictionary: of the class: the qualifiers' arrays at their slots, the
    // plain arrays in the lowest free slots, then empty rows up to numberOfChildren.
    void buildSlots(const SchemeClass &description, const core::Ref<core::Array> &plain,
                    const core::Ref<core::Dictionary> &qualified);
    // The slot's child, which must exist.
    [[nodiscard]] Part &slot(qsizetype index) const { return *childAt(index); }
    void clearDrawing();
    void setPath(const core::Ref<ui::BezierPath> &path);
    // The "apply" element from the MathML of every slot, in slot order.
    [[gnu::noinline]] QString assembleMathml(const std::vector<QString> &texts);

    std::vector<core::Ref<PathObject>> _pathObjects;
    std::vector<core::Ref<GlyphObject>> _glyphObjects;
};

} // namespace tessaline
