#pragma once

#include <formula/TessalineExport.h>

#include "ParentPart.h"

#include <QString>

#include <optional>

namespace tessaline {

class TextPart;

// The editable horizontal row of a formula: the root of every formula and every slot of the
// two-dimensional parts (base and exponent, numerator and denominator, the rows of a vector,
// the cells of a matrix ...). Its children stand side by side, spaced by their kinds, with
// their baselines on one line, or their middle lines on one axis when a child without a
// baseline reaches higher than the text.
//
// Editing: the keystrokes arrive at handleStroke and go down the chain of active children to
// the part that holds the cursor. In CACTIVATED the cursor stands before the child
// currentIndex (the number of children: at the end); in PACTIVATED the child currentIndex
// takes the keystrokes first. Letters and operator signs become parts of their own, digits
// collect in one number, and a run of letters that ends in the name of a function becomes
// that function as soon as it is typed (the chooser asks when it ends in several).
//
// Layout, spacing and the vertical pass compute in 32-bit floats; an empty row is the
// dashed box (2/3 fs, fs) the user types into, fs being defaultFontSize. The MathML is one
// expression tree built from the flat row by operator precedence. A function name without an
// argument of its own (sin raised to a power, a name standing last) is written as an
// identifier ("<ci>sin</ci>") and reads back as the name; an operator without its operands
// is left out, and a row that keeps nothing writes none.
class TESSALINE_EXPORT ExpressionPart : public ParentPart
{
    CORE_OBJECT(ExpressionPart)
public:
    ExpressionPart();
    ~ExpressionPart() override;

    // The children become the parts that the MathML reader makes of the text (none for a
    // text it cannot read).
    void setMathml(const QString &mathml);
    // The row as one expression tree; a null text for none.
    QString mathml() override;

    // Lays the row out when its size is not valid.
    FloatSize size() override;
    // Of the last layout; they do not lay out.
    float middleline() override { return _middleline; }
    float ascender() override { return _ascender; }
    bool hasAscender() override { return _hasAscender; }
    // Of the only child, when there is exactly one.
    bool hasCapHeight() override;
    float capHeight() override;
    // Exactly one child, a SubPart.
    [[nodiscard]] bool isSubPart() const;
    // Empty, or exactly one child, a TextPart.
    [[nodiscard]] bool isTextPart() const;

    // The gap between two neighbours, by their kinds.
    [[nodiscard]] float displacementBetweenAnd(Part *left, Part *right) const;
    [[nodiscard]] float identifierShift() const { return 0.2f * defaultFontSize(); }
    [[nodiscard]] float operatorShift() const { return 0.4f * defaultFontSize(); }
    [[nodiscard]] float relationShift() const { return 1.2f * defaultFontSize(); }
    // The x of the last "=" child; none without one. Lays the row out first.
    [[nodiscard]] std::optional<float> leftMarginToCompareSymbol();

    // The background when focused (the dashed frame when empty), the children, and in
    // CACTIVATED the red cursor.
    void drawWithFrameInView(const FloatRect &frame) override;

    bool handleStroke(const core::Ref<QYStroke> &stroke) override;
    // Types the printable stroke as a new text part at the index; false (the row as it was,
    // the cursor at the index) when the new part does not take it.
    bool handleStrokeInTextPartAtIndex(const core::Ref<QYStroke> &stroke, qsizetype index);
    // Turns the run of letters and function names ending at the index into a function part
    // when it ends in a function name.
    void checkForFunctionsAtIndex(qsizetype index);
    // Deactivates the active child; the cursor stands before the child at the index.
    void setCursorToIndex(qsizetype index);
    // A text part that is not a number is entered (false: the cursor stands before it);
    // any other child is activated as it says. PACTIVATED on true.
    bool activatePartAtIndexFromLeftDeep(qsizetype index, bool fromLeft, bool deep) override;

private:
    bool handleFocusedStroke(const core::Ref<QYStroke> &stroke);
    bool handleActiveStroke(const core::Ref<QYStroke> &stroke);
    bool handleCursorStroke(const core::Ref<QYStroke> &stroke);
    // Types over a selection (the whole row, or the active child) only when a new text part
    // takes the character, so a refused one leaves the selection as it was.
    bool replaceRangeByTyping(qsizetype location, qsizetype length,
                              const core::Ref<QYStroke> &stroke);
    // The base goes into a new power's base row; the one announced is the base row from
    // the cursor, the raised part itself when it was the active one.
    void raiseToPower(const core::Ref<Part> &base, const core::Ref<Part> &announced);
    void makeSubscript();
    void insertAndEnter(const core::Ref<Part> &part, bool announce);
    void layOut();

    float _middleline = 0.0f;
    float _ascender = 0.0f;
    bool _hasAscender = false;
    std::optional<float> _leftMarginToCompareSymbol;
};

} // namespace tessaline
