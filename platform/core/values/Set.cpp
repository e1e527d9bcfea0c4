/*
 * Implements sets on top of an insertion-ordered hash index. Insertions from the constructor,
 * arrays, archives and other sets all go through add, which rejects nil and drops duplicates, so
 * members are distinct. Look-ups hash the object and let the index compare with isEqual. The set
 * operations walk the entry list, so those that remove must not walk the list they shorten.
 */
#include "Set.h"

#include "Array.h"
#include "platform/core/runtime/Class.h"
#include "ComparisonDepth_p.h"
#include "platform/core/runtime/Exception.h"

namespace core {

CORE_DEFINE_CLASS(Set, Object, "Set")
{
    c.alias(QStringLiteral("NSSet"));
    c.method("count", [](Set &s) -> long long { return s.count(); });
    c.method("allObjects", &Set::allObjects);
    c.method("containsObject:", &Set::containsObject);
}

CORE_DEFINE_CLASS(MutableSet, Set, "MutableSet")
{
    c.alias(QStringLiteral("NSMutableSet"));
    c.method("addObject:", &MutableSet::addObject);
    c.method("removeObject:", &MutableSet::removeObject);
}

Set::Set(std::initializer_list<Id> items)
{
    for (const Id &o : items)
        add(o);
}

Ref<Set> Set::withArray(const Ref<Array> &a)
{
    Ref<Set> s(new Set());
    if (a)
        for (const Id &o : *a)
            s->add(o);
    return s;
}

bool Set::containsObject(const Id &o) const
{
    return o && _hash.find(o.get(), o->hash()) >= 0;
}

Id Set::member(const Id &o) const
{
    if (!o)
        return {};
    qsizetype i = _hash.find(o.get(), o->hash());
    return i < 0 ? Id() : _hash.entries()[size_t(i)].key;
}

Ref<Array> Set::allObjects() const
{
    std::vector<Id> v;
    v.reserve(entries().size());
    for (const auto &e : entries())
        v.push_back(e.key);
    return Array::with(std::move(v));
}

Id Set::anyObject() const
{
    return entries().empty() ? Id() : entries().front().key;
}

bool Set::isSubsetOfSet(const Set *other) const
{
    // A missing set counts as empty, so only an empty set is a subset of it.
    if (!other)
        return count() == 0;
    for (const auto &e : entries())
        if (!other->containsObject(e.key))
            return false;
    return true;
}

bool Set::intersectsSet(const Set *other) const
{
    if (!other)
        return false;
    for (const auto &e : entries())
        if (other->containsObject(e.key))
            return true;
    return false;
}

bool Set::isEqual(const Object *other) const
{
    if (other == this)
        return true;
    auto *s = dynamic_cast<const Set *>(other);
    // Members are distinct, so with equal counts the subset test alone proves equality: {1, 2} and
    // {1, 3} have the same count and fail on 2.
    if (!s || s->count() != count())
        return false;
    // Lives until the comparison ends, because members that are sets themselves come back into
    // isEqual.
    detail::ComparisonDepth guard;
    return isSubsetOfSet(s);
}

QString Set::description() const
{
    return QStringLiteral("{(") + allObjects()->componentsJoinedByString(QStringLiteral(", ")) +
           QStringLiteral(")}");
}

Id Set::copy() const
{
    // Handing out this same object works because Set offers its users no add or remove; MutableSet
    // overrides this with a real copy.
    return Id(const_cast<Set *>(this));
}

Id Set::mutableCopy() const
{
    auto *s = new MutableSet();
    s->unionSet(this);
    return Id(s);
}

void Set::add(const Id &o)
{
    if (!o)
        Exception::raise(InvalidArgumentException,
                         QStringLiteral("attempt to insert nil into a set"));
    // The hash is computed once and stored with the entry for later look-ups and rebuilds. If an
    // equal member exists, it stays and o is dropped.
    size_t h = o->hash();
    if (_hash.find(o.get(), h) >= 0)
        return;
    _hash.append(Entry{o, h});
}

void MutableSet::addObjectsFromArray(const Ref<Array> &a)
{
    if (a)
        for (const Id &o : *a)
            add(o);
}

void MutableSet::removeObject(const Id &o)
{
    if (!o)
        return;
    qsizetype i = _hash.find(o.get(), o->hash());
    if (i >= 0)
        _hash.removeAt(i);
}

void MutableSet::unionSet(const Set *other)
{
    if (!other || other == this)
        return;
    for (const auto &e : other->entries())
        add(e.key);
}

void MutableSet::minusSet(const Set *other)
{
    if (!other)
        return;
    // Removing from the set being walked would invalidate the loop's iterators, so this case is
    // handled apart.
    if (other == this) {
        removeAllObjects();
        return;
    }
    for (const auto &e : other->entries())
        removeObject(e.key);
}

void MutableSet::intersectSet(const Set *other)
{
    // Collects first and removes afterwards, since removal shifts the entries under the loop. For
    // {1, 2, 3} and {2, 4}, drop becomes 1 and 3, and 2 remains. A missing other empties the set.
    std::vector<Id> drop;
    for (const auto &e : entries())
        if (!other || !other->containsObject(e.key))
            drop.push_back(e.key);
    for (const Id &o : drop)
        removeObject(o);
}

Id MutableSet::copy() const
{
    auto *s = new Set();
    for (const auto &e : entries())
        addTo(s, e.key);
    return Id(s);
}

void Set::encodeWithCoder(Coder &coder) const
{
    coder.encodeUnsigned(unsigned(count()));
    for (const auto &e : entries())
        coder.encodeObject(e.key);
}

void Set::initWithCoder(Coder &coder)
{
    // Reads in the order encodeWithCoder writes: the count, then that many members.
    unsigned n = coder.decodeUnsigned();
    _hash.clear();
    for (unsigned i = 0; i < n; ++i) {
        Id o = coder.decodeObject();
        if (!o)
            Exception::raise(ArchiverException, QStringLiteral("nil element in an archived set"));
        add(o);
    }
}

} // namespace core
