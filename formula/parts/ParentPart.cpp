/*
 * Keeps a part's children in one array, makes this parent their observer and routes activation and
 * keystrokes to one of them. Insertion passes the parent's level down and sets the observer;
 * removal clears the observer before the array lets go of the child. In between, a child's change
 * notice makes the parent schedule its own, so changes climb towards the root. Status and
 * _currentIndex move together: the index is set before the status becomes PACTIVATED, and
 * setStatus clears it for the focused and deactivated states.
 */
#include "ParentPart.h"

#include <formula/strokes/QYStroke.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>

#include <algorithm>

namespace tessaline {

CORE_DEFINE_CLASS(ParentPart, Part, "ParentPart") {}

ParentPart::ParentPart() : _parts(core::MutableArray::with()) {}

ParentPart::~ParentPart()
{
    // Children held elsewhere outlive their parent.
    for (const core::Id &child : *_parts)
        stopObserving(static_cast<Part *>(child.get()));
}

void ParentPart::setFontSize(float fontSize)
{
    Part::setFontSize(fontSize);
    for (const core::Id &child : *_parts)
        static_cast<Part *>(child.get())->setFontSize(fontSize);
}

void ParentPart::setTextFormula(bool flag)
{
    Part::setTextFormula(flag);
    for (const core::Id &child : *_parts)
        static_cast<Part *>(child.get())->setTextFormula(flag);
}

void ParentPart::setLevel(int16_t level)
{
    // Children go first so that their notices queue ahead of the parent's. With nothing pending,
    // two children give the queue child, child, parent: each child's notice finds the parent's
    // still pending and adds none. With the parent first, its notice would be gone by then and the
    // children would cause a second one.
    for (const core::Id &child : *_parts)
        static_cast<Part *>(child.get())->setLevel(level);
    Part::setLevel(level);
}

Part *ParentPart::childAt(qsizetype index) const
{
    return static_cast<Part *>(_parts->objectAtIndex(index).get());
}

qsizetype ParentPart::indexOfChild(const Part *part) const
{
    return part ? _parts->indexOfObjectIdenticalTo(core::Id(const_cast<Part *>(part))) : -1;
}

// Children report to their parent directly: a registration with the notification center
// for every part of a large formula would cost more than the part itself.
void ParentPart::observe(Part *child)
{
    child->setObserver(this);
}

void ParentPart::stopObserving(Part *child)
{
    // A part that was already taken over by another parent, such as a new part wrapped around it,
    // keeps that observer when it is removed here.
    if (child->observer() == this)
        child->setObserver(nullptr);
}

void ParentPart::setRects(const std::vector<FloatRect> &rects)
{
    _rects.resize(rects.size());
    for (size_t i = 0; i < rects.size(); ++i) {
        // A count of 1 means that only _rects holds the object, so it can change in place; a frame
        // held elsewhere keeps its old values and is replaced here.
        if (_rects[i] && _rects[i]->retainCount() == 1)
            _rects[i]->setRect(rects[i]);
        else
            _rects[i] = core::make<RectObject>(rects[i]);
    }
}

void ParentPart::appendPart(const core::Ref<Part> &part)
{
    insertPartAtIndex(part, _parts->count());
}

void ParentPart::insertPartAtIndex(const core::Ref<Part> &part, qsizetype index)
{
    // Inserted first, so that a bad index raises before the part's level or observer changes. The
    // notice that setLevel schedules is delivered later by the run loop, when the observer is
    // already set.
    _parts->insertObjectAtIndex(part, index);
    part->setLevel(level());
    observe(part.get());
}

void ParentPart::removeLastPart()
{
    removePartAtIndex(_parts->count() - 1);
}

void ParentPart::removePartAtIndex(qsizetype index)
{
    // The temporary reference keeps the child alive until removePart returns, even if the array
    // held the only other one.
    removePart(core::Ref<Part>(childAt(index)));
}

void ParentPart::removePart(const core::Ref<Part> &part)
{
    if (!part)
        return;
    stopObserving(part.get());
    _parts->removeObjectIdenticalTo(part);
}

void ParentPart::replacePartWithPart(const core::Ref<Part> &oldPart, const core::Ref<Part> &newPart)
{
    const qsizetype index = indexOfChild(oldPart.get());
    if (index < 0)
        return;
    replacePartAtIndexWithPart(index, newPart);
    newPart->setLevel(level());
}

void ParentPart::replacePartAtIndexWithPart(qsizetype index, const core::Ref<Part> &part)
{
    Part *old = childAt(index);
    stopObserving(old);
    _parts->replaceObjectAtIndexWithObject(index, part);
    part->setLevel(level());
    observe(part.get());
}

void ParentPart::replacePartsInRangeWithPart(core::Range range, const core::Ref<Part> &part)
{
    // Checked before the loop, so that a bad range raises with all children still in place.
    if (!range.isWithin(_parts->count()))
        core::Exception::raise(core::RangeException,
                               QStringLiteral("range %1 beyond bounds [0 .. %2]")
                                   .arg(range.toString())
                                   .arg(_parts->count()));
    // The location stays fixed because the later children move down: for a, b, c, d and the range
    // at 1 of length 2, b and then c go, and the insertion gives a, part, d. A length of 0 only
    // inserts.
    for (qsizetype i = 0; i < range.length; ++i) {
        stopObserving(childAt(range.location));
        _parts->removeObjectAtIndex(range.location);
    }
    _parts->insertObjectAtIndex(part, range.location);
    part->setLevel(level());
    observe(part.get());
}

void ParentPart::setParts(const core::Ref<core::Array> &parts)
{
    removeAllParts();
    if (!parts)
        return;
    for (qsizetype i = 0; i < parts->count(); ++i)
        insertPartAtIndex(core::cast<Part>(parts->objectAtIndex(i)), i);
}

void ParentPart::removeAllParts()
{
    for (const core::Id &child : *_parts)
        stopObserving(static_cast<Part *>(child.get()));
    _parts->removeAllObjects();
}

bool ParentPart::activatePartAtIndexFromLeftDeep(qsizetype index, bool fromLeft, bool deep)
{
    // The old child must be deactivated before _currentIndex moves, since activePart finds it
    // through that index.
    if (const core::Ref<Part> active = activePart())
        active->deactivate();
    _currentIndex = index;
    const core::Ref<Part> child = partAtIndex(index);
    if (!child || !child->activateFromLeftDeep(fromLeft, deep))
        return false;
    setStatus(PACTIVATED);
    return true;
}

core::Ref<Part> ParentPart::activePart() const
{
    return partAtIndex(_currentIndex);
}

core::Ref<Part> ParentPart::partAtIndex(qsizetype index) const
{
    // An index of -1, which stands for no active child, ends here as nil and never reaches the
    // array.
    if (index < 0 || index >= _parts->count())
        return {};
    return core::Ref<Part>(childAt(index));
}

void ParentPart::activatePart(const core::Ref<Part> &part)
{
    const qsizetype index = indexOfChild(part.get());
    if (index < 0)
        return;
    _currentIndex = index;
    setStatus(PACTIVATED);
    part->activate();
}

void ParentPart::deactivatePart(const core::Ref<Part> &part)
{
    if (indexOfChild(part.get()) < 0)
        return;
    if (const core::Ref<Part> active = activePart())
        active->deactivate();
    deactivate();
}

bool ParentPart::activateFromLeftDeep(bool fromLeft, bool deep)
{
    if (!deep)
        return Part::activateFromLeftDeep(fromLeft, deep);
    if (const core::Ref<Part> active = activePart())
        active->deactivate();
    _currentIndex = fromLeft ? 0 : _parts->count() - 1;
    setStatus(PACTIVATED);
    const core::Ref<Part> child = activePart();
    // Deep reaches one level only: the child gets false and, unless its class overrides this, is
    // selected whole.
    return child && child->activateFromLeftDeep(fromLeft, false);
}

bool ParentPart::handleStroke(const core::Ref<QYStroke> &stroke)
{
    const char16_t code = stroke->strokecode();
    switch (status()) {
    case PACTIVATED: {
        // The innermost active part gets the first try. A child that is focused whole declines the
        // left and right arrows, so the move happens here: of three children, a right arrow at
        // index 1 goes to 2, and at 2 it leaves this parent RFOCUSED.
        if (const core::Ref<Part> active = activePart())
            if (active->handleStroke(stroke))
                return true;
        if (code == LeftArrowKey) {
            if (_currentIndex > 0)
                activatePartAtIndexFromLeftDeep(_currentIndex - 1, false, false);
            else
                setStatus(LFOCUSED);
        } else if (code == RightArrowKey) {
            if (_currentIndex < _parts->count() - 1)
                activatePartAtIndexFromLeftDeep(_currentIndex + 1, true, false);
            else
                setStatus(RFOCUSED);
        } else if (code == UpArrowKey) {
            setStatus(RFOCUSED);
        }
        // Unused keys stop here too; an outer parent sees a key only once this one is no longer
        // PACTIVATED.
        return true;
    }
    case LFOCUSED:
    case RFOCUSED:
        if (code != DownArrowKey)
            return false;
        if (status() == LFOCUSED)
            activatePartAtIndexFromLeftDeep(0, true, false);
        else
            activatePartAtIndexFromLeftDeep(_parts->count() - 1, false, false);
        return true;
    case DEACTIVATED:
    case CACTIVATED:
    case SACTIVATED:
        return false;
    }
    return false;
}

void ParentPart::setStatus(SELSTATUS newStatus)
{
    // This runs before the index is cleared and the new status stored, because both are needed to
    // find the child to deactivate.
    if (status() == PACTIVATED && newStatus != PACTIVATED)
        if (const core::Ref<Part> active = activePart())
            active->deactivate();
    if (newStatus != CACTIVATED && newStatus != PACTIVATED)
        _currentIndex = -1;
    Part::setStatus(newStatus);
}

VectorSublines ParentPart::suggestedVectorSublines()
{
    VectorSublines merged;
    for (const core::Id &child : *_parts) {
        for (const auto &[rows, lines] :
             static_cast<Part *>(child.get())->suggestedVectorSublines()) {
            // The first list for a row count is copied in whole, later ones raise it line by line:
            // 10, 20 and then 12, 18 give 12, 20.
            auto [it, isNew] = merged.try_emplace(rows, lines);
            if (isNew)
                continue;
            // Lists of one row count have one length; a shorter one only adds what it has.
            std::vector<float> &stored = it->second;
            for (size_t i = 0; i < stored.size() && i < lines.size(); ++i)
                stored[i] = std::max(stored[i], lines[i]);
        }
    }
    return merged;
}

void ParentPart::useVectorSublines(const VectorSublines &sublines)
{
    if (sublines.empty())
        return;
    for (const core::Id &child : *_parts)
        static_cast<Part *>(child.get())->useVectorSublines(sublines);
    invalidateSize();
}

QString ParentPart::latexRepresentation()
{
    QString latex;
    for (const core::Id &child : *_parts)
        latex += static_cast<Part *>(child.get())->latexRepresentation();
    return latex;
}

} // namespace tessaline
