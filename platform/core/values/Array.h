#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Coding.h"
#include "platform/core/runtime/Object.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace core {

// An ordered list of objects; nil cannot be an element (use Null).
class CORE_EXPORT Array : public Object, public Coding
{
    CORE_OBJECT(Array)
public:
    Array() = default;
    Array(std::vector<Id> items);
    Array(std::initializer_list<Id> items);
    static Ref<Array> with(std::vector<Id> items)
    {
        return Ref<Array>(new Array(std::move(items)));
    }
    template <class T> static Ref<Array> withRefs(const std::vector<Ref<T>> &items)
    {
        return with(std::vector<Id>(items.begin(), items.end()));
    }

    [[nodiscard]] qsizetype count() const { return qsizetype(_items.size()); }
    [[nodiscard]] bool isEmpty() const { return _items.empty(); }
    // Raises the range exception outside the bounds.
    [[nodiscard]] const Id &objectAtIndex(qsizetype i) const;
    [[nodiscard]] Id firstObject() const { return _items.empty() ? Id() : _items.front(); }
    [[nodiscard]] Id lastObject() const { return _items.empty() ? Id() : _items.back(); }
    [[nodiscard]] bool containsObject(const Id &o) const { return indexOfObject(o) >= 0; }
    // By isEqual; -1 when absent (the platform's NSNotFound).
    [[nodiscard]] qsizetype indexOfObject(const Id &o) const;
    [[nodiscard]] qsizetype indexOfObjectIdenticalTo(const Id &o) const;
    [[nodiscard]] Ref<Array> arrayByAddingObject(const Id &o) const;
    [[nodiscard]] Ref<Array> arrayByAddingObjectsFromArray(const Ref<Array> &a) const;
    [[nodiscard]] Ref<Array> subarrayWithRange(qsizetype location, qsizetype length) const;
    [[nodiscard]] QString componentsJoinedByString(const QString &separator) const;
    [[nodiscard]] bool isEqualToArray(const Array *other) const;
    // Stable sort with a comparison answering <0, 0, >0.
    [[nodiscard]] Ref<Array>
    sortedArrayUsingFunction(const std::function<int(const Id &, const Id &)> &cmp) const;

    [[nodiscard]] const std::vector<Id> &items() const { return _items; }
    auto begin() const { return _items.begin(); }
    auto end() const { return _items.end(); }

    bool isEqual(const Object *other) const override;
    size_t hash() const override { return _items.size(); }
    QString description() const override;
    Id copy() const override;
    Id mutableCopy() const override;
    // The array of each element's value for the key (Null for nil values), or what the
    // installed reading answers.
    Id valueForKey(const QString &key) override;
    // A library may replace the key-value reading of arrays for the whole process (nil
    // brings back the one above); key paths, templates and sort keys then see it too.
    using ValueForKeyReading = Id (*)(const Array &array, const QString &key);
    static void setValueForKeyReading(ValueForKeyReading reading);
    void encodeWithCoder(Coder &coder) const override;
    void initWithCoder(Coder &coder) override;

protected:
    static void checkObject(const Id &o);
    std::vector<Id> _items;
};

class CORE_EXPORT MutableArray : public Array
{
    CORE_OBJECT(MutableArray)
public:
    MutableArray() = default;
    MutableArray(std::vector<Id> items) : Array(std::move(items)) {}
    static Ref<MutableArray> with(std::vector<Id> items = {})
    {
        return Ref<MutableArray>(new MutableArray(std::move(items)));
    }

    void addObject(const Id &o);
    void addObjectsFromArray(const Ref<Array> &a);
    void insertObjectAtIndex(const Id &o, qsizetype i);
    void removeObjectAtIndex(qsizetype i);
    void removeLastObject();
    // Removes every element equal to o.
    void removeObject(const Id &o);
    void removeObjectIdenticalTo(const Id &o);
    void removeAllObjects() { _items.clear(); }
    void replaceObjectAtIndexWithObject(qsizetype i, const Id &o);
    void setArray(const Ref<Array> &a);
    void sortUsingFunction(const std::function<int(const Id &, const Id &)> &cmp);
    std::vector<Id> &mutableItems() { return _items; }

    Id copy() const override;
};

} // namespace core
