/*
 * Builds new arrays out of existing ones by filtering, cutting, picking positions or reading a key
 * from each element, and answers membership questions about them. Results are collected in fresh
 * mutable arrays, so the source array keeps its elements. Membership tests against a collection of
 * unknown kind go through one helper that tries an array, then a set, then a dynamic call. Reading
 * a key has its own path for dictionaries, registered operations and stored objects, and loading
 * the library installs that reading as the key-value access of arrays in general.
 */
#include "FBArrayExtension.h"

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/Set.h>
#include <platform/core/values/String.h>

namespace keelstone {

namespace {

// Casts to the two known collection classes come first; other objects are asked by selector and
// must answer containsObject: with something readable as a boolean. The collection must not be
// nil, because the last step dereferences it.
bool collectionContains(const core::Id &collection, const core::Id &o)
{
    if (auto *a = dynamic_cast<const core::Array *>(collection.get()))
        return a->containsObject(o);
    if (auto *s = dynamic_cast<const core::Set *>(collection.get()))
        return s->containsObject(o);
    return collection->perform("containsObject:", {o}).boolValue();
}

// Stored objects read their attributes and key paths themselves; the class is found by
// name because it sits in a folder of this library built on these helpers.
bool isStoredObject(const core::Object *o)
{
    static const QString name = QStringLiteral("FBObject");
    return o->isKindOfClass(core::Class::named(name));
}

core::Id performWithoutArguments(const core::Id &o, const QString &name)
{
    return o->perform(core::Selector(name)).object();
}

} // namespace

core::Ref<core::MutableArray> arrayByRemovingLastObject(const core::Ref<core::Array> &array)
{
    // Works on a copy of the items. The emptiness test is needed because pop_back on an empty
    // vector is undefined.
    std::vector<core::Id> items = array->items();
    if (!items.empty())
        items.pop_back();
    return core::MutableArray::with(std::move(items));
}

core::Ref<core::MutableArray> arrayByDeletingLastObject(const core::Ref<core::Array> &array)
{
    return arrayByRemovingLastObject(array);
}

core::Ref<core::MutableArray> arrayByRemovingObjectsInArray(const core::Ref<core::Array> &array,
                                                            const core::Ref<core::Array> &objects)
{
    auto out = core::MutableArray::with();
    // Null `objects` removes nothing, so the result is then a plain copy.
    for (const core::Id &o : *array)
        if (!objects || !objects->containsObject(o))
            out->addObject(o);
    return out;
}

core::Ref<core::MutableArray> arrayByExtractingObjectsToIndex(const core::Ref<core::Array> &array,
                                                              qsizetype n)
{
    // Guards the iterator arithmetic below: n equal to the count copies the whole array and 0
    // gives an empty one, while a larger n would run past the end.
    CORE_ASSERT(n >= 0 && n <= array->count());
    return core::MutableArray::with(std::vector<core::Id>(array->begin(), array->begin() + n));
}

core::Ref<core::MutableArray> unionArrayWithObjects(const core::Ref<core::Array> &array,
                                                    const core::Id &collection)
{
    auto out = core::MutableArray::with();
    // A nil collection contains nothing, and collectionContains could not be called with it.
    if (!collection)
        return out;
    for (const core::Id &o : *array)
        if (collectionContains(collection, o))
            out->addObject(o);
    return out;
}

core::Ref<core::MutableArray> arrayContainingObjects(const core::Ref<core::Array> &array,
                                                     const core::Id &collection)
{
    return unionArrayWithObjects(array, collection);
}

bool containsAllObjectsFromArray(const core::Ref<core::Array> &array,
                                 const core::Ref<core::Array> &objects)
{
    // Null counts as an empty list: no object is missing.
    if (!objects)
        return true;
    for (const core::Id &o : *objects)
        if (!array->containsObject(o))
            return false;
    return true;
}

bool containsAtLeastOneObjectFromArray(const core::Ref<core::Array> &array,
                                       const core::Ref<core::Array> &objects)
{
    // Null counts as an empty list here too, which gives the opposite answer to
    // containsAllObjectsFromArray.
    if (!objects)
        return false;
    for (const core::Id &o : *objects)
        if (array->containsObject(o))
            return true;
    return false;
}

core::Ref<core::MutableArray> indexesOfObjects(const core::Ref<core::Array> &array,
                                               const core::Ref<core::Array> &objects)
{
    auto out = core::MutableArray::with();
    for (const core::Id &o : *objects) {
        const qsizetype i = array->indexOfObject(o);
        // A partial list is dropped, since its entries would no longer line up with `objects`. For
        // the array [a, b, a], the objects [b, a] give [1, 0], but [b, c] gives nil.
        if (i < 0)
            return {};
        out->addObject(core::Number::withLongLong(i));
    }
    return out;
}

core::Ref<core::MutableArray> arrayForIndexes(const core::Ref<core::Array> &array,
                                              const core::Ref<core::Array> &indexes)
{
    std::vector<qsizetype> positions;
    positions.reserve(size_t(indexes->count()));
    for (const core::Id &n : *indexes) {
        // An entry that is not a number becomes -1 and so fails the same range check as a bad
        // position.
        auto number = core::cast<core::Number>(n);
        const long long index = number ? number->longLongValue() : -1;
        if (!(index >= 0 && index < array->count()))
            core::raiseInvalidParameter("index >= 0 && index < [self count]");
        positions.push_back(qsizetype(index));
    }
    // Runs only after all positions have passed, so no element is fetched when one is bad. Repeats
    // are kept: [a, b, c] with the indexes [2, 0, 2] gives [c, a, c].
    auto out = core::MutableArray::with();
    for (qsizetype p : positions)
        out->addObject(array->objectAtIndex(p));
    return out;
}

void makeObjectsPerformSelectorWithObjectWithObject(const core::Ref<core::Array> &array,
                                                    core::Selector selector, const core::Id &first,
                                                    const core::Id &second)
{
    // A copy: an element's operation may change the array.
    const std::vector<core::Id> items = array->items();
    const core::Argument args[] = {core::Argument(first), core::Argument(second)};
    for (const core::Id &o : items)
        o->perform(selector, args);
}

core::Ref<core::MutableArray> valueForKeyAllowArray(const core::Ref<core::Array> &array,
                                                    const QString &key, bool allowArray)
{
    auto out = core::MutableArray::with();
    const core::Selector sel(key);
    for (const core::Id &e : *array) {
        core::Id v;
        auto *dictionary = dynamic_cast<core::Dictionary *>(e.get());
        // Dictionaries skip the operation lookup so that an entry is found even when its key is
        // also the name of an operation of the dictionary class.
        const core::Method *m = dictionary ? nullptr : e->classObject()->instanceMethod(sel);
        // An operation that takes arguments is passed over; a stored object then falls through to
        // valueForKey, and an element of another class is left without a value.
        if (m && m->argumentCount() == 0)
            v = e->perform(sel).object();
        else if (dictionary)
            v = dictionary->objectForKey(key);
        else if (isStoredObject(e.get()))
            v = e->valueForKey(key);
        // With allowArray, the values [1, 2], nil and 3 give four entries for three elements: 1,
        // 2, the empty text and 3. Positions then no longer match those of the source, and an
        // empty array value adds nothing at all. Without it, the array [1, 2] stays a single
        // entry.
        if (!v) {
            out->addObject(core::str(QString()));
        } else if (auto *values = allowArray ? dynamic_cast<core::Array *>(v.get()) : nullptr) {
            for (const core::Id &x : *values)
                out->addObject(x);
        } else {
            out->addObject(v);
        }
    }
    return out;
}

namespace {

// The key-value reading of arrays is this library's wherever it is loaded: an element
// without a value gives an empty text.
const bool readingInstalled = [] {
    // Runs during static initialisation; the flag exists only to give the lambda a variable to
    // initialise. allowArray is false, which keeps one entry per element. The const_cast is there
    // because Ref holds a non-const array, which the function only reads.
    core::Array::setValueForKeyReading([](const core::Array &array, const QString &key) {
        return core::Id(valueForKeyAllowArray(
            core::Ref<core::Array>(const_cast<core::Array *>(&array)), key, false));
    });
    return true;
}();

} // namespace

// Elements other than dictionaries are sent the key as an operation without first checking that
// their class has one, unlike in valueForKeyAllowArray.
core::Id objectWithStringValueForKey(const core::Ref<core::Array> &array, const QString &s,
                                     const QString &key)
{
    for (const core::Id &e : *array) {
        core::Id v;
        if (auto *dictionary = dynamic_cast<core::Dictionary *>(e.get()))
            v = dictionary->objectForKey(key);
        else
            v = performWithoutArguments(e, key);
        // A nil or non-text value casts to null and is skipped, so a missing value matches no
        // text, not even an empty one.
        auto *text = dynamic_cast<core::String *>(v.get());
        if (text && text->isEqualToString(s))
            return e;
    }
    return {};
}

} // namespace keelstone
