/*
 * Exercises the class registry, calls by selector, key-value access, empty references and the
 * collections, using one small class registered here. The registration block ties string names to
 * C++ accessors; the tests then reach an object both through those names and through direct calls,
 * so a wrong conversion shows as a disagreement between the two. Errors are mostly compared as
 * whole texts, the exception's name first and its reason after. Each test builds its own objects,
 * but the reading of keys on arrays is shared by all arrays, so the test that replaces it has to
 * put it back.
 */
#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Null.h>
#include <platform/core/values/Number.h>
#include <platform/core/runtime/Protocol.h>
#include <platform/core/values/Set.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>
#include <tests/support/Raised.h>

using namespace core;

namespace {

class Sample : public Object
{
    CORE_OBJECT(Sample)
public:
    QString name() const { return _name; }
    void setName(const QString &n) { _name = n; }
    int size() const { return _size; }
    void setSize(int s) { _size = s; }
    Ref<Sample> next() const { return _next; }
    void setNext(const Ref<Sample> &n) { _next = n; }
    // Multiplies from left to right, so size times factor is an int product and has to fit an int
    // before the double comes in: 3 * 2 = 6, then 6 * 1.5 = 9.0.
    double scaled(int factor, double by) const { return _size * factor * by; }

private:
    QString _name;
    int _size = 0;
    // Empty until set, which is how the key path test gets a path that runs out halfway.
    Ref<Sample> _next;
};

} // namespace

CORE_DEFINE_PROTOCOL(SampleProtocol)
{
    p.method("name", "@");
}

// The string is the name the registry and the error texts use, not the C++ name; lookups and
// expected messages below depend on it.
CORE_DEFINE_CLASS(Sample, Object, "RuntimeSample")
{
    c.property("name", &Sample::name, &Sample::setName);
    c.property("size", &Sample::size, &Sample::setSize);
    c.property("next", &Sample::next, &Sample::setNext);
    // The selector has one colon for each argument, and the argument count is checked against that
    // before the call.
    c.method("scaled:by:", &Sample::scaled);
    c.conformsTo("SampleProtocol");
}

TEST(Runtime, ClassesAreFoundByNameAndAlias)
{
    EXPECT_EQ(Class::named("RuntimeSample"), Sample::staticClass());
    EXPECT_EQ(Class::named("NSMutableDictionary"), MutableDictionary::staticClass());
    EXPECT_EQ(Class::named("NSString"), String::staticClass());
    EXPECT_EQ(Class::named("NoSuchClass"), nullptr);
    Id made = Class::named("RuntimeSample")->createInstance();
    EXPECT_TRUE(made->isKindOfClass(Sample::staticClass()));
    EXPECT_TRUE(made->conformsToProtocol(Protocol::named("SampleProtocol")));
    EXPECT_TRUE(detail::classRegistrationCollisions().isEmpty());
}

TEST(Runtime, PerformConvertsArgumentsAndResults)
{
    Ref<Sample> s = make<Sample>();
    s->setSize(3);
    // The int goes in as it is, while the second argument is a boxed number that has to be
    // unboxed, because the method takes a plain double.
    Argument r =
        s->perform("scaled:by:", {Argument::fromInt(2), Argument(Id(Number::withDouble(1.5)))});
    EXPECT_EQ(r.type(), 'd');
    EXPECT_DOUBLE_EQ(r.doubleValue(), 9.0);
    // The result's code comes first, then the arguments in order: double, int, double. The
    // receiver is not listed.
    EXPECT_EQ(s->methodSignatureForSelector(Selector("scaled:by:")), QByteArray("did"));
    EXPECT_EQ(raised([&] { s->perform("scaled:by:", {Argument::fromInt(2)}); }),
              QStringLiteral("NSInvalidArgumentException: scaled:by: takes 2 arguments, 1 given"));
    EXPECT_EQ(raised([&] { s->perform("noSuchThing"); }),
              QStringLiteral("NSInvalidArgumentException: -[RuntimeSample noSuchThing]: "
                             "unrecognized selector sent to instance"));
}

