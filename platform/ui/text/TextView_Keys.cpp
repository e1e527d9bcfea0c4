// Keys, the editing and moving actions, and input methods.

#include "TextView.h"

#include "KeyBindings_p.h"
#include "LayoutManager.h"
#include "TextContainer.h"
#include "TextStorage.h"
#include "TextView_p.h"

#include <platform/ui/app/Application.h>
#include <platform/ui/app/Event.h>
#include <platform/ui/controls/ClipView.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

#include <QKeyEvent>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace ui {

namespace {

// Line feed, carriage return and U+2029 end a paragraph; U+2028 does not, so it stays inside one.
// The test is per character: both halves of a CR LF answer true, and callers that must step over
// the pair use the end paragraphAt gives.
bool isBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2029);
}

// Takes plain text from a string or an attributed string. Any other object, null included, gives
// an empty string, which insertText treats as nothing to insert.
QString stringOf(const core::Id &object)
{
    if (auto *s = dynamic_cast<core::String *>(object.get()))
        return s->string();
    if (auto *a = dynamic_cast<core::AttributedString *>(object.get()))
        return a->string();
    return {};
}

} // namespace

// Text units.

namespace {

// A boundary next to the index, looked for inside the index's paragraph (the finder reads
// what it is given whole, and texts are long). Answers the paragraph's end when none is.
qsizetype boundary(const QString &text, core::Range paragraph, qsizetype index,
                   QTextBoundaryFinder::BoundaryType type, bool forward,
                   QTextBoundaryFinder::BoundaryReasons wanted = {})
{
    // The finder counts from the paragraph's start, so the index is shifted going in and the
    // result shifted back: for paragraph {10, 5} and index 12 it starts at 2, and a boundary at 3
    // is answered as 13.
    const QString part = text.mid(paragraph.location, paragraph.length);
    QTextBoundaryFinder finder(type, part);
    finder.setPosition(index - paragraph.location);
    for (;;) {
        const qsizetype p = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
        // The finder gives -1 when it runs out. Going forward the answer is then the paragraph's
        // end, break included; going back it is its start.
        if (p < 0)
            return forward ? paragraph.location + paragraph.length : paragraph.location;
        // Word boundaries lie on both sides of a gap between words, so the wanted reasons pick out
        // starts or ends and the loop passes over the others. With no reasons given, the first
        // boundary is taken.
        if (!wanted || (finder.boundaryReasons() & wanted))
            return paragraph.location + p;
    }
}

} // namespace

// The paragraph is the one holding the character before the index, so that from a paragraph's
// start the step crosses the previous break. In "a\nb", index 2 gives paragraph {0, 2} and the
// answer 1. CR LF is a single grapheme, so it is crossed whole.
qsizetype TextView::Impl::previousGrapheme(qsizetype index) const
{
    if (index <= 0)
        return 0;
    const core::Range p = paragraphAt(index - 1);
    return boundary(text(), p, index, QTextBoundaryFinder::Grapheme, false);
}

// An index at or past the end answers the length, which callers read as no further step.
qsizetype TextView::Impl::nextGrapheme(qsizetype index) const
{
    const qsizetype n = length();
    if (index >= n)
        return n;
    const core::Range p = paragraphAt(index);
    const QString s = text();
    // A paragraph's break (CR LF too) is one step.
    if (isBreak(s.at(index)))
        return p.location + p.length;
    return boundary(s, p, index, QTextBoundaryFinder::Grapheme, true);
}

// Stops at word starts only. In "one two", index 7 goes to 4, and index 4 passes the boundary at
// 3, which is only an end, and goes to 0. From a paragraph's start it enters the paragraph before.
qsizetype TextView::Impl::previousWord(qsizetype index) const
{
    if (index <= 0)
        return 0;
    const core::Range p = paragraphAt(index - 1);
    return boundary(text(), p, index, QTextBoundaryFinder::Word, false,
                    QTextBoundaryFinder::StartOfItem);
}

