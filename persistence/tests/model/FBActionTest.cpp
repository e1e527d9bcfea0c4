/*
 * Checks how an FBAction or FBValue calls an operation, chosen by selector, on an object.
 * Arguments fixed beforehand are merged with those given at the call, and a value's result comes
 * back as an object or as a boxed scalar. Target takes the calls: it is registered with a table of
 * operations, and the tests look at what it received or answered.
 */
#include <persistence/testing/ModelFixture.h>

#include <persistence/model/FBAction.h>
#include <persistence/model/FBValue.h>
#include <persistence/testing/ScalarCases.h>

#include <platform/dbclient/client/FBNull.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/Null.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/Value.h>

#include <cstring>

using namespace modeltest;

namespace {

// A stored object's stand-in: records what its operations receive.
class Target : public core::Object
{
    CORE_OBJECT(Target)
public:
    void takeValueForKeyValidFrom(const core::Id &value, const QString &key, const core::Id &from)
    {
        // Each call replaces the whole list, so a test sees the latest call alone.
        received = {value, core::str(key), from};
    }
    core::Id echo(const core::Id &value) { return value; }
    int twice(int n) { return 2 * n; }
    bool isText(const core::Id &value) { return bool(core::cast<core::String>(value)); }
    void finish() { ++finished; }

    std::vector<core::Id> received;
    int finished = 0;
};

} // namespace

// A selector can be called when it is registered here; dealloc and free: are left out, and the
// last test relies on that.
CORE_DEFINE_CLASS(Target, core::Object, "ModelTestTarget")
{
    c.method("takeValue:forKey:validFrom:", &Target::takeValueForKeyValidFrom);
    c.method("echo:", &Target::echo);
    c.method("twice:", &Target::twice);
    c.method("isText:", &Target::isText);
    c.method("finish", &Target::finish);
    // A result of each scalar type, from a number.
    const auto n = [](const core::Id &v) { return core::cast<core::Number>(v); };
    // Each selector is a type code and a colon, as ScalarResultsAreBoxedAsBefore builds it. Signed
    // results are read through long long and unsigned ones through unsigned long long, so the
    // upper half of the 64-bit unsigned range survives for Q:. The argument has to be a number,
    // because the cast's result is dereferenced at once.
    c.method("c:", [n](Target &, const core::Id &v) { return char(n(v)->longLongValue()); });
    c.method("C:", [n](Target &, const core::Id &v) {
        return (unsigned char)(n(v)->unsignedLongLongValue());
    });
    c.method("s:", [n](Target &, const core::Id &v) { return short(n(v)->longLongValue()); });
    c.method("S:", [n](Target &, const core::Id &v) {
        return (unsigned short)(n(v)->unsignedLongLongValue());
    });
    c.method("i:", [n](Target &, const core::Id &v) { return int(n(v)->longLongValue()); });
    c.method("I:", [n](Target &, const core::Id &v) {
        return (unsigned int)(n(v)->unsignedLongLongValue());
    });
    c.method("q:", [n](Target &, const core::Id &v) { return n(v)->longLongValue(); });
    c.method("Q:", [n](Target &, const core::Id &v) { return n(v)->unsignedLongLongValue(); });
    c.method("f:", [n](Target &, const core::Id &v) { return float(n(v)->doubleValue()); });
    c.method("d:", [n](Target &, const core::Id &v) { return n(v)->doubleValue(); });
    c.method("B:", [n](Target &, const core::Id &v) { return n(v)->boolValue(); });
}

TEST(FBAction, FixedArgumentsTakeTheirPlacesAndGivenOnesFillTheGaps)
{
    auto target = core::make<Target>();
    FBAction action;
    action.setName("setTitle");
    action.setSelector("takeValue:forKey:validFrom:");
    action.setArgumentAtIndex(core::str("title"), 1);
    EXPECT_EQ(core::textOf(action.argumentAtIndex(1)), "title");
    EXPECT_EQ(action.argumentAtIndex(0), nullptr);
    core::Id a = core::str("A"), b = core::num(7);
    // Index 1 is fixed, so the given objects go to the open places in order: A to 0 and 7 to 2.
    action.performActionOnObject(target, core::Array::with({a, b}));
    ASSERT_EQ(target->received.size(), 3u);
    EXPECT_EQ(target->received[0], a);
    EXPECT_EQ(core::textOf(target->received[1]), "title");
    EXPECT_EQ(target->received[2], b);

    // All arguments fixed: performed with an empty array.
    action.setArgumentAtIndex(core::str("X"), 0);
    action.setArgumentAtIndex(core::str("Y"), 2);
    action.performActionOnObject(target, core::make<core::Array>());
    EXPECT_EQ(core::textOf(target->received[0]), "X");
    EXPECT_EQ(core::textOf(target->received[2]), "Y");

    FBAction finish;
    finish.setSelector("finish");
    // finish takes no arguments, so a null array will do.
    finish.performActionOnObject(target, nullptr);
    EXPECT_EQ(target->finished, 1);
}

