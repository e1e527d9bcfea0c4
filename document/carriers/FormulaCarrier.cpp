/*
 * Turns a stored formula element into an editable expression row and back into text. Waking reads
 * the MathML out of a text range, builds the row and its cell, and puts an attachment character
 * (with a label when numbered) in its place; shutdown writes a formula element over the range
 * again. In between, the row reports changes through the notification centre, and the carrier
 * refreshes the cell before it tells its observer. Initialisation comes before waking, because the
 * label needs both the stored Formula and the numbering flag.
 */
#include "FormulaCarrier.h"

#include "CarrierSupport_p.h"
#include "FormulaCell.h"
#include "FormulaRelayoutProtocol.h"

#include <document/model/Body.h>
#include <document/model/Formula.h>
#include <document/text/TextAttributeNames.h>

#include <formula/parts/ExpressionPart.h>
#include <formula/strokes/QYStroke.h>

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace tessaline {

FormulaRelayoutProtocol::~FormulaRelayoutProtocol() = default;

CORE_DEFINE_CLASS(FormulaCarrier, PropertyCarrier, "FormulaCarrier") {}

FormulaCarrier::FormulaCarrier() = default;

FormulaCarrier::~FormulaCarrier()
{
    // The registered block captures a bare "this", so the registration must not outlive the
    // carrier.
    core::NotificationCenter::defaultCenter()->removeObserver(this);
}

QString FormulaCarrier::attributeName() const
{
    return QYFormulaAttributeName;
}

void FormulaCarrier::initWithBody(const core::Ref<Body> &body)
{
    _formula = core::cast<Formula>(newPropertyOfBody(body.get(), QStringLiteral("Formula")));
}

void FormulaCarrier::initWithBodyAttributesUnarchiver(const core::Ref<Body> &body,
                                                      const core::Ref<core::Dictionary> &attributes,
                                                      ObjectUnarchiverProtocol *unarchiver)
{
    if (!attributes)
        return;
    _formula = core::cast<Formula>(
        propertyForElement(body.get(), *attributes, unarchiver, QStringLiteral("Formula")));
    // The key is kept only when the lookup gave no Formula. sourceKey() stays empty in that case,
    // as it asks the Formula alone.
    if (!_formula)
        _elementKey = attributes->objectForKey(QStringLiteral("propertyId"));
    // A number above 0 means numbered: "1" and "2" do, "0" and "-1" do not. Shutdown writes the
    // flag back as 1 or 0.
    _isNumbered = core::String(core::textOf(attributes->objectForKey(QStringLiteral("isNumbered"))))
                      .intValue() > 0;
}

FormulaCell *FormulaCarrier::cell() const
{
    // Null without a cell and also for a cell of another class, so callers test the result.
    return dynamic_cast<FormulaCell *>(attachmentCell().get());
}

void FormulaCarrier::takeSizeFromPart()
{
    // Needs a part. The row's suggestion is applied before size and baseline are read, so both
    // describe the row with that setting in force.
    _part->useVectorSublines(_part->suggestedVectorSublines());
    if (FormulaCell *formulaCell = cell()) {
        formulaCell->setCellSize(_part->size());
        formulaCell->setBaselineOffset(_part->baselineOffset());
    }
}

bool FormulaCarrier::awakeInRangeAttributedStringTextViewLength(
    core::Range range, core::MutableAttributedString &string, ui::TextView *, qsizetype *length)
{
    // Copied out first, because the same range is overwritten further down.
    const QString mathml = string.string().mid(range.location, range.length);
    setAttachmentCell(core::make<FormulaCell>());
    // Waking may happen more than once; without this, the registration for the previous part would
    // stay beside the new one.
    core::NotificationCenter::defaultCenter()->removeObserver(this);
    _part = core::make<ExpressionPart>();
    _part->setMathml(mathml);
    // The flag may have been set before there was a part, when setTextFormula() could only store
    // it.
    if (_textFormula)
        _part->setTextFormula(true);
    // Cleared first, so that text from an earlier waking cannot be written back. Text that is not
    // blank but yields no parts was not understood and is kept; a blank formula has no parts
    // either, but holds nothing to preserve.
    _unreadMathml.clear();
    if (_part->numberOfParts() == 0 && !mathml.trimmed().isEmpty())
        _unreadMathml = mathml;
    // Done before the observer is added, so a notice raised while measuring does not reach
    // handleNotification().
    takeSizeFromPart();
    core::NotificationCenter::defaultCenter()->addObserver(
        this, PartModifiedNotification, _part.get(),
        [this](const core::Ref<core::Notification> &) { handleNotification(); });

    string.beginEditing();
    const core::Ref<core::MutableDictionary> attributes =
        attributesToWakeAt(string, range.location);
    auto run = core::MutableAttributedString::with(QString(ui::AttachmentCharacter), attributes);
    run->addAttribute(ui::AttachmentAttributeName, core::Id(this), core::Range(0, 1));
    // A formula without stored object (an element without key) has nothing to number by.
    if (_isNumbered && _formula) {
        // With two tabs the run has six characters: 0 the attachment, 1 and 2 the tabs, 3 "(", 4 a
        // space, 5 ")".
        run->appendAttributedString(core::AttributedString::with(
            QString(numberOfSpacesToLabel, u'\t') + QStringLiteral("( )"), attributes));
        // Index of the opening bracket, 3 here. The label attribute goes on the space after it, at
        // 4, and the label space attribute on 1 to 5, which is all but the attachment.
        const qsizetype label = 1 + numberOfSpacesToLabel;
        run->addAttribute(QYLabelAttributeName, _formula, core::Range(label + 1, 1));
        run->addAttribute(QYLabelSpaceAttributeName, _formula,
                          core::Range(1, numberOfSpacesToLabel + 3));
        // The formula and its label are one attachment to the line's shape.
        run->addAttribute(QYAttachmentAttributeName, _formula, core::Range(0, run->length()));
    }
    // Covers the label too: six characters when numbered, one otherwise.
    run->addAttribute(QYFormulaAttributeName, core::Id(this), core::Range(0, run->length()));
    const qsizetype runLength = run->length();
    string.replaceCharactersInRangeWithAttributedString(range, run);
    string.endEditing();
    // The run rarely has the length of the MathML it replaces, so the caller needs this to find
    // the text that follows.
    if (length)
        *length = runLength;
    return true;
}

void FormulaCarrier::shutdownInRangeAttributedStringLengthPrimaryKey(
    core::Range range, core::MutableAttributedString &string, qsizetype *length,
    const core::Id &givenKey)
{
    // A key from the caller wins over the one remembered from the element. The Formula's own key
    // is not consulted, so it has to come in as givenKey. With neither, the element is written
    // without a propertyId.
    const core::Id primaryKey = givenKey ? givenKey : _elementKey;
    QString mathml = _unreadMathml;
    // Unread text goes first: the part made from it is empty, and its MathML would replace the
    // stored formula.
    if (mathml.isEmpty() && _part)
        mathml = _part->mathml();
    const QString head = primaryKey
                             ? QStringLiteral("<formula propertyId=%1 isNumbered=%2>")
                                   .arg(core::textOf(primaryKey))
                                   .arg(_isNumbered ? 1 : 0)
                             : QStringLiteral("<formula isNumbered=%1>").arg(_isNumbered ? 1 : 0);
    const QString text = head + mathml + QStringLiteral("</formula>");
    string.replaceCharactersInRange(range, text);
    if (length)
        *length = text.size();
}

core::Ref<keelstone::FBObject> FormulaCarrier::property()
{
    return _formula;
}

QString FormulaCarrier::replacementForAttributedStringLatexGenerator(
    const core::Ref<core::AttributedString> &, LaTeXGeneratorProtocol &)
{
    return latexRepresentation();
}

QString FormulaCarrier::replacementForAttributedStringHtmlGenerator(
    const core::Ref<core::AttributedString> &, HTMLGeneratorProtocol &)
{
    return {};
}

void FormulaCarrier::setTextFormula(bool flag)
{
    if (flag == _textFormula)
        return;
    _textFormula = flag;
    if (_part)
        _part->setTextFormula(flag);
}

bool FormulaCarrier::isTextPart() const
{
    return _part && _part->isTextPart();
}

void FormulaCarrier::setBorderWidthMargin(float width, float margin)
{
    if (FormulaCell *formulaCell = cell())
        formulaCell->setBorderWidthMargin(width, margin);
}

std::optional<float> FormulaCarrier::leftMarginToCompareSymbol() const
{
    return _part ? _part->leftMarginToCompareSymbol() : std::nullopt;
}

FloatSize FormulaCarrier::size() const
{
    return _part ? _part->size() : FloatSize{};
}

void FormulaCarrier::setStatus(SELSTATUS status)
{
    if (_part)
        _part->setStatus(status);
}

bool FormulaCarrier::handleStroke(const core::Ref<QYStroke> &stroke)
{
    if (!stroke)
        return true;
    if (!_part)
        return false;
    // From the first keystroke on, the row is what the user sees and edits.
    _unreadMathml.clear();
    return _part->handleStroke(stroke);
}

core::Id FormulaCarrier::sourceKey() const
{
    return _formula ? _formula->valueForKey(QStringLiteral("propertyId")) : core::Id();
}

QString FormulaCarrier::latexRepresentation() const
{
    return _part ? _part->latexRepresentation() : QString();
}

void FormulaCarrier::handleNotification()
{
    // Read before takeSizeFromPart(), which measures the row again. A notice that leaves the size
    // valid still reaches the observer, with edited false.
    const bool edited = !_part->isSizeValid();
    if (edited)
        takeSizeFromPart();
    // Comes after the cell has its new size, since the observer lays the character out by that
    // cell.
    if (_observer)
        _observer->relayoutFormulaEdited(this, edited);
}

} // namespace tessaline