// Stops at word ends: in "one two", 0 goes to 3 and 3 goes to 7. On a break it moves just past the
// break and no further.
qsizetype TextView::Impl::nextWord(qsizetype index) const
{
    const qsizetype n = length();
    if (index >= n)
        return n;
    const core::Range p = paragraphAt(index);
    const QString s = text();
    if (isBreak(s.at(index)))
        return p.location + p.length;
    // When only spaces are left, the search answers the paragraph's end behind the break, and the
    // loop below backs up over it: in "one  \n", index 3 first gets 6, then 5. The character at
    // the index is no break here, so the result still lies past the index.
    qsizetype end =
        boundary(s, p, index, QTextBoundaryFinder::Word, true, QTextBoundaryFinder::EndOfItem);
    // Not past the paragraph's break.
    while (end > index && end <= n && isBreak(s.at(end - 1)))
        --end;
    return end;
}

// The index is clamped to the last character, so the end of the text answers the last word or run
// there. A break is a unit of its own.
core::Range TextView::Impl::wordAt(qsizetype index) const
{
    const qsizetype n = length();
    if (n == 0)
        return {0, 0};
    index = std::clamp<qsizetype>(index, 0, n - 1);
    const QString s = text();
    if (isBreak(s.at(index)))
        return {index, 1};
    const core::Range p = paragraphAt(index);
    // Searching back from index + 1 lets an index on a word's first character find that same
    // place. In "one two", index 4 gives start 4 and end 7, so {4, 3}; the space at 3 gives {3,
    // 1}.
    const qsizetype start = boundary(s, p, index + 1, QTextBoundaryFinder::Word, false);
    const qsizetype end = boundary(s, p, index, QTextBoundaryFinder::Word, true);
    return {start, end - start};
}

// The range includes the paragraph's break, so paragraphs adjoin without gaps: in "ab\ncd", index
// 2 gives {0, 3} and index 3 gives {3, 2}. After a final break, the end of the text is an empty
// paragraph.
core::Range TextView::Impl::paragraphAt(qsizetype index) const
{
    const QString s = text();
    index = std::clamp<qsizetype>(index, 0, s.size());
    qsizetype start = index;
    while (start > 0 && !isBreak(s.at(start - 1)))
        --start;
    qsizetype end = index;
    while (end < s.size() && !isBreak(s.at(end)))
        ++end;
    // CR LF counts as two characters: for "ab\r\ncd" from index 0, the end stops at 2 and becomes
    // 4.
    if (end < s.size()) // the break belongs to its paragraph
        end += (s.at(end) == u'\r' && end + 1 < s.size() && s.at(end + 1) == u'\n') ? 2 : 1;
    return {start, end - start};
}

// The laid-out line, not the paragraph: a wrapped paragraph has several. The end of the text has
// no character of its own, so the last one is asked about instead.
core::Range TextView::Impl::lineAt(qsizetype index) const
{
    const qsizetype n = length();
    if (n == 0 || !layoutManager)
        return {0, 0};
    core::Range line;
    static_cast<void>(layoutManager->lineFragmentRectForGlyphAtIndexEffectiveRange(
        std::min(index, n - 1), &line));
    // Behind a final break the caret stands on an empty last line. For "ab\n" and index 3, the
    // last character would answer the line above; {3, 0} keeps the line moves where the caret is.
    if (index == n && n > 0 && isBreak(text().at(n - 1)))
        return {n, 0};
    return line;
}

// Finds the neighbouring line by hit-testing one point beyond the caret's rectangle: a caret from
// y 20 to 35 probes 19 going up and 36 going down. A negative goalX means no column is held, and
// the caret's own x serves.
qsizetype TextView::Impl::verticalMove(qsizetype index, double direction) const
{
    const core::Rect here = insertionRect(index);
    const double x = goalX >= 0 ? goalX : here.minX();
    const double y = direction < 0 ? here.minY() - 1 : here.maxY() + 1;
    // A probe above the view's top goes to the start of the text.
    if (y < 0)
        return 0;
    return self->insertionIndexForPoint({x, y});
}

// Keys.

void TextView::keyDown(const core::Ref<Event> &event)
{
    t->interpretKey(event);
}

