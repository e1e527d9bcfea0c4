// The row's keystroke editing: the dispatch by status, typing, function recognition,
// activation and the parts built from command keystrokes.
#include "ExpressionPart.h"

#include "PartFactory.h"
#include "TextPart.h"

#include <formula/chooser/SelectFunctionController.h>
#include <formula/strokes/QYStroke.h>
#include <formula/tables/Binding.h>
#include <formula/tables/BindingManager.h>
#include <formula/tables/FunctionManager.h>
#include <formula/tables/OperatorManager.h>

#include <platform/ui/app/Application.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/text/Scanner.h>
#include <platform/core/values/String.h>

#include <algorithm>

namespace tessaline {

namespace {

TextPart *asTextPart(const core::Ref<Part> &part)
{
    // Null for a part of another class; callers use this as their test for text.
    return dynamic_cast<TextPart *>(part.get());
}

// The kind a typed character gives its new text part.
PARTKIND kindForStroke(const QYStroke &stroke)
{
    // Digits are tested first, then the operator table.
    if (stroke.isDecimalDigit())
        return PKNUMBER;
    if (OperatorManager::operatorIdForScreen(stroke.string()) != OperatorManager::NotFound)
        return PKOPERATOR;
    // Everything left over counts as an identifier, even a character that no identifier allows;
    // newTextPartTakes filters those out.
    return PKIDENTIFIER;
}

// Whether a new text part of that kind takes the character.
bool newTextPartTakes(const QYStroke &stroke)
{
    return kindForStroke(stroke) != PKIDENTIFIER || stroke.isAllowedInIdentifier();
}

// A parameter of a keystroke as a count: its integer value, at least 1. Digits beyond the
// range clamp to its limit, so that such a count stays beyond the largest vector.
qint64 countOf(const core::Ref<core::String> &parameter)
{
    long long value = 0;
    if (parameter)
        core::Scanner(parameter->string()).scanLongLong(&value);
    // A missing parameter leaves the value at 0 and so counts as 1, as zero and negative numbers
    // do.
    return std::max<qint64>(1, value);
}

} // namespace

void ExpressionPart::setCursorToIndex(qsizetype index)
{
    // The active child is fetched before _currentIndex changes, because it is the child at that
    // index.
    if (const core::Ref<Part> active = activePart())
        active->deactivate();
    // The index is stored unchecked, so the caller must keep it between 0 and the number of
    // children.
    _currentIndex = index;
    setStatus(CACTIVATED);
}

bool ExpressionPart::activatePartAtIndexFromLeftDeep(qsizetype index, bool fromLeft, bool deep)
{
    if (const core::Ref<Part> active = activePart())
        active->deactivate();
    _currentIndex = index;
    const core::Ref<Part> child = partAtIndex(index);
    TextPart *text = asTextPart(child);
    if (text && !text->leftAndRightMarginCActivatable()) {
        // The cursor status is set before the text is entered, so that a refusal leaves a cursor
        // in front of the child.
        setStatus(CACTIVATED);
        if (!text->enterFromLeftDeep(fromLeft, deep))
            return false;
        setStatus(PACTIVATED);
        return true;
    }
    // On a refusal the status stays as it was, but _currentIndex has already moved. A caller that
    // was in CACTIVATED therefore ends with the cursor before the child.
    if (!child || !child->activateFromLeftDeep(fromLeft, deep))
        return false;
    setStatus(PACTIVATED);
    return true;
}

bool ExpressionPart::handleStroke(const core::Ref<QYStroke> &stroke)
{
    switch (status()) {
    case LFOCUSED:
    case RFOCUSED:
        return handleFocusedStroke(stroke);
    case PACTIVATED:
        return handleActiveStroke(stroke);
    case CACTIVATED:
        return handleCursorStroke(stroke);
    // A row without a cursor or focus of its own refuses the stroke and leaves it to the caller.
    case DEACTIVATED:
    case SACTIVATED:
        return false;
    }
    return false;
}

bool ExpressionPart::handleFocusedStroke(const core::Ref<QYStroke> &stroke)
{
    if (stroke->isPrintable())
        return replaceRangeByTyping(0, numberOfParts(), stroke);
    if (stroke->strokecode() == DownArrowKey) {
        // The focus side decides where the cursor enters: in a row of three children LFOCUSED
        // gives index 0, RFOCUSED index 3.
        setCursorToIndex(status() == LFOCUSED ? 0 : numberOfParts());
        return true;
    }
    return ParentPart::handleStroke(stroke);
}

bool ExpressionPart::replaceRangeByTyping(qsizetype location, qsizetype length,
                                          const core::Ref<QYStroke> &stroke)
{
    // Asked before anything is removed, since nothing below could bring the old parts back.
    if (!newTextPartTakes(*stroke))
        return false;
    if (const core::Ref<Part> active = activePart())
        active->deactivate();
    // The index stays the same because the following parts move up after each removal.
    for (qsizetype i = 0; i < length; ++i)
        removePartAtIndex(location);
    return handleStrokeInTextPartAtIndex(stroke, location);
}

bool ExpressionPart::handleActiveStroke(const core::Ref<QYStroke> &stroke)
{
    // This reference keeps the child alive through the method, also after it is taken out of the
    // row below.
    const core::Ref<Part> active = activePart();
    if (!active) {
        // Without an active child there is nothing to raise. Passing the stroke on to the cursor
        // would raise the left neighbour instead.
        if (stroke->strokecode() == superscriptStroke) {
            ui::Beep();
            return true;
        }
        // No child at the active index: a cursor there.
        setCursorToIndex(std::clamp<qsizetype>(_currentIndex, 0, numberOfParts()));
        return handleCursorStroke(stroke);
    }
    // Remembered now, because the calls below move _currentIndex.
    const qsizetype index = _currentIndex;
    if (active->handleStroke(stroke)) {
        // A child that is focused after taking a character has finished with it; the cursor moves
        // behind it so that the next character starts a new part instead of replacing this one.
        if (stroke->isPrintable() && active->isFocused())
            setCursorToIndex(index + 1);
        return true;
    }
    // The child refused the character. A focused child is typed over; otherwise the character
    // starts a new part right after it: if a number at index 0 refuses "+", the sign goes to index
    // 1.
    if (stroke->isPrintable()) {
        if (active->isFocused())
            return replaceRangeByTyping(index, 1, stroke);
        setCursorToIndex(index + 1);
        return handleStrokeInTextPartAtIndex(stroke, index + 1);
    }
    switch (stroke->strokecode()) {
    case upgradeStroke:
    case downgradeStroke:
        // Only a focused child is moved up or down; otherwise the caller gets the stroke back.
        if (!active->isFocused())
            return false;
        if (stroke->strokecode() == upgradeStroke)
            active->upgrade();
        else
            active->downgrade();
        return true;
    case superscriptStroke:
        active->deactivate();
        raiseToPower(active, active);
        return true;
    // Reached only when the child did not handle the key itself; then the whole child goes, and
    // the cursor takes its place.
    case BACKSPACE:
    case DELETE:
        removePart(active);
        setCursorToIndex(index);
        partModified(true);
        return true;
    // An arrow key the child did not use leaves it on that side: from child 2 the cursor goes to 2
    // on the left and to 3 on the right.
    case LeftArrowKey:
        setCursorToIndex(index);
        return true;
    case RightArrowKey:
        setCursorToIndex(index + 1);
        return true;
    default:
        return ParentPart::handleStroke(stroke);
    }
}

bool ExpressionPart::handleCursorStroke(const core::Ref<QYStroke> &stroke)
{
    if (stroke->isPrintable())
        return handleStrokeInTextPartAtIndex(stroke, _currentIndex);
    const qsizetype cursor = _currentIndex;
    const qsizetype count = numberOfParts();
    const char16_t code = stroke->strokecode();
    switch (code) {
    case subscriptStroke:
        // A subscript needs a text part before the cursor, since makeSubscript copies its kind and
        // contents; a power below takes any part as its base.
        if (cursor == 0 || !asTextPart(partAtIndex(cursor - 1)))
            ui::Beep();
        else
            makeSubscript();
        return true;
    case superscriptStroke:
        if (cursor == 0)
            ui::Beep();
        else
            raiseToPower(partAtIndex(cursor - 1), nullptr);
        return true;
    // Counts as handled without a beep even when no identifier stands before the cursor.
    case vectorAccentStroke:
        if (const core::Ref<Part> before = partAtIndex(cursor - 1);
            before && before->kind() == PKIDENTIFIER) {
            if (TextPart *text = asTextPart(before)) {
                text->setVector(true);
                text->updateAttributes();
                text->partModified(true);
            }
        }
        return true;
    case vectorStroke:
    case matrixStroke: {
        // A size beyond the largest beeps and builds nothing.
        const qint64 rows = countOf(stroke->parameterAtIndex(0));
        const qint64 columns = code == matrixStroke ? countOf(stroke->parameterAtIndex(1)) : 1;
        // The limit is checked on the 64-bit counts, before they are narrowed to int for the
        // factory.
        if (!PartFactory::allowsRowsColumns(rows, columns)) {
            ui::Beep();
            return true;
        }
        insertAndEnter(code == matrixStroke
                           ? PartFactory::matrixPartWithNumberOfRowsColumns(int(rows), int(columns))
                           : PartFactory::vectorPartWithNumberOfRows(int(rows)),
                       true);
        return true;
    }
    case LeftArrowKey:
        // At the start of the row the step left focuses the row itself. Otherwise a child that
        // refuses activation has already left the cursor before it, so only the report remains; it
        // passes false, as the contents did not change.
        if (cursor == 0)
            setStatus(LFOCUSED);
        else if (!activatePartAtIndexFromLeftDeep(cursor - 1, false, false))
            partModified(false);
        return true;
    case RightArrowKey:
        if (cursor >= count) {
            setStatus(RFOCUSED);
        } else if (!activatePartAtIndexFromLeftDeep(cursor, true, false)) {
            // The refused activation left the cursor before the child, so the step over it is made
            // here.
            setCursorToIndex(cursor + 1);
            partModified(false);
        }
        return true;
    case UpArrowKey:
        setStatus(RFOCUSED);
        return true;
    case BACKSPACE:
        // Refused at the start of the row, so that the part above can decide; a row whose active
        // child refuses this key removes that child.
        if (cursor == 0)
            return false;
        // The key first tries to enter the part on the left. Only a part that refuses is removed,
        // and the cursor takes its place.
        if (!activatePartAtIndexFromLeftDeep(cursor - 1, false, false)) {
            removePartAtIndex(cursor - 1);
            setCursorToIndex(cursor - 1);
            partModified(true);
        }
        return true;
    case DELETE:
        if (cursor >= count)
            return false;
        // The same from the other side: the part after the cursor is entered or removed, and the
        // cursor keeps its index as the rest moves up.
        if (!activatePartAtIndexFromLeftDeep(cursor, true, false)) {
            removePartAtIndex(cursor);
            setCursorToIndex(cursor);
            partModified(true);
        }
        return true;
    default:
        break;
    }
    // A bound class: a new part of it, entered.
    if (const core::Ref<Binding> binding = BindingManager::bindingForStroke(code))
        if (const core::Class *bound = core::Class::named(binding->className());
            bound && bound->canCreateInstances())
            insertAndEnter(core::cast<Part>(bound->createInstance()), false);
    // A keystroke without a binding is swallowed too. At a cursor only a refused character,
    // BACKSPACE at the start and DELETE at the end return false.
    return true;
}

bool ExpressionPart::handleStrokeInTextPartAtIndex(const core::Ref<QYStroke> &stroke,
                                                   qsizetype index)
{
    // The new part is inserted and activated before it gets the character, so a refusal has to
    // take it out again.
    const auto text = core::make<TextPart>();
    insertPartAtIndex(text, index);
    activatePartAtIndexFromLeftDeep(index, true, true);
    text->setKind(kindForStroke(*stroke));
    if (!text->handleStroke(stroke)) {
        removePart(text);
        setCursorToIndex(index);
        return false;
    }
    // A part limited to one character is left at once; one that allows more stays active and
    // collects the characters that follow.
    if (!text->multipleCharactersAllowed())
        setCursorToIndex(index + 1);
    checkForFunctionsAtIndex(index);
    return true;
}

void ExpressionPart::checkForFunctionsAtIndex(qsizetype index)
{
    // The run of letters and function names that ends at the index.
    qsizetype first = index + 1;
    // Walks left while the parts are letters or function names, so that the run is [first, index].
    // For the letters x, s, i, n at 0 to 3 it ends with first = 0 and the word "xsin".
    while (first > 0) {
        const Part *part = partAtIndex(first - 1).get();
        if (!part || (part->kind() != PKIDENTIFIER && part->kind() != PKFUNCTION) ||
            !dynamic_cast<const TextPart *>(part))
            break;
        --first;
    }
    // The part at the index is itself no letter or name, as after typing a digit or an operator
    // sign.
    if (first > index)
        return;
    QString word;
    for (qsizetype i = first; i <= index; ++i)
        word += asTextPart(partAtIndex(i))->contents();

    const core::Ref<core::Array> names = FunctionManager::functionsForString(word);
    if (!names || names->isEmpty())
        return;
    QString name;
    if (names->count() == 1) {
        name = core::textOf(names->objectAtIndex(0));
    } else {
        const std::optional<QString> chosen =
            SelectFunctionController::controller()->runWithFunctions(names);
        // Without a choice the letters stay as they were typed.
        if (!chosen)
            return;
        name = *chosen;
    }
    // The walk below relies on this: a name that ends the word is spelled before the walk passes
    // the start of the run.
    if (!word.endsWith(name) || name.isEmpty())
        return;

    // The last parts of the run that spell the name; the letters of a function part in which
    // the name begins stay before it, one identifier each.
    qsizetype start = index + 1;
    qsizetype spelled = 0;
    while (spelled < name.size()) {
        --start;
        // For x, s, i, n and the name "sin", start goes from 4 down to 1 and three letters are
        // spelled; x stays outside the range.
        spelled += asTextPart(partAtIndex(start))->contents().size();
    }
    // Whole parts are counted, so more letters than the name has may be spelled. If a function
    // part of three letters and one more letter end in a name of two, 4 - 2 = 2 letters are left
    // over and go back in as identifiers.
    const QString leading = asTextPart(partAtIndex(start))->contents().left(spelled - name.size());
    const auto function = core::make<TextPart>(PKFUNCTION, name);
    replacePartsInRangeWithPart(core::Range(start, index + 1 - start), function);
    for (qsizetype i = 0; i < leading.size(); ++i)
        insertPartAtIndex(core::make<TextPart>(PKIDENTIFIER, leading.mid(i, 1)), start + i);
    function->updateAttributes();
    // The function now stands after the leftover letters, and the cursor goes right behind it: at
    // 2 in the "xsin" example.
    setCursorToIndex(start + leading.size() + 1);
    partModified(true);
}

void ExpressionPart::raiseToPower(const core::Ref<Part> &base, const core::Ref<Part> &announced)
{
    const core::Ref<ParentPart> power = PartFactory::newPowerPart();
    if (!power || !base)
        return;
    // The base leaves this row before it enters the power, so that it is never a child of both.
    replacePartWithPart(base, power);
    const auto baseRow = core::cast<ParentPart>(power->partAtIndex(0));
    if (baseRow)
        baseRow->insertPartAtIndex(base, 0);
    activatePart(power);
    // Child 0 of the power holds the base; the cursor goes on into child 1, the exponent.
    power->activatePartAtIndexFromLeftDeep(1, true, false);
    if (announced)
        announced->partModified(true);
    else if (baseRow)
        baseRow->partModified(true);
}

void ExpressionPart::makeSubscript()
{
    const core::Ref<Part> before = partAtIndex(_currentIndex - 1);
    TextPart *text = asTextPart(before);
    const core::Ref<ParentPart> sub = PartFactory::newSubPart();
    if (!sub || !text)
        return;
    // Unlike raiseToPower, the old part is not moved: its kind and contents are copied into the
    // base text that the new part brings along.
    const PARTKIND kind = text->kind();
    const QString contents = text->contents();
    deactivatePart(before);
    replacePartWithPart(before, sub);
    if (auto *base = dynamic_cast<TextPart *>(sub->partAtIndex(0).get())) {
        base->setKind(kind);
        base->setContents(contents);
    }
    activatePart(sub);
    sub->activatePartAtIndexFromLeftDeep(1, true, false);
}

void ExpressionPart::insertAndEnter(const core::Ref<Part> &part, bool announce)
{
    if (!part)
        return;
    // The insertion may shift _currentIndex, so the place of the new part is kept here for
    // entering it.
    const qsizetype at = _currentIndex;
    insertPartAtIndex(part, at);
    if (announce)
        part->partModified(true);
    activatePartAtIndexFromLeftDeep(at, true, true);
}

} // namespace tessaline
