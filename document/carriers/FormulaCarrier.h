#pragma once

#include <formula/TessalineExport.h>

#include <document/bodytext/PropertyCarrier.h>

#include <formula/parts/FloatGeometry.h>

#include <QString>

#include <optional>

namespace tessaline {

class ExpressionPart;
class Formula;
class FormulaCell;
class FormulaRelayoutProtocol;
class QYStroke;
enum SELSTATUS : int32_t;

// A formula in a body text: one attachment character whose cell shows the formula root, an
// expression row built from the MathML of the formula element. The carrier holds the stored
// Formula (its key and place among the body's properties), makes the row when woken, follows
// the row's change notices (a new size goes to the cell, the observer lays the character out
// again) and writes the row's MathML back when shut down.
class TESSALINE_EXPORT FormulaCarrier : public PropertyCarrier
{
    CORE_OBJECT(FormulaCarrier)
public:
    FormulaCarrier();
    ~FormulaCarrier() override;

    static inline const int numberOfSpacesToLabel = 2;

    QString propertyTag() const override { return QStringLiteral("formula"); }
    QString attributeName() const override;
    void initWithBody(const core::Ref<Body> &body) override;
    void initWithBodyAttributesUnarchiver(const core::Ref<Body> &body,
                                          const core::Ref<core::Dictionary> &attributes,
                                          ObjectUnarchiverProtocol *unarchiver) override;
    bool awakeInRangeAttributedStringTextViewLength(core::Range range,
                                                    core::MutableAttributedString &string,
                                                    ui::TextView *textView,
                                                    qsizetype *length) override;
    void shutdownInRangeAttributedStringLengthPrimaryKey(core::Range range,
                                                         core::MutableAttributedString &string,
                                                         qsizetype *length,
                                                         const core::Id &primaryKey) override;
    // NO: a formula is deleted as a character, never unwrapped into text.
    bool removeInRangeAttributedStringTextView(core::Range, core::MutableAttributedString &,
                                               ui::TextView *) override
    {
        return false;
    }
    core::Ref<keelstone::FBObject> property() override;
    [[nodiscard]] const core::Ref<Formula> &formula() const { return _formula; }
    QString replacementForAttributedStringLatexGenerator(const core::Ref<core::AttributedString> &,
                                                         LaTeXGeneratorProtocol &) override;
    // Formulas are written by the HTML generation itself.
    QString replacementForAttributedStringHtmlGenerator(const core::Ref<core::AttributedString> &,
                                                        HTMLGeneratorProtocol &) override;

    // Not owned: the observer clears itself when it goes away.
    void setObserver(FormulaRelayoutProtocol *observer) { _observer = observer; }
    [[nodiscard]] FormulaRelayoutProtocol *observer() const { return _observer; }

    [[nodiscard]] const core::Ref<ExpressionPart> &part() const { return _part; }
    [[nodiscard]] FormulaCell *cell() const;
    // Passed on to the row only when it changes.
    void setTextFormula(bool flag);
    [[nodiscard]] bool isTextFormula() const { return _textFormula; }
    [[nodiscard]] bool isTextPart() const;
    // The flag alone: the label characters are the normalisation's.
    void setNumbered(bool flag) { _isNumbered = flag; }
    [[nodiscard]] bool isNumbered() const { return _isNumbered; }
    void setBorderWidthMargin(float width, float margin);
    // From the formula's left edge to its comparison sign; none without one.
    [[nodiscard]] std::optional<float> leftMarginToCompareSymbol() const;
    [[nodiscard]] FloatSize size() const;

    // The editor entering and leaving the formula.
    void setStatus(SELSTATUS status);
    // YES for no stroke, else the row's answer.
    bool handleStroke(const core::Ref<QYStroke> &stroke);
    // The Formula's "propertyId".
    [[nodiscard]] core::Id sourceKey() const;
    [[nodiscard]] QString latexRepresentation() const;

private:
    void handleNotification();
    void takeSizeFromPart();

    core::Ref<ExpressionPart> _part;
    FormulaRelayoutProtocol *_observer = nullptr; // not owned
    core::Ref<Formula> _formula;
    bool _isNumbered = false;
    bool _textFormula = false;
    // Stored MathML the reader refused: written back unchanged until the user types into the
    // formula, so that a save for another edit does not lose it.
    QString _unreadMathml;
    // The key of an element whose stored object could not be looked up (a body outside any
    // editing context): written back as it was.
    core::Id _elementKey;
};

} // namespace tessaline