// A key is tried in turn as a dead key, as text, and as a bound action; what none of them takes
// goes to the next responder.
void TextView::Impl::interpretKey(const core::Ref<Event> &event)
{
    if (event->characters().isEmpty()) {
        // A dead key: its accent waits for the next key.
        int qtKey = 0;
        if (auto *key = dynamic_cast<QKeyEvent *>(event->qtEvent()))
            qtKey = key->key();
        // A key without characters that is no dead key leaves pendingMark alone, so a waiting
        // accent survives it. A second dead key first types the waiting accent by itself.
        if (const char16_t mark = detail::combiningMarkForDeadKey(qtKey)) {
            if (pendingMark)
                self->insertText(core::str(detail::composeWithDeadKey(pendingMark, {})));
            pendingMark = mark;
        }
        return;
    }
    const detail::KeyBinding binding =
        detail::keyBindingFor(event->characters(), event->modifierFlags());
    // Taken and cleared before anything is inserted, so an accent affects one key at most.
    const char16_t mark = std::exchange(pendingMark, 0);
    if (!binding.text.isEmpty()) {
        self->insertText(core::str(detail::composeWithDeadKey(mark, binding.text)));
        return;
    }
    // The accent is typed before the action runs, so the action works on text that already
    // contains it.
    if (mark)
        self->insertText(core::str(detail::composeWithDeadKey(mark, {})));
    if (!binding.action.isEmpty()) {
        perform(binding.action);
        return;
    }
    // Nothing here takes the key: the responders above may (a control character
    // that nothing binds types nothing).
    self->Responder::keyDown(event);
}

void TextView::Impl::perform(const QString &action)
{
    const core::Selector selector(action.toUtf8().constData());
    if (!self->tryToPerformWith(selector, core::Id(self)))
        Beep();
}

// Typing and deleting.

void TextView::insertText(const core::Id &string)
{
    QString text = stringOf(string);
    if (text.isEmpty() && !t->preedit.isEmpty()) {
        unmarkText();
        return;
    }
    // The preedit sits at the selection's location, so it is removed before the replacement moves
    // the selection. An empty string then returns without deleting the selection.
    unmarkText();
    if (text.isEmpty())
        return;
    // Attributes are kept only in a rich-text view; otherwise the characters alone go in through
    // the call below.
    if (auto *attributed = dynamic_cast<core::AttributedString *>(string.get());
        attributed && t->richText) {
        t->replace(t->selection, core::Ref<core::AttributedString>(attributed), true);
        return;
    }
    t->replaceWithString(t->selection, text, true);
}

void TextView::insertNewline(const core::Id &)
{
    t->typingOpen = false;
    t->replaceWithString(t->selection, QStringLiteral("\n"));
}

void TextView::insertTab(const core::Id &)
{
    t->replaceWithString(t->selection, QStringLiteral("\t"), true);
}

// A selection is deleted whole; an empty one reaches back one grapheme, and does nothing at 0.
// With the caret behind "a\r\n" the range is {1, 2}, so both halves of the break go.
void TextView::deleteBackward(const core::Id &)
{
    t->typingOpen = false;
    core::Range range = t->selection;
    if (range.length == 0) {
        if (range.location == 0)
            return;
        // One grapheme: a surrogate pair or a letter with its marks goes at once.
        const qsizetype from = t->previousGrapheme(range.location);
        range = {from, range.location - from};
    }
    t->replaceWithString(range, {});
}

void TextView::deleteForward(const core::Id &)
{
    t->typingOpen = false;
    core::Range range = t->selection;
    if (range.length == 0) {
        if (range.location >= t->length())
            return;
        range = {range.location, t->nextGrapheme(range.location) - range.location};
    }
    t->replaceWithString(range, {});
}

// Deletes back to the word's start and takes any gap passed on the way: in "one two", the caret at
// 7 removes {4, 3} and at 4 removes {0, 4}.
void TextView::deleteWordBackward(const core::Id &sender)
{
    if (t->selection.length > 0)
        return deleteBackward(sender);
    const qsizetype from = t->previousWord(t->selection.location);
    t->typingOpen = false;
    if (from < t->selection.location)
        t->replaceWithString({from, t->selection.location - from}, {});
}

// The mirror case runs to the word's end, so the gap before a word goes with it: in "one two", the
// caret at 3 removes {3, 4}.
void TextView::deleteWordForward(const core::Id &sender)
{
    if (t->selection.length > 0)
        return deleteForward(sender);
    const qsizetype to = t->nextWord(t->selection.location);
    t->typingOpen = false;
    if (to > t->selection.location)
        t->replaceWithString({t->selection.location, to - t->selection.location}, {});
}

// Unlike deleteBackward and deleteForward, this leaves the text alone when nothing is selected.
void TextView::delete_(const core::Id &)
{
    t->typingOpen = false;
    if (t->selection.length > 0)
        t->replaceWithString(t->selection, {});
}

void TextView::selectAll(const core::Id &)
{
    t->select({0, t->length()});
}

