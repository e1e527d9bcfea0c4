/*
 * Holds an ordered list in a vector, with a read-only class and a mutable one built on it. Nil is
 * turned away where objects enter, through checkObject, because joining, key reading and
 * description call methods on the elements without testing them. Methods that derive an array copy
 * the vector but share the elements, and produce a plain Array even when called on a mutable one.
 * Equality, search and removal by value rest on core::isEqual, so nested arrays are compared by
 * content.
 */
#include "Array.h"

#include "platform/core/runtime/Class.h"
#include "ComparisonDepth_p.h"
#include "platform/core/runtime/Exception.h"
#include "Null.h"
#include "String.h"

#include <algorithm>

namespace core {

// The lambdas adapt qsizetype to the long long used by the registered methods.
CORE_DEFINE_CLASS(Array, Object, "Array")
{
    c.alias(QStringLiteral("NSArray"));
    c.method("count", [](Array &a) -> long long { return a.count(); });
    c.method("objectAtIndex:", [](Array &a, long long i) { return a.objectAtIndex(qsizetype(i)); });
    c.method("lastObject", &Array::lastObject);
    c.method("containsObject:", &Array::containsObject);
    c.method("componentsJoinedByString:", &Array::componentsJoinedByString);
}

CORE_DEFINE_CLASS(MutableArray, Array, "MutableArray")
{
    c.alias(QStringLiteral("NSMutableArray"));
    c.method("addObject:", &MutableArray::addObject);
    c.method("removeObject:", &MutableArray::removeObject);
    c.method("removeAllObjects", &MutableArray::removeAllObjects);
}

void Array::checkObject(const Id &o)
{
    if (!o)
        Exception::raise(InvalidArgumentException,
                         QStringLiteral("attempt to insert nil object into an array"));
}

// Checked after the move, so the one loop serves the initializer list and MutableArray's
// constructor as well.
Array::Array(std::vector<Id> items) : _items(std::move(items))
{
    for (const Id &o : _items)
        checkObject(o);
}

Array::Array(std::initializer_list<Id> items) : Array(std::vector<Id>(items)) {}

// Valid indices run from 0 to count() - 1, so an empty array raises for any index. Removal and
// replacement call this for its range check alone.
const Id &Array::objectAtIndex(qsizetype i) const
{
    if (i < 0 || i >= count())
        Exception::raise(
            RangeException,
            QStringLiteral("index %1 beyond bounds [0 .. %2]").arg(i).arg(count() - 1));
    return _items[size_t(i)];
}

// Gives the first match when several elements are equal; containsObject relies on the -1 for
// absence.
qsizetype Array::indexOfObject(const Id &o) const
{
    for (size_t i = 0; i < _items.size(); ++i)
        if (core::isEqual(_items[i].get(), o.get()))
            return qsizetype(i);
    return -1;
}

// Compares the handles with their own == instead of core::isEqual, so an equal but different
// object is not found.
qsizetype Array::indexOfObjectIdenticalTo(const Id &o) const
{
    for (size_t i = 0; i < _items.size(); ++i)
        if (_items[i] == o)
            return qsizetype(i);
    return -1;
}

Ref<Array> Array::arrayByAddingObject(const Id &o) const
{
    checkObject(o);
    std::vector<Id> v = _items;
    v.push_back(o);
    return with(std::move(v));
}

// A nil array adds nothing, and the result is still a new array.
Ref<Array> Array::arrayByAddingObjectsFromArray(const Ref<Array> &a) const
{
    std::vector<Id> v = _items;
    if (a)
        v.insert(v.end(), a->_items.begin(), a->_items.end());
    return with(std::move(v));
}

// An empty range is allowed even at the very end: with five elements {5, 0} gives an empty array
// and {3, 2} the last two, while {4, 2} raises.
Ref<Array> Array::subarrayWithRange(qsizetype location, qsizetype length) const
{
    if (location < 0 || length < 0 || location + length > count())
        Exception::raise(RangeException, QStringLiteral("range {%1, %2} beyond bounds [0 .. %3]")
                                             .arg(location)
                                             .arg(length)
                                             .arg(count() - 1));
    return with(std::vector<Id>(_items.begin() + location, _items.begin() + location + length));
}

// The separator goes only between elements, and an empty array gives an empty text. Nested arrays
// appear in their own parenthesised form, since description() comes back here.
QString Array::componentsJoinedByString(const QString &separator) const
{
    QString out;
    bool first = true;
    for (const Id &o : _items) {
        if (!first)
            out += separator;
        first = false;
        out += o->description();
    }
    return out;
}

bool Array::isEqualToArray(const Array *other) const
{
    if (!other || other->_items.size() != _items.size())
        return false;
    // Lives for the whole loop because an element that is itself an array leads back into this
    // method. It comes after the cheap size test, which needs no descent.
    detail::ComparisonDepth guard;
    for (size_t i = 0; i < _items.size(); ++i)
        if (!core::isEqual(_items[i].get(), other->_items[i].get()))
            return false;
    return true;
}

Ref<Array>
Array::sortedArrayUsingFunction(const std::function<int(const Id &, const Id &)> &cmp) const
{
    std::vector<Id> v = _items;
    // Only "less than 0" is passed to the sort, as it needs a strict ordering; answering true for
    // equal elements would break it. Elements that compare as 0 keep their order.
    std::stable_sort(v.begin(), v.end(), [&](const Id &a, const Id &b) { return cmp(a, b) < 0; });
    return with(std::move(v));
}

bool Array::isEqual(const Object *other) const
{
    if (other == this)
        return true;
    // The cast gives null for an object that is no array, which isEqualToArray answers with false.
    // A MutableArray passes it, so both kinds are equal when their elements are. The hash, being
    // the element count, agrees with this.
    return isEqualToArray(dynamic_cast<const Array *>(other));
}

QString Array::description() const
{
    return QStringLiteral("(") + componentsJoinedByString(QStringLiteral(", ")) +
           QStringLiteral(")");
}

// A plain array offers no mutators, so it can hand out itself; the const_cast is there because Id
// holds a non-const object. MutableArray must override this, or a copy would follow later changes.
Id Array::copy() const
{
    return Id(const_cast<Array *>(this));
}

// The new array has its own list but the same element objects, so changing an element shows in
// both.
Id Array::mutableCopy() const
{
    return Id(new MutableArray(_items));
}

namespace {

Array::ValueForKeyReading installedReading = nullptr;

} // namespace

void Array::setValueForKeyReading(ValueForKeyReading reading)
{
    installedReading = reading;
}

// An installed reading replaces the whole loop, including the substitution of Null.
Id Array::valueForKey(const QString &key)
{
    if (installedReading)
        return installedReading(*this, key);
    std::vector<Id> out;
    out.reserve(_items.size());
    for (const Id &o : _items) {
        Id v = o->valueForKey(key);
        // Null stands in for a missing value so that result and source keep matching indices, and
        // because with() raises on nil.
        out.push_back(v ? v : Id(Null::null()));
    }
    return with(std::move(out));
}

void MutableArray::addObject(const Id &o)
{
    checkObject(o);
    _items.push_back(o);
}

void MutableArray::addObjectsFromArray(const Ref<Array> &a)
{
    if (a)
        _items.insert(_items.end(), a->items().begin(), a->items().end());
}

// Unlike objectAtIndex, this accepts i equal to count(), which appends.
void MutableArray::insertObjectAtIndex(const Id &o, qsizetype i)
{
    checkObject(o);
    if (i < 0 || i > count())
        Exception::raise(RangeException,
                         QStringLiteral("index %1 beyond bounds [0 .. %2]").arg(i).arg(count()));
    _items.insert(_items.begin() + i, o);
}

// objectAtIndex is called only to raise for a bad index, as erase itself does not check one.
void MutableArray::removeObjectAtIndex(qsizetype i)
{
    (void)objectAtIndex(i);
    _items.erase(_items.begin() + i);
}

// The check is needed because pop_back on an empty vector is undefined.
void MutableArray::removeLastObject()
{
    if (_items.empty())
        Exception::raise(RangeException, QStringLiteral("removeLastObject on an empty array"));
    _items.pop_back();
}

void MutableArray::removeObject(const Id &o)
{
    std::erase_if(_items, [&](const Id &x) { return core::isEqual(x.get(), o.get()); });
}

void MutableArray::removeObjectIdenticalTo(const Id &o)
{
    std::erase_if(_items, [&](const Id &x) { return x == o; });
}

// Both checks come before the assignment, so a nil object or a bad index leaves the array
// unchanged.
void MutableArray::replaceObjectAtIndexWithObject(qsizetype i, const Id &o)
{
    checkObject(o);
    (void)objectAtIndex(i);
    _items[size_t(i)] = o;
}

// Nil empties the array. Otherwise the list is copied, and later changes to the source do not
// reach this one.
void MutableArray::setArray(const Ref<Array> &a)
{
    if (a.get() == this)
        return;
    _items = a ? a->items() : std::vector<Id>();
}

// Sorts in place under the same contract as sortedArrayUsingFunction: negative means before, and
// ties keep their order.
void MutableArray::sortUsingFunction(const std::function<int(const Id &, const Id &)> &cmp)
{
    std::stable_sort(_items.begin(), _items.end(),
                     [&](const Id &a, const Id &b) { return cmp(a, b) < 0; });
}

// A separate immutable snapshot, unaffected by later changes to this list.
Id MutableArray::copy() const
{
    return Id(new Array(_items));
}

// Writes the count and then the elements in order; initWithCoder reads them in exactly this
// sequence, so the two must change together.
void Array::encodeWithCoder(Coder &coder) const
{
    coder.encodeUnsigned(unsigned(_items.size()));
    for (const Id &o : _items)
        coder.encodeObject(o);
}

// Replaces whatever the array held. Elements are appended without checkObject, so nil is refused
// here with the archiver's exception instead.
void Array::initWithCoder(Coder &coder)
{
    unsigned n = coder.decodeUnsigned();
    _items.clear();
    // The count comes from outside: each element is read before room is made for more.
    _items.reserve(std::min(n, 1024u));
    for (unsigned i = 0; i < n; ++i) {
        Id o = coder.decodeObject();
        if (!o)
            Exception::raise(ArchiverException, QStringLiteral("nil element in an archived array"));
        _items.push_back(std::move(o));
    }
}

} // namespace core
