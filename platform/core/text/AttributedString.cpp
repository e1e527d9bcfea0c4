/*
 * Keeps a text together with the attributes of its stretches. _runs lists these in order of start:
 * they cover _string without gap or overlap, have lengths above zero, and neighbours differ in
 * attributes; an empty text has none. Readers find a run by binary search. Edits go through two
 * primitives, replaceCharactersInRange and setAttributes, which check the range, split runs at its
 * borders, exchange those between and merge equal neighbours. The other editing methods are built
 * on these two, and those that take several steps bracket them with beginEditing and endEditing.
 */
#include "AttributedString.h"

#include "platform/core/runtime/Class.h"
#include "platform/core/runtime/Exception.h"
#include "platform/core/values/String.h"

#include <QHashFunctions>

#include <algorithm>

namespace core {

CORE_DEFINE_CLASS(AttributedString, Object, "AttributedString")
{
    c.alias(QStringLiteral("NSAttributedString"));
    c.method("string", [](AttributedString &s) { return s.string(); });
    c.method("length", [](AttributedString &s) -> long long { return s.length(); });
}

CORE_DEFINE_CLASS(MutableAttributedString, AttributedString, "MutableAttributedString")
{
    c.alias(QStringLiteral("NSMutableAttributedString"));
}

namespace {

// One shared empty dictionary, made on first use. Runs without attributes hold this object instead
// of nil, so callers can use a run's attributes without a nil check.
const Ref<Dictionary> &noAttributes()
{
    static const Ref<Dictionary> empty(new Dictionary());
    return empty;
}

// The dictionary kept for given attributes: immutable, so that the caller's later
// changes do not reach the text; nil becomes the empty dictionary.
Ref<Dictionary> keptAttributes(const Ref<Dictionary> &attributes)
{
    if (!attributes || attributes->isEmpty())
        return noAttributes();
    return cast<Dictionary>(attributes->copy());
}

// The pointer comparison comes first because runs often share a dictionary. Neither side may be
// nil.
bool sameAttributes(const Ref<Dictionary> &a, const Ref<Dictionary> &b)
{
    return a == b || a->isEqual(b.get());
}

} // namespace

AttributedString::AttributedString(QString string, const Ref<Dictionary> &attributes)
    : _string(std::move(string))
{
    // Tests the member, as the parameter has been moved from. An empty text gets no run, so
    // attributes given with it are dropped.
    if (!_string.isEmpty())
        _runs.push_back({0, _string.size(), keptAttributes(attributes)});
}

void AttributedString::checkIndex(qsizetype index) const
{
    // An index equal to the length is refused, since no character stands there; checkRange does
    // accept an empty range at that place.
    if (index < 0 || index >= length())
        Exception::raise(
            RangeException,
            QStringLiteral("index %1 out of bounds; string length %2").arg(index).arg(length()));
}

void AttributedString::checkRange(Range range) const
{
    if (!range.isWithin(length()))
        Exception::raise(RangeException,
                         QStringLiteral("range {%1, %2} out of bounds; string length %3")
                             .arg(range.location)
                             .arg(range.length)
                             .arg(length()));
}

std::vector<AttributedString::Run> AttributedString::runsInRange(Range range) const
{
    std::vector<Run> runs;
    // Cuts the runs to the range but keeps their positions in the whole text: runs {0, 5} and {5,
    // 5} with range {3, 4} give {3, 2} and {5, 2}. The range must have been checked; an empty one
    // gives no runs.
    for (qsizetype i = range.location; i < range.max();) {
        Range r;
        Ref<Dictionary> attributes = attributesAtIndex(i, &r);
        const Range cut = r.intersection(range);
        runs.push_back({cut.location, cut.length, attributes});
        i = cut.max();
    }
    return runs;
}

size_t AttributedString::runIndexAt(qsizetype index) const
{
    // Finds the first run starting after the index and steps back one. There must be at least one
    // run and the index must not be negative, or the subtraction would wrap around; an index past
    // the end would silently give the last run.
    auto it = std::upper_bound(_runs.begin(), _runs.end(), index,
                               [](qsizetype i, const Run &r) { return i < r.start; });
    return size_t(it - _runs.begin()) - 1;
}

Ref<Dictionary> AttributedString::attributesAtIndex(qsizetype index, Range *effectiveRange) const
{
    // Has to come before the lookup, which does not check. The effective range is the whole run
    // and may reach beyond what the caller is looking at.
    checkIndex(index);
    const Run &r = _runs[runIndexAt(index)];
    if (effectiveRange)
        *effectiveRange = {r.start, r.length};
    return r.attributes;
}

namespace {

// The stretch around the index where the attribute is the same, looked for only inside the
// limit: callers that walk a range must not scan the whole text at every step.
Id attributeInLimit(const AttributedString &s, const QString &name, qsizetype index,
                    Range *effectiveRange, Range limit)
{
    // The index must lie inside the limit. Neighbouring runs can differ in other attributes and
    // still agree on this one: if {0, 4} and {4, 3} have the same font and {7, 3} another, index 1
    // gives {0, 7}. A caller that passes no effectiveRange pays for one lookup only.
    Range run;
    Id value = s.attributesAtIndex(index, &run)->objectForKey(name);
    if (effectiveRange) {
        qsizetype first = std::max(run.location, limit.location);
        qsizetype end = std::min(run.max(), limit.max());
        // Steps back a whole run at a time by asking for the character before first. Cutting to
        // the limit both ends the walk and keeps the answer inside it.
        while (first > limit.location) {
            Range r;
            if (!core::isEqual(s.attributesAtIndex(first - 1, &r)->objectForKey(name), value))
                break;
            first = std::max(r.location, limit.location);
        }
        while (end < limit.max()) {
            Range r;
            if (!core::isEqual(s.attributesAtIndex(end, &r)->objectForKey(name), value))
                break;
            end = std::min(r.max(), limit.max());
        }
        *effectiveRange = {first, end - first};
    }
    return value;
}

} // namespace

Id AttributedString::attributeAtIndex(const QString &name, qsizetype index,
                                      Range *effectiveRange) const
{
    // With the whole text as limit, the walk may go through every run when the attribute does not
    // change.
    return attributeInLimit(*this, name, index, effectiveRange, {0, length()});
}

Ref<Dictionary>
AttributedString::attributesAtIndexLongestEffectiveRangeInRange(qsizetype index, Range *longest,
                                                                Range rangeLimit) const
{
    checkRange(rangeLimit);
    if (!rangeLimit.containsLocation(index))
        Exception::raise(RangeException, QStringLiteral("index %1 outside the range limit %2")
                                             .arg(index)
                                             .arg(rangeLimit.toString()));
    Range r;
    Ref<Dictionary> a = attributesAtIndex(index, &r);
    // Cutting the run is enough: neighbours with equal attributes have been merged, so no longer
    // stretch exists.
    if (longest)
        *longest = r.intersection(rangeLimit);
    return a;
}

Id AttributedString::attributeAtIndexLongestEffectiveRangeInRange(const QString &name,
                                                                  qsizetype index, Range *longest,
                                                                  Range rangeLimit) const
{
    checkRange(rangeLimit);
    if (!rangeLimit.containsLocation(index))
        Exception::raise(RangeException, QStringLiteral("index %1 outside the range limit %2")
                                             .arg(index)
                                             .arg(rangeLimit.toString()));
    return attributeInLimit(*this, name, index, longest, rangeLimit);
}

Ref<AttributedString> AttributedString::attributedSubstringFromRange(Range range) const
{
    checkRange(range);
    Ref<AttributedString> s(new AttributedString());
    s->_string = string().mid(range.location, range.length);
    // Shifts the runs to the new text's positions: with range {3, 4}, a run at 5 starts at 2.
    // Merging after each one keeps equal neighbours out of the new object.
    for (Run r : runsInRange(range)) {
        r.start -= range.location;
        s->_runs.push_back(r);
        s->mergeAround(s->_runs.size() - 1);
    }
    return s;
}

void AttributedString::enumerateAttributesInRange(
    Range range, const std::function<void(const Ref<Dictionary> &, Range, bool *stop)> &block) const
{
    checkRange(range);
    if (range.isEmpty())
        return;
    // Runs are collected first: the block may change the text.
    bool stop = false;
    for (const Run &r : runsInRange(range)) {
        block(r.attributes, Range(r.start, r.length), &stop);
        if (stop)
            break;
    }
}

void AttributedString::enumerateAttributeInRange(
    const QString &name, Range range,
    const std::function<void(const Id &, Range, bool *stop)> &block) const
{
    checkRange(range);
    std::vector<std::pair<Id, Range>> parts;
    // Collected before the first call of the block, so that its changes to the text do not disturb
    // the walk. Stretches lacking the attribute are reported too, with nil.
    for (qsizetype i = range.location; i < range.max();) {
        Range r;
        Id v = attributeAtIndexLongestEffectiveRangeInRange(name, i, &r, range);
        parts.emplace_back(v, r);
        i = r.max();
    }
    bool stop = false;
    for (const auto &[v, r] : parts) {
        block(v, r, &stop);
        if (stop)
            break;
    }
}

bool AttributedString::isEqualToAttributedString(const AttributedString *other) const
{
    if (!other || other->string() != string())
        return false;
    // Walks both lists of runs together and goes on at the nearer border: {0, 5}, {5, 5} against
    // {0, 10} compares at 0 and at 5. Equal lengths are certain here, as the strings were compared
    // first.
    for (qsizetype i = 0; i < length();) {
        Range mine, theirs;
        if (!sameAttributes(attributesAtIndex(i, &mine), other->attributesAtIndex(i, &theirs)))
            return false;
        i = std::min(mine.max(), theirs.max());
    }
    return true;
}

bool AttributedString::isEqual(const Object *other) const
{
    // The cast gives null for nil and for objects of other classes, which then compare as unequal.
    // Mutable and immutable texts can be equal to each other.
    return other == this ||
           isEqualToAttributedString(dynamic_cast<const AttributedString *>(other));
}

size_t AttributedString::hash() const
{
    // Equal objects have equal strings, so leaving out the attributes keeps hash in step with
    // isEqual; texts that differ in attributes alone share a hash.
    return qHash(string());
}

QString AttributedString::description() const
{
    QString out;
    for (const Run &r : runsInRange(Range(0, length()))) {
        out += QStringView(string()).mid(r.start, r.length);
        out += u'{';
        // Both arguments go into one arg call, so a "%2" inside a key is not taken for a
        // placeholder.
        for (const auto &e : *r.attributes)
            out += QStringLiteral("%1 = %2; ").arg(describe(e.key), describe(e.value));
        out += u'}';
    }
    return out;
}

// Fills a newly made target. The dictionaries are shared, not copied, which works because edits
// replace a run's dictionary and do not change it in place.
Id AttributedString::copyInto(AttributedString *target, const AttributedString &source)
{
    target->_string = source.string();
    target->_runs = source.runsInRange(Range(0, source.length()));
    return Id(target);
}

Id AttributedString::copy() const
{
    // An immutable text can serve as its own copy. MutableAttributedString has its own copy for
    // this reason: answering itself would let later edits show in the copy.
    return Id(const_cast<AttributedString *>(this));
}

Id AttributedString::mutableCopy() const
{
    return copyInto(new MutableAttributedString(), *this);
}

void AttributedString::mergeAround(size_t i)
{
    // Takes in the following run first, since erasing behind i leaves i valid. Runs adjoin, so
    // adding the lengths is enough and no start changes.
    if (i + 1 < _runs.size() && sameAttributes(_runs[i].attributes, _runs[i + 1].attributes)) {
        _runs[i].length += _runs[i + 1].length;
        _runs.erase(_runs.begin() + qsizetype(i) + 1);
    }
    // Then the run before takes in run i, so three equal runs end up as one.
    if (i > 0 && i < _runs.size() && sameAttributes(_runs[i - 1].attributes, _runs[i].attributes)) {
        _runs[i - 1].length += _runs[i].length;
        _runs.erase(_runs.begin() + qsizetype(i));
    }
}

namespace {
// Splits the run holding position so that a run starts there; answers that run's index
// (the count of runs when position is the end).
template <class Runs> size_t splitAt(Runs &runs, qsizetype position)
{
    // For the run {0, 10} and position 4 this leaves {0, 4} and {4, 6} and answers 1. Nothing is
    // split when a run already starts there, nor at the end of the text.
    auto it = std::upper_bound(runs.begin(), runs.end(), position,
                               [](qsizetype p, const auto &r) { return p < r.start; });
    if (it == runs.begin())
        return 0;
    size_t k = size_t(it - runs.begin()) - 1;
    auto &r = runs[k];
    if (r.start == position)
        return k;
    if (position >= r.start + r.length)
        return k + 1;
    // The tail is copied and the run shortened before the insertion, because inserting can move
    // the vector's elements and leave r dangling.
    auto tail = r;
    tail.start = position;
    tail.length = r.start + r.length - position;
    r.length = position - r.start;
    runs.insert(runs.begin() + qsizetype(k) + 1, tail);
    return k + 1;
}
} // namespace

void AttributedString::storeReplaceCharacters(Range range, const QString &s)
{
    Ref<Dictionary> attributes = noAttributes();
    // New text takes the attributes of the first character replaced or, for a plain insertion, of
    // the character before it; at position 0 it takes those of the first character. Inserting at 5
    // thus looks at 4. They are fetched now because the runs are about to change.
    if (!s.isEmpty() && !_string.isEmpty()) {
        qsizetype from =
            range.length > 0 ? range.location : (range.location > 0 ? range.location - 1 : 0);
        attributes = _runs[runIndexAt(from)].attributes;
    }
    // Splitting at the start first keeps a valid: the second split adds a run only behind it. The
    // runs from a up to b are then exactly those of the range.
    size_t a = splitAt(_runs, range.location);
    size_t b = splitAt(_runs, range.max());
    _runs.erase(_runs.begin() + qsizetype(a), _runs.begin() + qsizetype(b));
    qsizetype delta = s.size() - range.length;
    // The runs behind the range move with the text: replacing two characters by one moves a run
    // from 4 to 3.
    for (size_t k = a; k < _runs.size(); ++k)
        _runs[k].start += delta;
    _string.replace(range.location, range.length, s);
    if (!s.isEmpty())
        _runs.insert(_runs.begin() + qsizetype(a), Run{range.location, s.size(), attributes});
    // Needed after deletions and empty edits too, since the splits may have cut a run whose halves
    // now adjoin again. When nothing follows the edit, a is the count of runs and the last one is
    // looked at instead.
    if (a < _runs.size())
        mergeAround(a);
    else if (a > 0)
        mergeAround(a - 1);
}

void AttributedString::storeSetAttributes(const Ref<Dictionary> &attributes, Range range)
{
    // Without this an empty range would insert a run of length zero, breaking the rule that runs
    // have a length.
    if (range.isEmpty())
        return;
    size_t a = splitAt(_runs, range.location);
    size_t b = splitAt(_runs, range.max());
    _runs.erase(_runs.begin() + qsizetype(a), _runs.begin() + qsizetype(b));
    _runs.insert(_runs.begin() + qsizetype(a),
                 Run{range.location, range.length, keptAttributes(attributes)});
    mergeAround(a);
}

void AttributedString::encodeWithCoder(Coder &coder) const
{
    // Writes the text, the count of runs, then a length and a dictionary for each. Starts are left
    // out because they follow from the lengths; initWithCoder must read in the same order.
    const std::vector<Run> runs = runsInRange(Range(0, length()));
    coder.encodeString(string());
    coder.encodeInt(int(runs.size()));
    for (const Run &r : runs) {
        coder.encodeLongLong(r.length);
        coder.encodeObject(r.attributes);
    }
}

void AttributedString::initWithCoder(Coder &coder)
{
    QString s = coder.decodeString();
    int count = coder.decodeInt();
    // An empty text has no runs and any other has at least one, so a count of 0 must go with an
    // empty string and the reverse.
    if (count < 0 || (count == 0) != s.isEmpty())
        Exception::raise(ArchiverException, QStringLiteral("inconsistent attributed string"));
    _string = s;
    _runs.clear();
    qsizetype start = 0;
    for (int k = 0; k < count; ++k) {
        qsizetype length = qsizetype(coder.decodeLongLong());
        Ref<Dictionary> attributes = coder.decodeObjectOfClass<Dictionary>();
        // Compared with what is left of the text, so a huge length cannot overflow a sum: with 10
        // characters and start 6, a length of 5 exceeds the remaining 4 and raises.
        if (length <= 0 || length > s.size() - start)
            Exception::raise(ArchiverException, QStringLiteral("inconsistent attributed string"));
        _runs.push_back({start, length, keptAttributes(attributes)});
        // An archive may hold equal neighbours; they are joined here to restore the rule that
        // neighbours differ.
        mergeAround(_runs.size() - 1);
        start += length;
    }
    // The runs must cover the whole text: four characters with a single run of 3 are refused.
    if (start != s.size())
        Exception::raise(ArchiverException, QStringLiteral("inconsistent attributed string"));
}

void MutableAttributedString::replaceCharactersInRange(Range range, const QString &string)
{
    // The store methods do not check, so a bad range has to raise here, before anything has
    // changed.
    checkRange(range);
    storeReplaceCharacters(range, string);
}

void MutableAttributedString::setAttributes(const Ref<Dictionary> &attributes, Range range)
{
    checkRange(range);
    storeSetAttributes(attributes, range);
}

namespace {
// beginEditing and endEditing around an operation of several primitive changes, so that a
// text storage processes them as one edit; the bracket is closed on unwinding too.
template <class F> void bracketed(MutableAttributedString &s, F &&changes)
{
    s.beginEditing();
    try {
        changes();
    } catch (...) {
        s.endEditing();
        throw;
    }
    s.endEditing();
}
} // namespace

void MutableAttributedString::changeAttributes(
    Range range, const std::function<Ref<Dictionary>(const Ref<Dictionary> &)> &change)
{
    checkRange(range);
    // Work out every run's change first: each setAttributes reshapes the runs.
    std::vector<std::pair<Ref<Dictionary>, Range>> changes;
    for (const Run &r : runsInRange(range)) {
        Ref<Dictionary> updated = change(r.attributes);
        // Runs left as they were are skipped. The stored ranges stay right while the others are
        // applied, because setting attributes does not change the length of the text.
        if (!sameAttributes(updated, r.attributes))
            changes.emplace_back(updated, Range(r.start, r.length));
    }
    // No edit is opened when nothing would change.
    if (changes.empty())
        return;
    bracketed(*this, [&] {
        for (const auto &[attributes, r] : changes)
            setAttributes(attributes, r);
    });
}

void MutableAttributedString::addAttribute(const QString &name, const Id &value, Range range)
{
    if (!value)
        Exception::raise(InvalidArgumentException,
                         QStringLiteral("nil value for attribute %1").arg(name));
    changeAttributes(range, [&](const Ref<Dictionary> &old) -> Ref<Dictionary> {
        // Works on a copy, as the old dictionary can be shared with other runs and with copies of
        // this text.
        auto d = cast<MutableDictionary>(old->mutableCopy());
        d->setObjectForKey(value, name);
        return d;
    });
}

void MutableAttributedString::addAttributes(const Ref<Dictionary> &attributes, Range range)
{
    if (!attributes || attributes->isEmpty()) {
        // Adding nothing still raises for a bad range, as adding something would.
        checkRange(range);
        return;
    }
    changeAttributes(range, [&](const Ref<Dictionary> &old) -> Ref<Dictionary> {
        auto d = cast<MutableDictionary>(old->mutableCopy());
        d->addEntriesFromDictionary(attributes);
        return d;
    });
}

void MutableAttributedString::removeAttribute(const QString &name, Range range)
{
    changeAttributes(range, [&](const Ref<Dictionary> &old) -> Ref<Dictionary> {
        // Handing back the same dictionary spares a copy and lets changeAttributes skip the run.
        if (!old->objectForKey(name))
            return old;
        auto d = cast<MutableDictionary>(old->mutableCopy());
        d->removeObjectForKey(QStringView(name));
        return d;
    });
}

void MutableAttributedString::replaceCharactersInRangeWithAttributedString(
    Range range, const Ref<AttributedString> &string)
{
    checkRange(range);
    // A copy of the source first: it may be the receiver itself.
    Ref<AttributedString> source =
        string.get() == this ? cast<AttributedString>(string->mutableCopy()) : string;
    // The new characters first take on the attributes of the text around them; setting those of
    // each source run then overrides that, also for runs without attributes. Positions are moved
    // by the range's start: inserting at 5, a source run {0, 2} lands on {5, 2}. The return for an
    // empty source leaves just the lambda, so the edit is still closed.
    bracketed(*this, [&] {
        replaceCharactersInRange(range, source->string());
        if (source->length() == 0)
            return;
        source->enumerateAttributesInRange(
            Range(0, source->length()), [&](const Ref<Dictionary> &attributes, Range r, bool *) {
                setAttributes(attributes, Range(range.location + r.location, r.length));
            });
    });
}

void MutableAttributedString::insertAttributedString(const Ref<AttributedString> &string,
                                                     qsizetype index)
{
    // An empty range replaces nothing. An index equal to the length appends; a larger one raises.
    replaceCharactersInRangeWithAttributedString(Range(index, 0), string);
}

void MutableAttributedString::appendAttributedString(const Ref<AttributedString> &string)
{
    replaceCharactersInRangeWithAttributedString(Range(length(), 0), string);
}

void MutableAttributedString::deleteCharactersInRange(Range range)
{
    // With an empty string no run is inserted; the runs on both sides of the gap are merged if
    // equal.
    replaceCharactersInRange(range, QString());
}

void MutableAttributedString::setAttributedString(const Ref<AttributedString> &string)
{
    replaceCharactersInRangeWithAttributedString(Range(0, length()), string);
}

// Makes a separate immutable text, so later edits to this one do not reach it.
Id MutableAttributedString::copy() const
{
    return copyInto(new AttributedString(), *this);
}

} // namespace core