// Moving. A plain move collapses a selection to its side; the modifying moves
// move the end away from the anchor.

namespace {

// The end of the selection that moves when extending.
qsizetype movingEnd(const TextView::Impl &t)
{
    // The end opposite the anchor: with the anchor at 5, {5, 3} moves at 8 and {2, 3} moves at 2.
    // An empty selection at the anchor gives the caret itself.
    return t.selection.location == t.anchor ? t.selection.location + t.selection.length
                                            : t.selection.location;
}

} // namespace

// Collapsing is the whole move: {2, 3} goes to 2 here and to 5 in moveRight, with no further step.
void TextView::moveLeft(const core::Id &)
{
    if (t->selection.length > 0)
        return t->moveTo(t->selection.location, false);
    t->moveTo(t->previousGrapheme(t->selection.location), false);
}

void TextView::moveRight(const core::Id &)
{
    if (t->selection.length > 0)
        return t->moveTo(t->selection.location + t->selection.length, false);
    t->moveTo(t->nextGrapheme(t->selection.location), false);
}

void TextView::moveUp(const core::Id &)
{
    const double goal = t->goalX >= 0 ? t->goalX : t->insertionRect(t->selection.location).minX();
    const qsizetype to = t->verticalMove(t->selection.location, -1);
    t->moveTo(to, false);
    // Stored again after moveTo, so that a run of vertical moves keeps the column it began with. A
    // caret at x 80 that passes a line ending at 30 still aims for 80 on the next.
    t->goalX = goal;
}

void TextView::moveDown(const core::Id &)
{
    // Down starts from the selection's far end and up from its near end, so either move leaves the
    // selection on its own side.
    const qsizetype from = t->selection.location + t->selection.length;
    const double goal = t->goalX >= 0 ? t->goalX : t->insertionRect(from).minX();
    const qsizetype to = t->verticalMove(from, 1);
    t->moveTo(to, false);
    t->goalX = goal;
}

void TextView::moveWordLeft(const core::Id &)
{
    // A selection is not just collapsed as in moveLeft: the word step is taken from its start, so
    // {4, 3} in "one two" goes to 0.
    t->moveTo(t->previousWord(t->selection.location), false);
}

void TextView::moveWordRight(const core::Id &)
{
    t->moveTo(t->nextWord(t->selection.location + t->selection.length), false);
}

void TextView::moveToBeginningOfLine(const core::Id &)
{
    t->moveTo(t->lineAt(t->selection.location).location, false);
}

void TextView::moveToEndOfLine(const core::Id &)
{
    const core::Range line = t->lineAt(t->selection.location + t->selection.length);
    qsizetype end = line.location + line.length;
    const QString s = t->text();
    // A line's range can end with its break, and a caret behind that would show on the next line.
    // For "ab\ncd" a line {0, 3} puts the caret at 2.
    if (end > line.location && end <= s.size() && isBreak(s.at(end - 1)))
        --end;
    t->moveTo(end, false);
}

void TextView::moveToBeginningOfParagraph(const core::Id &)
{
    t->moveTo(t->paragraphAt(t->selection.location).location, false);
}

void TextView::moveToEndOfParagraph(const core::Id &)
{
    const core::Range p = t->paragraphAt(t->selection.location + t->selection.length);
    qsizetype end = p.location + p.length;
    const QString s = t->text();
    // A loop, because CR LF is two characters: "ab\r\n" goes from 4 to 2. It stops at the
    // paragraph's start when there is nothing but the break.
    while (end > p.location && isBreak(s.at(end - 1)))
        --end;
    t->moveTo(end, false);
}

void TextView::moveToBeginningOfDocument(const core::Id &)
{
    t->moveTo(0, false);
}

void TextView::moveToEndOfDocument(const core::Id &)
{
    t->moveTo(t->length(), false);
}

void TextView::pageUp(const core::Id &)
{
    t->pageMove(-1, false);
}

void TextView::pageDown(const core::Id &)
{
    t->pageMove(1, false);
}

void TextView::moveLeftAndModifySelection(const core::Id &)
{
    // The modifying moves step from the moving end and never collapse first: {5, 3} anchored at 5
    // becomes {5, 2}.
    t->moveTo(t->previousGrapheme(movingEnd(*t)), true);
}

void TextView::moveRightAndModifySelection(const core::Id &)
{
    t->moveTo(t->nextGrapheme(movingEnd(*t)), true);
}

