/*
 * Checks how Unarchiver treats hand-built, damaged and restricted archives. Small helpers put
 * archives together byte by byte, and reasonOf turns a refused read into its reason text, which
 * the tests compare, including the byte offset where there is one. Another test starts from an
 * archive written by Archiver and feeds altered copies to the reader, accepting either an object
 * or an ArchiverException. The last test passes UnarchiverLimits, which narrow what an otherwise
 * readable archive may contain.
 */
#include <tests/support/Printers.h>

#include <platform/core/serialization/Archiver.h>
#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/Set.h>
#include <platform/core/values/String.h>
#include <platform/core/serialization/Unarchiver.h>

#include <gtest/gtest.h>
#include <tests/support/DamagedInput.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

using namespace core;

namespace {

// Damaged and hostile archives can tie objects into reference cycles, which reference
// counting never releases (their memory is bounded by the input's size). The leak
// checker is told to ignore what such reads allocate.
struct IgnoreCycleLeaks
{
#ifdef __SANITIZE_ADDRESS__
    __lsan::ScopedDisabler disabler;
#endif
};

// Answers the reason of the exception a read raises. A read that succeeds is recorded as a
// non-fatal failure and gives a null string, so the caller's loop goes on with its remaining
// cases.
QString reasonOf(const QByteArray &data)
{
    [[maybe_unused]] IgnoreCycleLeaks ignore;
    try {
        Id o = Unarchiver::unarchiveObjectWithData(data);
        ADD_FAILURE() << "read an object of class " << (o ? o->className().toStdString() : "nil");
    } catch (const Exception &e) {
        EXPECT_EQ(e.name(), ArchiverException);
        return e.reason();
    }
    return {};
}

// Bytes of a literal, embedded zero bytes included.
template <size_t N> QByteArray B(const char (&s)[N])
{
    // N counts the literal's closing zero, hence N - 1: "R\x00" becomes the two bytes R and 0,
    // where a conversion from a char pointer would stop at the zero. Many literals passed here are
    // split after an escape because a hex escape swallows the hex digits after it: "\x01E" would
    // be one escape, not the byte 1 and the letter E.
    return QByteArray(s, qsizetype(N - 1));
}

QByteArray header()
{
    // Five bytes, so the root object's tag stands at offset 5.
    return B("QARC\x01");
}

// The bytes of a new object of a class not named before.
QByteArray newObject(int classNumber, const QByteArray &name)
{
    // Class number and name length take one byte each, which suits values below 0x80. The result
    // is 3 bytes plus the name: after header(), an Array's own data begins at 5 + 3 + 5 = 13.
    return B("O") + QByteArray(1, char(classNumber)) + QByteArray(1, char(name.size())) + name;
}

QByteArray sampleArchive()
{
    // Stands first and last in the list, to show that one object used twice is read back as one
    // object.
    auto shared = str("shared");
    auto d = MutableDictionary::with(
        {{"list", Array::with({shared, num(3), Number::withDouble(1.5), shared})},
         {"data", Data::with("bytes")},
         {"set", Set::withArray(Array::with({str("s"), num(1)}))}});
    d->setObjectForKey(d, "self");
    QByteArray data = Archiver::archivedDataWithRootObject(d);
    // The dictionary holds itself through this entry, so without the removal its reference count
    // would not reach zero. The bytes are taken before, so the archive keeps the self-reference.
    d->removeObjectForKey(QStringView(u"self"));
    return data;
}

} // namespace

// A registered class without a factory.
class UnarchiverTestAbstract : public Object
{
    CORE_OBJECT(UnarchiverTestAbstract)
public:
    // Pure virtual, so no instance can be made, although the class is known by name once it is
    // defined below. That separates its refusal from the one for an unknown class.
    virtual void mustBeOverridden() = 0;
};

CORE_DEFINE_CLASS(UnarchiverTestAbstract, Object, "UnarchiverTestAbstract") {}

