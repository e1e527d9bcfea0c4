/*
 * Exercises the free functions that extend arrays and dictionaries: copying parts, intersecting,
 * finding positions, reading a key from every element and sending a message to all. The tests
 * build small arrays with the helpers below and compare results element by element. Two kinds of
 * answer for bad input run through them: lookups that cannot find everything return null, while
 * positions or lengths outside the array raise an exception. A small class stands beside the
 * dictionaries as an element whose key is an operation.
 */
#include <persistence/foundation/FBArrayExtension.h>
#include <persistence/foundation/FBDictionaryExtension.h>

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/Set.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>
#include <tests/support/Raised.h>

using namespace keelstone;
using core::Id;

namespace {

class Tagged : public core::Object
{
    CORE_OBJECT(Tagged)
public:
    Tagged(QString tag = {}) : _tag(std::move(tag)) {}
    QString tag() const { return _tag; }
    // Stores both arguments in order, so a test can tell that the call arrived and that they were
    // not swapped.
    void link(const Id &a, const Id &b) { _seen = a->description() + b->description(); }
    QString seen() const { return _seen; }

private:
    QString _tag;
    QString _seen;
};

Id s(const char *t)
{
    return core::str(QString::fromUtf8(t));
}

core::Ref<core::Array> arr(std::initializer_list<Id> items)
{
    return core::Array::with(std::vector<Id>(items));
}

core::Ref<core::Array> numbers(std::initializer_list<long long> ns)
{
    std::vector<Id> out;
    for (long long n : ns)
        out.push_back(core::Number::withLongLong(n));
    return core::Array::with(out);
}

} // namespace

// The key reads find "tag" and the message test finds "link:with:" through these entries. The
// recorded text is not registered, as the tests read it directly from the typed object.
CORE_DEFINE_CLASS(Tagged, core::Object, "ArraySampleTagged")
{
    c.method("tag", &Tagged::tag);
    c.method("link:with:", &Tagged::link);
}

TEST(FBArrayExtension, CopiesAndIntersections)
{
    const Id a = s("a"), b = s("b"), c = s("c"), z = s("z");
    auto abc = arr({a, b, c});
    EXPECT_PRED_FORMAT2(sameObjects, arrayByRemovingLastObject(abc), arr({a, b}));
    EXPECT_PRED_FORMAT2(sameObjects, arrayByDeletingLastObject(abc), arr({a, b}));
    // An empty array is valid input here and gives an empty result, not an exception.
    EXPECT_TRUE(arrayByRemovingLastObject(arr({}))->isEmpty());
    // Every occurrence goes, so both a's disappear; z is not in the array and is ignored.
    EXPECT_PRED_FORMAT2(sameObjects, arrayByRemovingObjectsInArray(arr({a, b, a, c}), arr({a, z})),
                        arr({b, c}));
    EXPECT_PRED_FORMAT2(sameObjects, arrayByExtractingObjectsToIndex(abc, 2), arr({a, b}));
    // The argument is a number of elements, not a last position: 3 equals the count and yields the
    // whole array, and 4 is the first value refused.
    EXPECT_PRED_FORMAT2(sameObjects, arrayByExtractingObjectsToIndex(abc, 3), abc);
    EXPECT_EQ(raised([&] { (void)arrayByExtractingObjectsToIndex(abc, 4); }),
              QStringLiteral("NSInternalInconsistencyException: Invalid parameter not satisfying: "
                             "n >= 0 && n <= array->count()"));

    // Despite its name the function intersects: it keeps the elements of the first array that the
    // second contains, in the order of the first. Hence {a, b, c} with {c, a, z} gives {a, c}, and
    // z is not added.
    EXPECT_PRED_FORMAT2(sameObjects, unionArrayWithObjects(abc, arr({c, a, z})), arr({a, c}));
    // Duplicates in the first array survive, even if the second holds the element once.
    EXPECT_PRED_FORMAT2(sameObjects, arrayContainingObjects(arr({a, b, a}), arr({a})), arr({a, a}));
    EXPECT_PRED_FORMAT2(sameObjects, unionArrayWithObjects(abc, Id(new core::Set({b, z}))),
                        arr({b}));

    // For an empty second array "all" is true and "at least one" is false.
    EXPECT_TRUE(containsAllObjectsFromArray(abc, arr({})));
    EXPECT_TRUE(containsAllObjectsFromArray(abc, arr({c, a})));
    EXPECT_FALSE(containsAllObjectsFromArray(abc, arr({c, z})));
    EXPECT_FALSE(containsAtLeastOneObjectFromArray(abc, arr({})));
    EXPECT_TRUE(containsAtLeastOneObjectFromArray(abc, arr({z, b})));
    EXPECT_FALSE(containsAtLeastOneObjectFromArray(abc, arr({z})));
}