void TextView::moveUpAndModifySelection(const core::Id &)
{
    t->moveTo(t->verticalMove(movingEnd(*t), -1), true);
}

void TextView::moveDownAndModifySelection(const core::Id &)
{
    t->moveTo(t->verticalMove(movingEnd(*t), 1), true);
}

void TextView::moveWordLeftAndModifySelection(const core::Id &)
{
    t->moveTo(t->previousWord(movingEnd(*t)), true);
}

void TextView::moveWordRightAndModifySelection(const core::Id &)
{
    t->moveTo(t->nextWord(movingEnd(*t)), true);
}

void TextView::moveToBeginningOfLineAndModifySelection(const core::Id &)
{
    t->moveTo(t->lineAt(movingEnd(*t)).location, true);
}

void TextView::moveToEndOfLineAndModifySelection(const core::Id &)
{
    const core::Range line = t->lineAt(movingEnd(*t));
    qsizetype end = line.location + line.length;
    const QString s = t->text();
    if (end > line.location && isBreak(s.at(end - 1)))
        --end;
    t->moveTo(end, true);
}

void TextView::moveToBeginningOfParagraphAndModifySelection(const core::Id &)
{
    t->moveTo(t->paragraphAt(movingEnd(*t)).location, true);
}

void TextView::moveToEndOfParagraphAndModifySelection(const core::Id &)
{
    const core::Range p = t->paragraphAt(movingEnd(*t));
    qsizetype end = p.location + p.length;
    const QString s = t->text();
    while (end > p.location && isBreak(s.at(end - 1)))
        --end;
    t->moveTo(end, true);
}

void TextView::moveToBeginningOfDocumentAndModifySelection(const core::Id &)
{
    t->moveTo(0, true);
}

void TextView::moveToEndOfDocumentAndModifySelection(const core::Id &)
{
    t->moveTo(t->length(), true);
}

void TextView::pageUpAndModifySelection(const core::Id &)
{
    t->pageMove(-1, true);
}

void TextView::pageDownAndModifySelection(const core::Id &)
{
    t->pageMove(1, true);
}

void TextView::Impl::pageMove(double direction, bool extend)
{
    const qsizetype from =
        extend ? movingEnd(*this) : (direction < 0 ? selection.location : selection.max());
    // The page is measured from this caret's line: 300 visible points and a line of 20 give 280,
    // negative when going up. With only 30 visible it is 20, not 10.
    const core::Rect here = insertionRect(from);
    const core::Rect visible = self->visibleRect();
    // Less one line, so that the line at the edge stays in sight; a page is at least a line.
    const double page =
        std::max(here.size.height, visible.size.height - here.size.height) * direction;
    const double x = goalX >= 0 ? goalX : here.minX();
    // Aimed from the line's middle, so that the target falls within a line rather than on the
    // border of two. Above the top it becomes the start of the text.
    const double y = here.midY() + page;
    const qsizetype to = y < 0 ? 0 : self->insertionIndexForPoint({x, y});
    // The visible area moves by the page first; then the caret, which is kept in it.
    if (auto *clip = dynamic_cast<ClipView *>(self->superview())) {
        const core::Point origin = clip->bounds().origin;
        clip->scrollToPoint({origin.x, origin.y + page});
    }
    moveTo(to, extend);
    // Kept after moveTo, as in moveUp, so that repeated pages hold one column.
    goalX = x;
}

// Input methods.

void TextView::setMarkedText(const QString &text)
{
    // The preedit never replaces text: a selection under it goes first, through
    // the edit path like any deletion.
    if (t->selection.length > 0 && !t->replaceWithString(t->selection, {}))
        return;
    // Reached only with nothing selected or the selection deleted; if the deletion is refused, the
    // earlier preedit stays. The location below is read after the deletion, so it is the caret's
    // new place.
    t->preedit = text;
    t->layoutManager->setPreeditText(t->selection.location, text);
    t->changed();
}

// Returns early without a preedit, so insertText can call it before every insertion without
// touching the layout.
void TextView::unmarkText()
{
    if (t->preedit.isEmpty())
        return;
    t->preedit.clear();
    t->layoutManager->setPreeditText(t->selection.location, {});
    t->changed();
}

bool TextView::hasMarkedText() const
{
    // The preedit string is the only state, so setMarkedText with an empty string ends the marking
    // too.
    return !t->preedit.isEmpty();
}

} // namespace ui
