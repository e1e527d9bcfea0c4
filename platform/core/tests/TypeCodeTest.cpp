// What each type code means to the runtime: how an argument of that code boxes and converts,
// and how the archiver writes it. Archives written by earlier builds (committed beside the
// tests) must read, and be written, exactly as then.
#include <tests/support/Printers.h>

#include <platform/core/runtime/Argument.h>
#include <platform/core/serialization/Archiver.h>
#include <platform/core/serialization/Unarchiver.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>

#include <gtest/gtest.h>

#include <QFile>

#include <limits>

using namespace core;

namespace {

// One scalar of each code, at the ends of its range where it has them.
struct Scalar
{
    char type;
    Argument value;
    const char *boxed; // the description of the boxed value
    Number::Kind kind; // the kind of number it boxes as
};

std::vector<Scalar> scalars()
{
    using K = Number::Kind;
    using ll = long long;
    using ull = unsigned long long;
    return {
        {'c', Argument::ofType('c', ll(-128)), "-128", K::Int},
        {'c', Argument::ofType('c', ll(1)), "1", K::Bool},
        {'c', Argument::ofType('c', ll(0)), "0", K::Bool},
        {'c', Argument::ofType('c', ll(127)), "127", K::Int},
        {'C', Argument::ofType('C', ull(255)), "255", K::LongLong},
        {'s', Argument::ofType('s', ll(-32768)), "-32768", K::Int},
        {'S', Argument::ofType('S', ull(65535)), "65535", K::LongLong},
        {'i', Argument::ofType('i', ll(std::numeric_limits<int>::min())), "-2147483648", K::Int},
        {'i', Argument::ofType('i', ll(std::numeric_limits<int>::max())), "2147483647", K::Int},
        {'I', Argument::ofType('I', ull(4294967295U)), "4294967295", K::LongLong},
        {'q', Argument::ofType('q', std::numeric_limits<ll>::min()), "-9223372036854775808",
         K::LongLong},
        {'q', Argument::ofType('q', std::numeric_limits<ll>::max()), "9223372036854775807",
         K::LongLong},
        {'Q', Argument::ofType('Q', std::numeric_limits<ull>::max()), "18446744073709551615",
         K::UnsignedLongLong},
        {'f', Argument::ofType('f', 1.5), "1.5", K::Double},
        {'f', Argument::ofType('f', -0.25), "-0.25", K::Double},
        {'d', Argument::ofType('d', 0.1), "0.1", K::Double},
        {'d', Argument::ofType('d', -1e300), "-1e+300", K::Double},
        {'B', Argument::ofType('B', ll(0)), "0", K::Bool},
        {'B', Argument::ofType('B', ll(1)), "1", K::Bool},
    };
}

// A number of each kind.
Ref<Array> numbers()
{
    return Array::with(
        {Number::withBool(true), Number::withBool(false), Number::withInt(-7),
         Number::withLongLong(std::numeric_limits<long long>::min()),
         Number::withUnsignedLongLong(std::numeric_limits<unsigned long long>::max()),
         Number::withDouble(0.1)});
}

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(QUILLARY_SOURCE_DIR "/platform/core/tests/data/archive/") +
               QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(TypeCodes, ScalarsBoxAndConvertByTheirCode)
{
    for (const Scalar &s : scalars()) {
        SCOPED_TRACE(std::string(1, s.type) + " " + s.boxed);
        EXPECT_EQ(s.value.type(), s.type);
        EXPECT_TRUE(s.value.isScalar());
        const auto boxed = cast<Number>(s.value.object());
        ASSERT_TRUE(boxed);
        EXPECT_EQ(boxed->stringValue(), QLatin1String(s.boxed));
        EXPECT_EQ(boxed->kind(), s.kind);
        // Back from the box to the code, and across to a double and to an object.
        const Argument back = Argument(Id(boxed)).convertedTo(s.type);
        EXPECT_EQ(back.type(), s.type);
        EXPECT_EQ(textOf(back.object()), QLatin1String(s.boxed));
        EXPECT_EQ(s.value.convertedTo('d').doubleValue(), boxed->doubleValue());
        EXPECT_EQ(s.value.convertedTo('@').object()->description(), QLatin1String(s.boxed));
    }
    EXPECT_FALSE(Argument().isScalar());
    EXPECT_FALSE(Argument(Id()).isScalar());
    // Conversions that narrow or cross signedness: a text, a negative double, a BOOL.
    EXPECT_EQ(Argument(Id(str("12"))).convertedTo('i').longLongValue(), 12);
    EXPECT_EQ(Argument::ofType('d', -3.5).convertedTo('Q').unsignedLongLongValue(), 0ULL);
    EXPECT_EQ(Argument::ofType('d', -3.5).convertedTo('i').longLongValue(), -3);
    EXPECT_EQ(Argument(Id(str("YES"))).convertedTo('c').longLongValue(), 1);
    EXPECT_EQ(Argument::ofType('q', 7LL).convertedTo('B').longLongValue(), 1);
    EXPECT_EQ(Argument::ofType('q', 7LL).convertedTo('c').longLongValue(), 7);
}

// The archive of every scalar code and every kind of number, as written before: read back
// to the same values and kinds, and written again to the same bytes.
TEST(TypeCodes, ArchivesWrittenBeforeReadTheSame)
{
    const QByteArray stored = fixture("scalars-and-numbers.qarc");
    Archiver archiver;
    for (const Scalar &s : scalars())
        archiver.encodeValueOfObjCType(s.type, s.value);
    archiver.encodeObject(numbers());
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(archiver.archiverData().toHex(), stored.toHex());

    Unarchiver reader(stored);
    for (const Scalar &s : scalars()) {
        SCOPED_TRACE(std::string(1, s.type) + " " + s.boxed);
        const Argument read = reader.decodeValueOfObjCType(s.type);
        EXPECT_EQ(read.type(), s.type);
        EXPECT_EQ(textOf(read.object()), QLatin1String(s.boxed));
    }
    const auto read = cast<Array>(reader.decodeObject());
    ASSERT_TRUE(read);
    const auto expected = numbers();
    ASSERT_EQ(read->count(), expected->count());
    for (qsizetype i = 0; i < read->count(); ++i) {
        const auto number = cast<Number>(read->objectAtIndex(i));
        const auto want = cast<Number>(expected->objectAtIndex(i));
        ASSERT_TRUE(number) << i;
        EXPECT_EQ(number->kind(), want->kind()) << i;
        EXPECT_EQ(number->objCType(), want->objCType()) << i;
        EXPECT_EQ(number->stringValue(), want->stringValue()) << i;
    }
    EXPECT_TRUE(reader.isAtEnd());
    // A number whose stored kind is no known code, and a value read under another code.
    QByteArray unknown = Archiver::archivedDataWithRootObject(Number::withInt(5));
    const qsizetype kind = unknown.indexOf(QByteArray("VC") + char('i'));
    ASSERT_GE(kind, 0);
    unknown[kind + 2] = 'x';
    EXPECT_THROW((void)Unarchiver::unarchiveObjectWithData(unknown), Exception);
    Unarchiver mismatched(stored);
    EXPECT_THROW((void)mismatched.decodeValueOfObjCType('i'), Exception);
}
