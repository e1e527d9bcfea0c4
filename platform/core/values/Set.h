/*
 * Wraps OrderedHash as a set of objects. Set gives its users look-ups and enumeration, and
 * MutableSet opens the protected add and the index for changes. Iteration yields Entry values, so
 * loops take the object from key, and adding or removing members can invalidate iterators and
 * references obtained from entries().
 */
#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Coding.h"
#include "platform/core/runtime/Object.h"
#include "OrderedHash.h"

#include <initializer_list>
#include <vector>

namespace core {

// A set of objects by isEqual, enumerated in insertion order.
class CORE_EXPORT Set : public Object, public Coding
{
    CORE_OBJECT(Set)
public:
    struct Entry
    {
        Id key;
        // The key's hash at insertion. It is not computed again, so a member must not change in a
        // way that alters its hash.
        size_t hash = 0;
    };

    Set() = default;
    Set(std::initializer_list<Id> items);
    static Ref<Set> withArray(const Ref<Array> &a);

    [[nodiscard]] qsizetype count() const { return _hash.size(); }
    [[nodiscard]] bool containsObject(const Id &o) const;
    // The member equal to o, or nil.
    [[nodiscard]] Id member(const Id &o) const;
    [[nodiscard]] Ref<Array> allObjects() const;
    [[nodiscard]] Id anyObject() const;
    [[nodiscard]] bool isSubsetOfSet(const Set *other) const;
    [[nodiscard]] bool intersectsSet(const Set *other) const;

    [[nodiscard]] const std::vector<Entry> &entries() const { return _hash.entries(); }
    auto begin() const { return entries().begin(); }
    auto end() const { return entries().end(); }

    bool isEqual(const Object *other) const override;
    // Equal sets have equal counts, so this agrees with isEqual whatever the order of the members.
    // Sets of the same size share a hash and are told apart by isEqual.
    size_t hash() const override { return size_t(count()); }
    QString description() const override;
    Id copy() const override;
    Id mutableCopy() const override;
    void encodeWithCoder(Coder &coder) const override;
    void initWithCoder(Coder &coder) override;

protected:
    // Lets MutableSet::copy fill a plain Set: C++ allows a derived class to call the protected add
    // only through objects of its own type.
    static void addTo(Set *s, const Id &o) { s->add(o); }
    void add(const Id &o);
    detail::OrderedHash<Entry> _hash;
};

class CORE_EXPORT MutableSet : public Set
{
    CORE_OBJECT(MutableSet)
public:
    MutableSet() = default;
    MutableSet(std::initializer_list<Id> items) : Set(items) {}
    void addObject(const Id &o) { add(o); }
    void addObjectsFromArray(const Ref<Array> &a);
    void removeObject(const Id &o);
    void removeAllObjects() { _hash.clear(); }
    void unionSet(const Set *other);
    void minusSet(const Set *other);
    void intersectSet(const Set *other);
    Id copy() const override;
};

} // namespace core