TEST(FBAction, DatabaseNullReachesAnActionAsNilAndAValueUnchanged)
{
    core::Id null = dbclient::FBNull::null();
    auto target = core::make<Target>();
    FBAction action;
    action.setSelector("takeValue:forKey:validFrom:");
    action.performActionOnObject(target, core::Array::with({null, core::str("k"), core::str("d")}));
    ASSERT_EQ(target->received.size(), 3u);
    EXPECT_EQ(target->received[0], nullptr);
    EXPECT_EQ(core::textOf(target->received[1]), "k");
    // A fixed database null is passed as nil as well.
    action.setArgumentAtIndex(null, 2);
    // Place 2 is fixed, so the two given texts fill places 0 and 1.
    action.performActionOnObject(target, core::Array::with({core::str("v"), core::str("k")}));
    EXPECT_EQ(target->received[2], nullptr);

    FBValue value;
    value.setSelector("echo:");
    // An FBValue hands the database null on as it is: echo: receives the marker and returns it.
    EXPECT_EQ(value.determineValueOnObject(target, core::Array::with({null})), null);
}

TEST(FBValue, AnswersObjectsAndBoxedScalars)
{
    auto target = core::make<Target>();
    FBValue value;
    value.setName("same");
    value.setSelector("echo:");
    auto given = core::str("x");
    EXPECT_EQ(value.determineValueOnObject(target, core::Array::with({given})), given);
    // The platform's own null marker is no database null: it passes either way.
    auto platformNull = core::Null::null();
    EXPECT_EQ(value.determineValueOnObject(target, core::Array::with({platformNull})),
              platformNull);

    FBValue doubled;
    doubled.setSelector("twice:");
    // The sole argument is fixed, so the call below can pass null for the array; 21 becomes 42.
    doubled.setArgumentAtIndex(core::num(21), 0);
    auto boxed = core::cast<core::Value>(doubled.determineValueOnObject(target, nullptr));
    ASSERT_TRUE(boxed);
    EXPECT_EQ(boxed->objCType(), "i");
    qint32 n = 0;
    // The size is asserted first because the copy below reads four bytes.
    ASSERT_EQ(boxed->bytes().size(), qsizetype(sizeof n));
    memcpy(&n, boxed->bytes().constData(), sizeof n);
    EXPECT_EQ(n, 42);

    FBValue test;
    test.setSelector("isText:");
    auto flag =
        core::cast<core::Value>(test.determineValueOnObject(target, core::Array::with({given})));
    ASSERT_TRUE(flag);
    // A C++ bool is boxed under the code c as one byte, 1 or 0.
    EXPECT_EQ(flag->objCType(), "c");
    EXPECT_EQ(flag->bytes(), QByteArray(1, '\1'));
    auto no = core::cast<core::Value>(
        test.determineValueOnObject(target, core::Array::with({core::num(1)})));
    // This asserts that a box came back, not that it holds true: a false result is still an
    // object.
    ASSERT_TRUE(no);
    EXPECT_EQ(no->bytes(), QByteArray(1, '\0'));

    FBValue nothing;
    nothing.setSelector("finish");
    // finish returns void, which leaves no value to box, so the answer is nil.
    EXPECT_EQ(nothing.determineValueOnObject(target, nullptr), nullptr);
}

// A value's scalar result of each type, boxed with its type code and its bytes, as before.
TEST(FBValue, ScalarResultsAreBoxedAsBefore)
{
    const QStringList golden = testkit::goldenLines("model/scalars-boxed-values.txt");
    const auto cases = testkit::scalarCases();
    // Golden lines and cases are paired by index, so a differing count has to stop the test before
    // the loop reads past the list or compares wrong pairs.
    ASSERT_EQ(golden.size(), qsizetype(cases.size()));
    auto target = core::make<Target>();
    for (size_t i = 0; i < cases.size(); ++i) {
        const testkit::ScalarCase &c = cases[i];
        FBValue value;
        value.setSelector(QString(QChar(c.type)) + u':');
        const auto boxed = core::cast<core::Value>(
            value.determineValueOnObject(target, core::Array::with({c.value.object()})));
        ASSERT_TRUE(boxed) << c.name().toStdString();
        // A line holds the case name, the type code and the bytes in hex, parted by tabs. The
        // bytes are in memory order: an int 42 reads 2a000000 on a little-endian machine.
        EXPECT_EQ(c.name() + u'\t' + QString::fromLatin1(boxed->objCType()) + u'\t' +
                      QString::fromLatin1(boxed->bytes().toHex()),
                  golden[qsizetype(i)]);
    }
}

TEST(FBValue, UnknownOperationsAreLoggedOnceAndNotCalled)
{
    LogCapture log;
    auto target = core::make<Target>();
    FBValue value;
    value.setName("bad");
    value.setSelector("dealloc");
    EXPECT_EQ(value.determineValueOnObject(target, nullptr), nullptr);
    // The repeated call answers nil again but adds no line to the log.
    EXPECT_EQ(value.determineValueOnObject(target, nullptr), nullptr);
    FBAction action;
    action.setName("bad");
    action.setSelector("free:");
    action.performActionOnObject(target, core::Array::with({core::str("x")}));
    // Three calls leave two lines: the action is reported although the value before it had the
    // same name.
    EXPECT_EQ(log.lines(), QStringList({"Value bad: ModelTestTarget has no operation dealloc",
                                        "Action bad: ModelTestTarget has no operation free:"}));
}