TEST(FBArrayExtension, Positions)
{
    const Id a = s("a"), b = s("b"), c = s("c");
    auto abca = arr({a, b, c, a});
    // Results follow the order of the objects asked for, and a repeated element answers its first
    // position: c is at 2, and a at 0 rather than 3.
    EXPECT_PRED_FORMAT2(sameObjects, indexesOfObjects(abca, arr({c, a})), numbers({2, 0}));
    // A single absent object makes the whole answer null, so callers must tell null from the empty
    // array that an empty request gives.
    EXPECT_EQ(indexesOfObjects(abca, arr({c, s("z")})), nullptr);
    EXPECT_TRUE(indexesOfObjects(abca, arr({}))->isEmpty());
    EXPECT_PRED_FORMAT2(sameObjects, arrayForIndexes(abca, numbers({3, 1})), arr({a, b}));
    // 4 is one past the last position of four elements and -1 lies before the first. The valid 0
    // ahead of them shows that each position is checked, not just the first.
    for (long long bad : {4LL, -1LL}) {
        try {
            (void)arrayForIndexes(abca, numbers({0, bad}));
            FAIL() << "position " << bad << " was read";
        } catch (const core::Exception &e) {
            EXPECT_EQ(e.name(), core::InternalInconsistencyException);
            EXPECT_EQ(e.reason(),
                      QStringLiteral(
                          "Invalid parameter not satisfying: index >= 0 && index < [self count]"));
        }
    }
}

TEST(FBArrayExtension, ReadingKeys)
{
    Id titled = core::Dictionary::with(
        {{QStringLiteral("title"), s("T")}, {QStringLiteral("parts"), arr({s("p1"), s("p2")})}});
    Id untitled = core::Dictionary::with({{QStringLiteral("other"), s("x")}});
    Id tagged(new Tagged(QStringLiteral("t1")));
    auto elements = arr({titled, untitled, tagged});

    // An element without the key still contributes an entry, which keeps the results aligned with
    // the elements by position.
    EXPECT_PRED_FORMAT2(sameObjects, valueForKeyAllowArray(elements, QStringLiteral("title")),
                        arr({s("T"), s(""), s("")}));
    EXPECT_PRED_FORMAT2(sameObjects, valueForKeyAllowArray(elements, QStringLiteral("tag")),
                        arr({s(""), s(""), s("t1")}));
    // Without allowArray an array value is one entry; with it, its elements are spliced in.
    EXPECT_EQ(valueForKeyAllowArray(elements, QStringLiteral("parts"))->count(), 3);
    // Splicing gives up that alignment: the two parts and one entry for each of the other elements
    // make four entries from three elements.
    EXPECT_PRED_FORMAT2(sameObjects, valueForKeyAllowArray(elements, QStringLiteral("parts"), true),
                        arr({s("p1"), s("p2"), s(""), s("")}));
    // A dictionary is read by its entries even for a key that names an operation.
    EXPECT_PRED_FORMAT2(
        sameObjects, valueForKeyAllowArray(arr({untitled}), QStringLiteral("count")), arr({s("")}));
    // It is how every array of the process reads a key, in key paths too.
    EXPECT_PRED_FORMAT2(sameObjects, elements->valueForKey(QStringLiteral("title")),
                        arr({s("T"), s(""), s("")}));
    Id holder = core::Dictionary::with({{QStringLiteral("elements"), elements}});
    EXPECT_PRED_FORMAT2(sameObjects, holder->valueForKeyPath(QStringLiteral("elements.tag")),
                        arr({s(""), s(""), s("t1")}));

    EXPECT_EQ(objectWithStringValueForKey(elements, QStringLiteral("x"), QStringLiteral("other")),
              untitled);
    EXPECT_EQ(objectWithStringValueForKey(arr({untitled, tagged}), QStringLiteral("t1"),
                                          QStringLiteral("tag")),
              tagged);
    // No match is an ordinary outcome and answers null.
    EXPECT_EQ(
        objectWithStringValueForKey(arr({tagged}), QStringLiteral("t2"), QStringLiteral("tag")),
        nullptr);
}

TEST(FBArrayExtension, MakeObjectsPerform)
{
    auto first = core::make<Tagged>();
    auto second = core::make<Tagged>();
    makeObjectsPerformSelectorWithObjectWithObject(arr({first, second}),
                                                   core::Selector("link:with:"), s("x"), s("y"));
    EXPECT_EQ(first->seen(), QStringLiteral("xy"));
    EXPECT_EQ(second->seen(), QStringLiteral("xy"));
}

TEST(FBDictionaryExtension, LookUps)
{
    auto d = core::Dictionary::with({{QStringLiteral("a"), s("1")}, {QStringLiteral("b"), s("2")}});
    // Values come in the order of the requested keys, not in that of the dictionary.
    EXPECT_PRED_FORMAT2(sameObjects, objectsForKeys(d, arr({s("b"), s("a")})),
                        arr({s("2"), s("1")}));
    EXPECT_TRUE(objectsForKeys(d, arr({}))->isEmpty());
    // As with positions, one unknown key turns the whole answer into null, although "a" was found.
    EXPECT_EQ(objectsForKeys(d, arr({s("a"), s("z")})), nullptr);

    // The values are all alike because only the keys matter for finding a free one.
    auto keyed = [](std::initializer_list<long long> keys) {
        auto m = core::MutableDictionary::with();
        for (long long k : keys)
            m->setObjectForKey(s("v"), Id(core::Number::withLongLong(k)));
        return core::Ref<core::Dictionary>(m);
    };
    EXPECT_EQ(freeNumberKey(keyed({0, 1, 2}))->longLongValue(), 3);
    // The answer is 4 although 0 and 1 are unused, so callers must not expect the lowest gap. An
    // empty dictionary starts at 0.
    EXPECT_EQ(freeNumberKey(keyed({2, 3}))->longLongValue(), 4);
    EXPECT_EQ(freeNumberKey(keyed({}))->longLongValue(), 0);
}
