/*
 * Tests archiving by sending object graphs through Archiver and Unarchiver and comparing what
 * comes back. Two local classes serve as subjects: one that codes itself, with links that can form
 * cycles, and one without coding support that must be refused. The tests cover identity and
 * cycles, the core value classes, class aliases inside the archive bytes, refusals with their
 * exact messages, and the nesting limit. Graphs with cycles or great depth are taken apart by hand
 * at the end of their tests.
 */
#include <tests/support/Printers.h>

#include <platform/core/serialization/Archiver.h>
#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Null.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/Set.h>
#include <platform/core/values/String.h>
#include <platform/core/serialization/Unarchiver.h>

#include <gtest/gtest.h>
#include <tests/support/Raised.h>

using namespace core;

namespace {

// A class of a higher library: archived through the same generic path.
class Node : public Object, public Coding
{
    CORE_OBJECT(Node)
public:
    QString name;
    int weight = 0;
    double ratio = 0;
    Ref<Node> parent;
    Ref<MutableArray> children = MutableArray::with();

    // Values are written without names, so initWithCoder must read the same kinds in the same
    // order.
    void encodeWithCoder(Coder &coder) const override
    {
        coder.encodeString(name);
        coder.encodeInt(weight);
        coder.encodeDouble(ratio);
        coder.encodeObject(parent);
        coder.encodeObject(children);
    }
    void initWithCoder(Coder &coder) override
    {
        name = coder.decodeString();
        weight = coder.decodeInt();
        ratio = coder.decodeDouble();
        // For a child this is a reference back to a node whose own initWithCoder is still running.
        // It resolves because an object is registered before it reads itself.
        parent = coder.decodeObjectOfClass<Node>();
        children = coder.decodeObjectOfClass<MutableArray>();
    }
};

// Does not implement Coding, which is what makes the archiver refuse it.
class Plain : public Object
{
    CORE_OBJECT(Plain)
};

Id roundTrip(const Id &o)
{
    return Unarchiver::unarchiveObjectWithData(Archiver::archivedDataWithRootObject(o));
}

} // namespace

CORE_DEFINE_CLASS(Node, Object, "ArchiverTestNode") {}
CORE_DEFINE_CLASS(Plain, Object, "ArchiverTestPlain") {}

TEST(Archiver, GraphWithSharedObjectsAndCycleKeepsIdentity)
{
    auto root = make<Node>();
    root->name = "root";
    root->weight = -7;
    // Exactly representable in binary, so the test can compare with plain equality.
    root->ratio = 0.25;
    auto shared = MutableString::with("shared");
    for (int i = 0; i < 2; ++i) {
        auto child = make<Node>();
        child->name = QStringLiteral("child %1").arg(i);
        child->parent = root; // the cycle
        child->children->addObject(shared);
        root->children->addObject(child);
    }
    // The root now holds child 0, child 1 and child 0 again: three entries but two nodes.
    root->children->addObject(root->children->objectAtIndex(0)); // the same child twice

    auto back = cast<Node>(roundTrip(root));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "root");
    EXPECT_EQ(back->weight, -7);
    EXPECT_EQ(back->ratio, 0.25);
    // The root has no parent, so this also covers a nil reference inside an object.
    EXPECT_FALSE(back->parent);
    ASSERT_EQ(back->children->count(), 3);
    auto c0 = cast<Node>(back->children->objectAtIndex(0));
    auto c1 = cast<Node>(back->children->objectAtIndex(1));
    EXPECT_EQ(c0->name, "child 0");
    EXPECT_EQ(c0->parent, back);
    EXPECT_EQ(c1->parent, back);
    // Compares the references themselves: a second copy of child 0 with equal contents would fail.
    // The next check does the same for the text shared by both children.
    EXPECT_EQ(back->children->objectAtIndex(2), c0);
    EXPECT_EQ(c0->children->objectAtIndex(0), c1->children->objectAtIndex(0));
    EXPECT_TRUE(c0->children->objectAtIndex(0)->isMemberOfClass(MutableString::staticClass()));

    // Break the cycles so that the graphs are released.
    for (const Ref<Node> &n : {c0, c1})
        n->parent = nullptr;
    // The source graph has the same cycles as the copy. Child 0 is visited twice, which does no
    // harm.
    for (const Id &o : root->children->items())
        cast<Node>(o)->parent = nullptr;
}

