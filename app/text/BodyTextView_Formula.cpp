// The body text view's keys: keystrokes through the view's translator, entering and leaving
// formulas with the arrows, keyboard macros, and laying a formula out again after it changed.
#include "BodyTextView.h"

#include <app/application/AppStrings.h>

#include <document/carriers/EmphasisCarrier.h>
#include <document/model/Body.h>
#include <document/carriers/FormulaCarrier.h>
#include <document/settings/FBUserDefaults.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <formula/parts/Part.h>
#include <formula/strokes/IntHexExtension.h>
#include <formula/strokes/QYStroke.h>
#include <formula/strokes/QYStrokeManager.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/text/LayoutManager.h>
#include <platform/ui/text/TextAttachment.h>
#include <platform/ui/text/TextStorage.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <exception>

namespace quillary {

namespace {

// The reason of what was raised, shown as it stands.
QString reasonOf(const std::exception_ptr &raised)
{
    // The pointer must not be null: std::rethrow_exception requires a held exception, and keyDown
    // calls this only after testing it. A core::Exception is tried first so that its own reason is
    // used rather than a general what() text.
    try {
        std::rethrow_exception(raised);
    } catch (const core::Exception &exception) {
        return exception.reason();
    } catch (const std::exception &exception) {
        return QString::fromUtf8(exception.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace

// Gives a key either to handleKeyDown or to the platform text view, and shows anything thrown on
// the way in an alert instead of letting it leave the event handler.
void BodyTextView::keyDown(const core::Ref<ui::Event> &event)
{
    std::exception_ptr raised;
    try {
        const QString &characters = event->characters();
        // A key without characters, such as a dead key, begins input that only the platform view
        // can finish. The flag therefore sends the next key with characters there too, once, and
        // is then cleared before the call.
        if (characters.isEmpty()) {
            ui::TextView::keyDown(event);
            _handledBySuper = true;
        } else if (_handledBySuper) {
            _handledBySuper = false;
            ui::TextView::keyDown(event);
        } else if (!handleKeyDown(characters)) {
            ui::TextView::keyDown(event);
        }
    } catch (...) {
        // The exception is only stored here; the modal alert runs after the catch block has ended.
        raised = std::current_exception();
    }
    // The reason goes in as an argument to "%@", so a percent sign inside it is not read as a
    // format directive.
    if (raised)
        ui::runAlertPanel(core::InstallPaths::processName(),
                          core::format(QStringLiteral("%@"), reasonOf(raised)),
                          localizedString(QStringLiteral("OK")), {}, {});
}

// Returns true when the key is used up and false when keyDown must pass it to the platform view.
// The order is translator, then the current formula, then the arrows and macros of the plain text.
bool BodyTextView::handleKeyDown(const QString &characters)
{
    // Read before anything changes: leaving a formula lays the text out again, and the caret
    // positions below are counted from this value.
    const qsizetype p = selectedRange().location;
    ui::TextStorage &text = *textStorage();
    const core::Ref<tessaline::QYStroke> stroke =
        _strokeManager->strokeForKeyDownFormulaMode(characters, bool(_currentAttachment));
    // The translator gave no stroke for this key; it is used up without typing anything.
    if (!stroke)
        return true;
    // An active formula is asked first. The arrows leave it only when it declines them.
    if (tessaline::FormulaCarrier *formula = currentFormula())
        if (formula->handleStroke(stroke))
            return true;
    const char16_t code = stroke->strokecode();
    if (_currentAttachment) {
        if (code == tessaline::LeftArrowKey) {
            leaveAttachment(_currentAttachment.get());
            // Entering from either side puts the caret at the index of the attachment. For a
            // formula at index 4, leaving to the left keeps 4, before it, and leaving to the right
            // gives 5, after it.
            setSelectedRange({p, 0});
        } else if (code == tessaline::RightArrowKey) {
            leaveAttachment(_currentAttachment.get());
            setSelectedRange({std::min(p + 1, text.length()), 0});
        }
        // A stroke that the formula declined is still used up, so it cannot edit the body text
        // around an active formula.
        return true;
    }
    switch (code) {
    case tessaline::LeftArrowKey: {
        if (p <= 0)
            return false;
        // The character left of the caret is at p - 1. With any other character there the platform
        // view makes its ordinary move.
        const core::Ref<ui::TextAttachment> attachment =
            tessaline::textAttachementAtIndex(text, p - 1);
        auto *formula = dynamic_cast<tessaline::FormulaCarrier *>(attachment.get());
        if (!formula)
            return false;
        // The flag false means entry at the right end, the side the caret came from. The selection
        // then moves from p to p - 1, onto the attachment itself.
        enterAttachmentFromLeft(formula, false);
        setSelectedRange({p - 1, 0});
        return true;
    }
    case tessaline::RightArrowKey: {
        if (p >= text.length())
            return false;
        const core::Ref<ui::TextAttachment> attachment = tessaline::textAttachementAtIndex(text, p);
        // No selection change is needed here, because p is already the index of the attachment to
        // the right of the caret.
        return attachment && enterAttachmentFromLeft(attachment.get(), true);
    }
    case tessaline::matrixStroke:
        return insertMacro(stroke);
    default:
        return false;
    }
}

tessaline::FormulaCarrier *BodyTextView::currentFormula() const
{
    return dynamic_cast<tessaline::FormulaCarrier *>(_currentAttachment.get());
}

// Despite the name, fromLeft chooses the side: true enters at the left end, false at the right. An
// attachment that is not a formula is refused with false, and the view's state stays as it was.
bool BodyTextView::enterAttachmentFromLeft(ui::TextAttachment *attachment, bool fromLeft)
{
    auto *formula = dynamic_cast<tessaline::FormulaCarrier *>(attachment);
    if (!formula)
        return false;
    enterFormulaFromLeft(formula, fromLeft);
    return true;
}

void BodyTextView::leaveAttachment(ui::TextAttachment *attachment)
{
    if (auto *formula = dynamic_cast<tessaline::FormulaCarrier *>(attachment))
        leaveFormula(formula);
}

void BodyTextView::leaveCurrentAttachment()
{
    if (_currentAttachment)
        leaveAttachment(_currentAttachment.get());
}

// Makes the carrier the current attachment and hides the text caret. It does not leave a formula
// that is still current; handleKeyDown gets here only when there is none.
void BodyTextView::enterFormulaFromLeft(tessaline::FormulaCarrier *carrier, bool fromLeft)
{
    carrier->setObserver(this);
    carrier->setStatus(fromLeft ? tessaline::LFOCUSED : tessaline::RFOCUSED);
    _currentAttachment = core::Ref<ui::TextAttachment>(carrier);
    activateCursor(false);
}

void BodyTextView::leaveFormula(tessaline::FormulaCarrier *carrier)
{
    // Keeps the carrier alive while it is left, even when the view held the last reference.
    const core::Ref<ui::TextAttachment> keep(carrier);
    // Passing true counts leaving as an edit, so the attributes are invalidated and the controller
    // is told that the document is edited. This comes first, while the carrier still has its
    // observer and focus status.
    relayoutFormulaEdited(carrier, true);
    carrier->setStatus(tessaline::DEACTIVATED);
    carrier->setObserver(nullptr);
    _currentAttachment = nullptr;
    activateCursor(true);
}

void BodyTextView::activateCursor(bool flag)
{
    _hideCursor = !flag;
    updateInsertionPointStateAndRestartTimer(true);
}

// The view's own flag can only veto drawing; with it clear, the platform view still decides.
bool BodyTextView::shouldDrawInsertionPoint() const
{
    return !_hideCursor && ui::TextView::shouldDrawInsertionPoint();
}

// Does nothing without a current formula. The result is dropped because a command, unlike a key,
// has no further handler to go to.
void BodyTextView::sendStrokeToFormula(char16_t code)
{
    if (tessaline::FormulaCarrier *formula = currentFormula())
        static_cast<void>(formula->handleStroke(tessaline::QYStroke::strokeWithUnicode(code)));
}

void BodyTextView::upgradePart(const core::Id &)
{
    sendStrokeToFormula(tessaline::upgradeStroke);
}

void BodyTextView::downgradePart(const core::Id &)
{
    sendStrokeToFormula(tessaline::downgradeStroke);
}

// Has the carrier's character laid out again without changing the text. With edited false, the
// document's edited state is meant to come through unchanged: it is read before the change notices
// and put back after them.
void BodyTextView::relayoutFormulaEdited(tessaline::FormulaCarrier *carrier, bool edited)
{
    ui::TextStorage &text = *textStorage();
    const core::Range range = tessaline::rangeOfTextAttachment(text, carrier);
    // The carrier may no longer be in this text, and then there is nothing to lay out.
    if (range.location == core::Range::notFound().location || range.length == 0)
        return;
    core::Object *controller = delegateObject();
    bool mark = edited;
    static const core::Selector isEdited("isDocumentEdited");
    // A controller that does not answer isDocumentEdited leaves the mark at false.
    if (!edited && controller && controller->respondsToSelector(isEdited))
        mark = controller->perform(isEdited).boolValue();
    if (edited)
        invalidateFormulaAttributes(range);
    // The null string announces that no characters are replaced. didChangeText belongs to an
    // accepted change only, so it stays inside this branch.
    if (shouldChangeTextInRangeReplacementString(core::Range::notFound(), nullptr)) {
        const std::vector<core::Ref<ui::LayoutManager>> managers = text.layoutManagers();
        for (const core::Ref<ui::LayoutManager> &manager : managers)
            manager->textStorageEditedRangeChangeInLengthInvalidatedRange(
                &text, ui::TextStorageEditedAttributes, range, 0, range);
        didChangeText();
    }
    static const core::Selector setEdited("setDocumentEdited:");
    // Comes after didChangeText, so that this value is the last one set whatever the notices did
    // to it.
    if (controller && controller->respondsToSelector(setEdited)) {
        const core::Argument argument = core::Argument::fromBool(mark);
        controller->perform(setEdited, std::span<const core::Argument>(&argument, 1));
    }
}

void BodyTextView::invalidateFormulaAttributes(core::Range range)
{
    ui::TextStorage &text = *textStorage();
    text.invalidateAttributesInRange(range);
    // The bracket holds back processing until endEditing, which then handles the reported
    // attribute change in one pass.
    text.beginEditing();
    text.editedRangeChangeInLength(ui::TextStorageEditedAttributes, range, 0);
    text.endEditing();
}

void BodyTextView::relayoutFormula(tessaline::FormulaCarrier *carrier)
{
    relayoutFormulaEdited(carrier, false);
}

// Keyboard macros.

bool BodyTextView::replaceSelectionWithMacroText(core::Range selection, const QString &text)
{
    // The text is touched only after the view has agreed. On success the caret ends behind the new
    // text: replacing {3, 2} with "abc" puts it at 6.
    if (!shouldChangeTextInRangeReplacementString(selection, core::str(text)))
        return false;
    textStorage()->replaceCharactersInRange(selection, text);
    didChangeText();
    setSelectedRange({selection.location + text.size(), 0});
    return true;
}

// Looks the stroke's first parameter up among the user's macros and, when no macro text is found,
// reads the same parameter as a hexadecimal character code.
bool BodyTextView::insertMacro(const core::Ref<tessaline::QYStroke> &stroke)
{
    const core::Ref<core::String> key = stroke->parameterAtIndex(0);
    if (!key)
        return true;
    core::Ref<core::Dictionary> macro;
    // A setting that is absent or not an array simply gives no macros. The loop does not stop at a
    // match, so of several entries with the same key the last one counts.
    if (const auto macros =
            core::cast<core::Array>(tessaline::FBUserDefaults::standardUserDefaults()->objectForKey(
                QStringLiteral("latex_macros"))))
        for (const core::Id &entry : *macros)
            if (const auto dic = core::cast<core::Dictionary>(entry))
                if (core::textOf(dic->objectForKey(QStringLiteral("key"))) == key->string())
                    macro = dic;
    // A macro without a text is treated like an unknown key and falls through to the character
    // code.
    const core::Id text = macro ? macro->objectForKey(QStringLiteral("text")) : nullptr;
    if (text) {
        QString x = core::textOf(text);
        // Goes through QString::toInt, which yields 0 for text that is no number, so only a
        // positive number turns this on.
        const bool latex = core::textOf(macro->objectForKey(QStringLiteral("latex"))).toInt() > 0;
        // Kept from before the replacement, which moves the caret; the carrier's range below
        // starts at this location.
        const core::Range s = selectedRange();
        // Just one final newline is dropped. At location 4, "a^2\n" is inserted as "a^2" and the
        // carrier covers {4, 3}.
        if (latex && x.endsWith(u'\n'))
            x.chop(1);
        if (replaceSelectionWithMacroText(s, x) && latex && !x.isEmpty()) {
            auto carrier = core::make<tessaline::EmphasisCarrier>();
            // The body is looked up after the insertion, when the index names a character of the
            // macro; an empty macro text never gets here.
            carrier->initWithBody(tessaline::bodyAtIndex(*textStorage(), s.location));
            carrier->setKind(2);
            static_cast<void>(carrier->awakeInRangeAttributedStringTextViewLength(
                core::Range(s.location, x.size()), *textStorage(), this, nullptr));
        }
        return true;
    }
    // Only the low 16 bits: a code beyond them names no single character here.
    const auto code = static_cast<char16_t>(tessaline::intFromHexRepresentation(key->string()));
    const core::Ref<tessaline::QYStroke> character = tessaline::QYStroke::strokeWithUnicode(code);
    // False hands the original key back to the platform view.
    if (!character->isPrintable())
        return false;
    return replaceSelectionWithMacroText(selectedRange(), character->string());
}

} // namespace quillary