// Numbers in these bytes come in groups of seven bits, lowest first, with 0x80 marking that more
// follow: 80 80 80 80 10 is 0x10 shifted left by 28, or 4294967296, one more than 32 bits hold.
TEST(Unarchiver, HostileInputRaisesWithAReason)
{
    struct Case
    {
        QByteArray data;
        QString reason;
    };
    const QByteArray arrayClass = newObject(0, "Array");
    const Case cases[] = {
        {"", "not an archive (offset 0)"},
        {"QARC", "not an archive (offset 0)"},
        {B("QARC\x07N"), "unsupported archive version 7 (offset 4)"},
        {header(), "archive ends where an object was expected (offset 5)"},
        {header() + B("NN"), "bytes left after the root object (offset 6)"},
        {header() + B("X"), "expected an object (offset 5)"},
        {header() + newObject(0, "NoSuchClass") + B("E"), "unknown class NoSuchClass (offset 19)"},
        {header() + newObject(0, "UnarchiverTestAbstract"),
         "class UnarchiverTestAbstract cannot be made by name (offset 30)"},
        {header() + newObject(0, "Object") + B("E"),
         "class Object cannot be read from an archive (offset 14)"},
        {header() + B("O\x05"), "reference to a class not yet named (offset 7)"},
        {header() + B("R\x00"), "reference to an object not yet read (offset 7)"},
        {header() + arrayClass +
             B("VI\x02"
               "R\x01"
               "E"),
         "reference to an object not yet read (offset 18)"},
        {header() + arrayClass +
             B("VI\x01"
               "NE"),
         "nil element in an archived array"},
        {header() + arrayClass +
             B("VI\x05"
               "R\x00"
               "E"),
         "expected an object (offset 18)"},
        {header() + arrayClass +
             B("Vq\x02"
               "E"),
         "expected a value of type 'I', found 'q' (offset 14)"},
        {header() + arrayClass +
             B("VI\x80\x80\x80\x80\x10"
               "E"),
         "value out of range for type 'I' (offset 20)"},
        {header() + arrayClass +
             B("VI\x00"
               "B\x00"
               "E"),
         "object of class Array did not read all it wrote (offset 16)"},
        {header() + newObject(0, "Data") +
             B("B\xff\xff\xff\xff\x0f"
               "E"),
         "length beyond the end of the archive (offset 18)"},
        {header() + newObject(0, "Data") + B("B\xff\xff\xff\xff\xff\xff\xff\xff\xff\x7f"),
         "number too large (offset 23)"},
        {header() + newObject(0, "String") +
             B("VC\x00"
               "B\x02\xc3\x28"
               "E"),
         "archived text is not valid UTF-8"},
        {header() + newObject(0, "String") +
             B("VC\x01"
               "B\x03xyz"
               "E"),
         "archived text of unknown form"},
        {header() + newObject(0, "Number") +
             B("VC\x40"
               "E"),
         "archived number of unknown kind"},
        {header() + newObject(0, "Dictionary") +
             B("VI\x01"
               "NNE"),
         "nil key or value in an archived dictionary"},
        // Two arrays that hold themselves, as members of one set.
        {header() + newObject(0, "Set") + B("VI\x02") + newObject(1, "Array") +
             B("VI\x01"
               "R\x01"
               "E"
               "O\x01"
               "VI\x01"
               "R\x02"
               "EE"),
         "collections nested too deeply to compare"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reasonOf(c.data), c.reason) << c.data.toHex().toStdString();
}

TEST(Unarchiver, NestingAndHugeCountsAreBounded)
{
    QByteArray deep = header() + newObject(0, "Array");
    // Each round opens one more array inside the last one. Nothing is closed, since the read has
    // to stop before the data ends.
    for (int i = 0; i < MaxArchiveDepth + 5; ++i)
        deep += B("VI\x01"
                  "O\x00");
    // The root is level 1 and round k opens level k + 1, so round MaxArchiveDepth goes too deep.
    // Before it lie the root's 13 bytes and MaxArchiveDepth - 1 rounds of five bytes; the final 4
    // stands for V, I, the count and the tag O.
    EXPECT_EQ(reasonOf(deep), QStringLiteral("objects nested deeper than %1 levels (offset %2)")
                                  .arg(MaxArchiveDepth)
                                  .arg(13 + (MaxArchiveDepth - 1) * 5 + 4));

    // A wide flat archive whose objects hold each other in a chain longer than the limit:
    // releasing it would recurse once per link.
    QByteArray chain =
        header() + newObject(0, "Array") + B("VI") + QByteArray("\x90\x4e", 2) /* 10000 */;
    // Object 1 ends the chain with an empty array. Naming MutableArray here as class 1 lets the
    // later links say just O and 1.
    chain += newObject(1, "MutableArray") + B("VI\x00"
                                              "E");
    // Adds 9999 links, which with the first make the 10000 elements announced. Link i becomes
    // object i + 1 and holds object i, so the objects are written only two levels deep while their
    // references form the long chain.
    for (int i = 1; i < 10000; ++i) {
        chain += B("O\x01"
                   "VI\x01"
                   "R");
        QByteArray ref;
        quint64 v = quint64(i); // the previous link (object 0 is the outer array)
        // 300 gives 0xAC, then 2. The conversion to char keeps the low eight bits, so the higher
        // bits of v need no masking.
        while (v >= 0x80) {
            ref.append(char(v | 0x80));
            v >>= 7;
        }
        ref.append(char(v));
        chain += ref + B("E");
    }
    chain += B("E");
    EXPECT_TRUE(reasonOf(chain).startsWith(
        QStringLiteral("objects nested deeper than %1 levels").arg(MaxArchiveDepth)));

    // Counts far beyond the data end with the data, without reserving room for them.
    QByteArray many = header() + newObject(0, "Array") +
                      B("VI\xff\xff\xff\xff\x0f"
                        "N");
    // The nil element is refused before the count of 4294967295 can matter. Without an element the
    // read stops at offset 20, right after the count.
    EXPECT_EQ(reasonOf(many), "nil element in an archived array");
    QByteArray manyStrings = header() + newObject(0, "Array") + B("VI\xff\xff\xff\xff\x0f");
    EXPECT_EQ(reasonOf(manyStrings), "archive ends where an object was expected (offset 20)");
}

// Every truncation and thousands of seeded byte flips of a real archive: each reads or
// raises the archiver's exception, and never crashes (run under AddressSanitizer too).
TEST(Unarchiver, DamagedArchivesNeverCrash)
{
    const QByteArray good = sampleArchive();
    {
        auto d = cast<Dictionary>(Unarchiver::unarchiveObjectWithData(good));
        ASSERT_TRUE(d);
        // The entry must lead back to the dictionary itself, not to a copy.
        EXPECT_EQ(d->objectForKey("self"), d);
        auto list = cast<Array>(d->objectForKey("list"));
        EXPECT_EQ(list->objectAtIndex(0), list->objectAtIndex(3));
        // Reading made a cycle too, and no IgnoreCycleLeaks covers this scope, so it is undone by
        // hand.
        cast<MutableDictionary>(d)->removeObjectForKey(QStringView(u"self"));
    }
    auto attempt = [](const QByteArray &data) {
        [[maybe_unused]] IgnoreCycleLeaks ignore;
        try {
            Id o = Unarchiver::unarchiveObjectWithData(data);
            // Break a surviving self-reference so the object is released.
            if (auto m = cast<MutableDictionary>(o))
                m->removeAllObjects();
        } catch (const Exception &e) {
            EXPECT_EQ(e.name(), ArchiverException) << e.reason().toStdString();
        }
    };
    // The fixed seed keeps a failure repeatable; keepHead matches the length of header().
    forEachDamagedCopy(good, attempt, {.copies = 4000, .seed = 4321, .maxFlips = 3, .keepHead = 5});
}

// Limits for outside archives: a refused class or a container reached twice raises before
// anything of it is made; shared leaves stay allowed.
TEST(Unarchiver, LimitsRefuseClassesSharedContainersAndDepth)
{
    UnarchiverLimits limits;
    limits.classes = {"Array", "Dictionary", "MutableDictionary", "String", "Number"};
    limits.uniqueContainers = true;
    limits.maxDepth = 3;
    auto shared = str("shared");
    auto inner = Array::with({num(1)});
    auto selfHolding = MutableDictionary::with({{"a", num(1)}});
    selfHolding->setObjectForKey(selfHolding, "self");
    const QByteArray selfData = Archiver::archivedDataWithRootObject(selfHolding);
    selfHolding->removeObjectForKey(QStringView(u"self"));
    struct Case
    {
        QByteArray data;
        QString reason; // empty: reads
    };
    // Data is refused at 23, straight after its name: 16 + 3 + 4. The depth case follows the sum
    // of the nesting test with a limit of 3: 13 + 2 * 5 + 4 = 27.
    const Case cases[] = {
        {Archiver::archivedDataWithRootObject(Array::with({shared, shared, num(2), num(2)})), {}},
        {Archiver::archivedDataWithRootObject(Array::with({inner})), {}},
        {Archiver::archivedDataWithRootObject(Array::with({Data::with("x")})),
         "class Data is not allowed here (offset 23)"},
        {selfData, "a container is referenced twice (offset 74)"},
        {Archiver::archivedDataWithRootObject(Array::with({inner, inner})),
         "a container is referenced twice (offset 40)"},
        {Archiver::archivedDataWithRootObject(Array::with({Array::with({Array::with({inner})})})),
         "objects nested deeper than 3 levels (offset 27)"},
    };
    for (const Case &c : cases) {
        [[maybe_unused]] IgnoreCycleLeaks ignore;
        // Stays empty when the read succeeds, so one comparison serves both kinds of case: an
        // unexpected success differs from the reason given, an unexpected exception from the empty
        // one.
        QString reason;
        try {
            (void)Unarchiver::unarchiveObjectWithData(c.data, limits);
        } catch (const Exception &e) {
            EXPECT_EQ(e.name(), ArchiverException);
            reason = e.reason();
        }
        EXPECT_EQ(reason, c.reason) << c.data.toHex().toStdString();
    }
}