TEST(Archiver, CoreValuesKeepClassAndKind)
{
    auto md = MutableDictionary::with({{"k", str("v")}});
    auto ms = make<MutableSet>();
    ms->addObject(num(1));
    ms->addObject(str("one"));
    auto mdata = make<MutableData>(QByteArray("\x00\x01", 2));
    // The values sit at edges of the encoding: 1 << 40 needs more than 32 bits, ~0ULL exceeds the
    // signed 64-bit range, and 300 bytes is a length that one byte cannot hold. Mutable and
    // immutable variants are both present, because the loop compares classes.
    const Id values[] = {
        str(QString::fromUtf8("text é 😀")),
        str(QString(QChar(0xDBFF)) + u'!'), // a lone surrogate
        str(QString()),
        MutableString::with("mutable"),
        Number::withBool(true),
        Number::withInt(-5),
        Number::withLongLong(1LL << 40),
        Number::withUnsignedLongLong(~0ULL),
        Number::withDouble(-0.1),
        Data::with(QByteArray(300, 'x')),
        mdata,
        Array::with({str("a"), num(2)}),
        MutableArray::with({Null::null()}),
        Dictionary::with({{"a", num(1)}, {"b", Array::with({})}}),
        md,
        Set::withArray(Array::with({str("x"), num(2)})),
        ms,
        Null::null(),
        Id(new Exception("SQLException", "connection lost", Dictionary::with({{"code", num(5)}}))),
    };
    for (const Id &v : values) {
        Id back = roundTrip(v);
        ASSERT_TRUE(back) << v->className().toStdString();
        EXPECT_EQ(back->classObject(), v->classObject());
        if (!cast<Exception>(v)) { // exceptions are equal only to themselves
            EXPECT_TRUE(isEqual(back, v)) << describe(v).toStdString();
        }
        if (auto n = cast<Number>(v)) {
            // Checked besides equality, so that a number restored with the right value but as
            // another kind is noticed.
            EXPECT_EQ(cast<Number>(back)->kind(), n->kind());
        }
    }
    // Compared with == and not isEqual: null and the boolean must come back as the very objects
    // the process already uses.
    EXPECT_EQ(roundTrip(Null::null()), Null::null());
    EXPECT_EQ(roundTrip(Number::withBool(false)), Number::withBool(false));
    auto e = cast<Exception>(
        roundTrip(Id(new Exception("SQLException", "lost", Dictionary::with({{"code", num(5)}})))));
    EXPECT_EQ(e->name(), "SQLException");
    EXPECT_EQ(e->reason(), "lost");
    EXPECT_TRUE(isEqual(e->userInfo()->objectForKey("code"), num(5)));
    // A nil root can be archived too and reads back as nil.
    EXPECT_FALSE(roundTrip(Id()));
}

TEST(Archiver, ReadsClassesByAlias)
{
    QByteArray data =
        Archiver::archivedDataWithRootObject(MutableDictionary::with({{"k", str("v")}}));
    QByteArray name = "MutableDictionary";
    qsizetype at = data.indexOf(name);
    ASSERT_GT(at, 0);
    // The name is preceded by its length in one byte, here 17. The replacement below relies on
    // this.
    ASSERT_EQ(data[at - 1], char(name.size()));
    // Swaps 18 bytes for 20: the length 17 and the name become the length 19 and
    // "NSMutableDictionary". Changing the name without its length would make the reader cut it
    // short.
    data.replace(at - 1, name.size() + 1, QByteArray(1, char(name.size() + 2)) + "NS" + name);
    Id back = Unarchiver::unarchiveObjectWithData(data);
    EXPECT_TRUE(back->isMemberOfClass(MutableDictionary::staticClass()));
    EXPECT_EQ(textOf(cast<Dictionary>(back)->objectForKey("k")), "v");
}

TEST(Archiver, RefusesObjectsThatCannotBeArchived)
{
    // The unsuitable object sits inside an array, so the refusal must come from the walk through
    // the graph and not just from a check of the root. The message gives the registered class
    // name, not the C++ name.
    try {
        (void)Archiver::archivedDataWithRootObject(Array::with({make<Plain>()}));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.name(), InvalidArgumentException);
        EXPECT_EQ(e.reason(), "class ArchiverTestPlain cannot be archived");
    }
    Archiver a;
    EXPECT_EQ(raised([&] { (void)a.decodeObject(); }),
              QStringLiteral("NSInternalInconsistencyException: an archiver cannot decode"));
    EXPECT_EQ(raised([&] { a.encodeValueOfObjCType('@', Argument()); }),
              QStringLiteral("NSInvalidArgumentException: cannot archive a value of type '@'"));
}

TEST(Archiver, DeepGraphsUpToTheLimit)
{
    // A chain as deep as allowed reads back and is released without exhausting the stack.
    Id chain = str("end");
    // The text is level 1 and the loop adds MaxArchiveDepth - 1 arrays, so with the limit of 1000
    // the chain has exactly 1000 levels.
    for (int i = 1; i < MaxArchiveDepth; ++i)
        chain = Array::with({chain});
    QByteArray data = Archiver::archivedDataWithRootObject(chain);
    Id back = Unarchiver::unarchiveObjectWithData(data);
    EXPECT_TRUE(back->isMemberOfClass(Array::staticClass()));
    // Releases the copy in one go, with each array releasing the next; this is the depth that must
    // still fit on the stack.
    back = nullptr;
    // One more array makes 1001 levels, the smallest depth that is refused.
    Id deeper = Array::with({chain});
    EXPECT_EQ(
        raised([&] { (void)Archiver::archivedDataWithRootObject(deeper); }),
        QStringLiteral("NSInvalidArgumentException: object graph nested deeper than 1000 levels"));
    // Unwind the chain iteratively: a recursive release this deep is what the limit guards.
    while (auto a = cast<Array>(chain)) {
        Id next = a->objectAtIndex(0);
        chain = next;
    }
    // The loop above freed no arrays, as deeper still owned the chain. This one frees them one at
    // a time: next holds the inner array before the outer one goes, and the loop ends at the text,
    // where the cast gives nil.
    while (auto a = cast<Array>(deeper)) {
        Id next = a->objectAtIndex(0);
        deeper = next;
    }
}