TEST(Runtime, KeyValueAccessUsesRegisteredAccessorsOnly)
{
    Ref<Sample> a = make<Sample>(), b = make<Sample>();
    a->takeValueForKey(str("alpha"), "name");
    a->takeValueForKey(num(7), "size");
    a->setNext(b);
    // The path reads next on a and sets name on the object found there, so b has to be linked in
    // first.
    a->takeValueForKeyPath(str("beta"), "next.name");
    EXPECT_EQ(textOf(a->valueForKey("name")), "alpha");
    EXPECT_TRUE(isEqual(a->valueForKey("size"), num(7)));
    EXPECT_EQ(b->name(), "beta");
    EXPECT_EQ(textOf(a->valueForKeyPath("next.name")), "beta");
    // b has no next, so the path meets nil before its last key and gives nil instead of throwing.
    EXPECT_FALSE(a->valueForKeyPath("next.next.name"));
    try {
        (void)a->valueForKey("retain");
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.name(), UnknownKeyException);
    }
    // An int has no way to hold nil, so this is refused rather than stored as 0.
    EXPECT_EQ(raised([&] { a->takeValueForKey(Id(), "size"); }),
              QStringLiteral("NSInvalidArgumentException: RuntimeSample: could not set nil as the "
                             "value for the key size."));
}

TEST(Runtime, NilRefThrows)
{
    Ref<String> s;
    EXPECT_EQ(raised([&] { (void)s->length(); }),
              QStringLiteral("NSInvalidArgumentException: message sent to nil"));
}

TEST(Collections, DictionaryKeepsInsertionOrderAndCopiesKeys)
{
    auto d = MutableDictionary::with();
    auto key = MutableString::with("k");
    d->setObjectForKey(num(1), Id(key));
    d->setObjectForKey(num(2), "b");
    d->setObjectForKey(num(3), "a");
    // The entry must stay under "k": the dictionary holds a copy, so changing the caller's key
    // afterwards cannot move or lose it.
    key->setString("changed");
    EXPECT_TRUE(isEqual(d->objectForKey("k"), num(1)));
    EXPECT_EQ(d->allKeys()->componentsJoinedByString(","), "k,b,a");
    d->removeObjectForKey(QStringView(u"b"));
    EXPECT_EQ(d->allKeys()->componentsJoinedByString(","), "k,a");
    // Removing "b" moved this entry from third place to second; looking it up must still find 3.
    EXPECT_TRUE(isEqual(d->objectForKey(Id(str("a"))), num(3)));
    for (int i = 0; i < 1000; ++i)
        d->setObjectForKey(num(i), QString::number(i));
    EXPECT_TRUE(isEqual(d->objectForKey("999"), num(999)));
    EXPECT_EQ(raised([&] { d->setObjectForKey(Id(), "x"); }),
              QStringLiteral("NSInvalidArgumentException: attempt to insert nil value (key: x)"));
}

TEST(Collections, NumbersAreEqualAcrossKinds)
{
    EXPECT_TRUE(isEqual(num(1), Number::withDouble(1.0)));
    EXPECT_TRUE(isEqual(Number::withBool(true), num(1)));
    // Numbers that compare equal must hash alike, or the set below would keep 2 and 2.0 as two
    // elements.
    EXPECT_EQ(num(1)->hash(), Number::withDouble(1.0)->hash());
    EXPECT_FALSE(isEqual(num(1), str("1")));
    auto s = make<MutableSet>();
    s->addObject(num(2));
    s->addObject(Number::withDouble(2.0));
    EXPECT_EQ(s->count(), 1);
}

// An array reads a key of every element; a library may install its own reading, which key
// paths then follow too.
TEST(Collections, ArraysReadKeysOfTheirElementsOrAsInstalled)
{
    Ref<Array> rows = Array::with({Dictionary::with({{"title", str("T")}}), Dictionary::with({})});
    Id plain = rows->valueForKey("title");
    // The second row has no title and gives Null, so results stay lined up with their elements.
    EXPECT_TRUE(isEqual(plain, Array::with({str("T"), Null::null()})));
    Array::setValueForKeyReading([](const Array &array, const QString &key) {
        return Id(str(QString::number(array.count()) + key));
    });
    Id holder = Dictionary::with({{"rows", rows}});
    EXPECT_EQ(textOf(holder->valueForKeyPath("rows.title")), "2title");
    // Null brings the built-in reading back; without it, arrays in later tests of the same process
    // would keep the installed one.
    Array::setValueForKeyReading(nullptr);
    EXPECT_TRUE(isEqual(rows->valueForKey("title"), plain));
}
