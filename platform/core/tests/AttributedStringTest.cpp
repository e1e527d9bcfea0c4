/*
 * Exercises attributed strings by describing their runs as plain text and comparing that with
 * whole expected strings. Most cases build a mutable string, set attributes over location and
 * length ranges, then check the runs that result. Two subclasses test the contract with
 * overriders: one logs the calls that reach the two changing primitives, the other keeps its
 * content elsewhere, so a read that went round the overrides would find nothing. The remaining
 * cases cover copies, exceptions for bad ranges, and archiving. State is built anew in each test.
 */
#include "RoundTrip.h"
#include <tests/support/Printers.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <gtest/gtest.h>
#include <tests/support/Raised.h>

using namespace core;

namespace {

Ref<Dictionary> attrs(std::initializer_list<std::pair<QString, Id>> entries)
{
    return Dictionary::with(entries);
}

Ref<Dictionary> bold()
{
    return attrs({{"Bold", boolean(true)}});
}

Ref<Dictionary> italic()
{
    return attrs({{"Italic", boolean(true)}});
}

// The runs as "text{key=value,...}" pieces, for whole comparisons.
QString runs(const Ref<AttributedString> &s)
{
    QString out;
    // An empty string gives the empty text, not "{}", which the replacement table relies on when
    // it deletes everything.
    if (s->length() == 0)
        return out;
    s->enumerateAttributesInRange(
        Range(0, s->length()), [&](const Ref<Dictionary> &a, Range r, bool *) {
            // Pairs come in the dictionary's own iteration order, so expected texts with two keys,
            // such as {Bold=1,Color=red}, depend on that order.
            QStringList pairs;
            for (const auto &e : *a)
                pairs << describe(e.key) + u'=' + describe(e.value);
            out += s->string().mid(r.location, r.length) + u'{' + pairs.join(u',') + u'}';
        });
    return out;
}

// A text storage stand-in: records every call of the two primitives.
class RecordingString : public MutableAttributedString
{
public:
    using MutableAttributedString::MutableAttributedString;
    // An entry is added before the base class acts, so its range counts positions in the text as
    // it stands at that moment. Tests clear the list after their setup to keep only the calls they
    // are about.
    QStringList calls;

    void replaceCharactersInRange(Range range, const QString &string) override
    {
        // Both arguments go in with one arg call, so a "%1" inside the inserted text would not be
        // substituted a second time.
        calls << QStringLiteral("replace %1 '%2'").arg(range.toString(), string);
        MutableAttributedString::replaceCharactersInRange(range, string);
    }
    void setAttributes(const Ref<Dictionary> &attributes, Range range) override
    {
        // Only the keys are logged, not the values; an empty dictionary leaves nothing after the
        // range, as in "set {2, 1} ".
        QStringList keys;
        for (const auto &e : *attributes)
            keys << describe(e.key);
        calls << QStringLiteral("set %1 %2").arg(range.toString(), keys.join(u','));
        MutableAttributedString::setAttributes(attributes, range);
    }
    // Off by default, so the tests of the primitives can compare lists that hold nothing but
    // replacements and attribute settings.
    bool brackets = false; // records beginEditing and endEditing too
    void beginEditing() override
    {
        if (brackets)
            calls << QStringLiteral("begin");
    }
    void endEditing() override
    {
        if (brackets)
            calls << QStringLiteral("end");
    }
};

// Keeps its text in a backing string of its own: the base class's storage stays empty, so
// every read must reach the overridden primitives.
class BackedString : public MutableAttributedString
{
public:
    // Created with the object, so the overrides can forward from the first call on. Nothing here
    // writes to the base class's own storage.
    Ref<MutableAttributedString> backing = MutableAttributedString::with();

    const QString &string() const override { return backing->string(); }
    Ref<Dictionary> attributesAtIndex(qsizetype index, Range *effective) const override
    {
        return backing->attributesAtIndex(index, effective);
    }
    void replaceCharactersInRange(Range range, const QString &string) override
    {
        backing->replaceCharactersInRange(range, string);
    }
    void setAttributes(const Ref<Dictionary> &attributes, Range range) override
    {
        backing->setAttributes(attributes, range);
    }
};

} // namespace

TEST(AttributedString, RunsAndEffectiveRanges)
{
    auto s = MutableAttributedString::with("Hello world");
    s->setAttributes(bold(), {0, 5});
    s->setAttributes(italic(), {6, 5});
    // The space at index 5 got no attributes and so forms a run of its own, shown as " {}".
    EXPECT_EQ(runs(s), "Hello{Bold=1} {}world{Italic=1}");
    Range r;
    // The index may lie anywhere in a run; the range reported is the whole run, here {0, 5} for
    // index 2.
    EXPECT_TRUE(s->attributesAtIndex(2, &r)->isEqual(bold().get()));
    EXPECT_EQ(r, Range(0, 5));
    EXPECT_TRUE(s->attributesAtIndex(5, &r)->isEmpty());
    EXPECT_EQ(r, Range(5, 1));
    // The italic run is {6, 5}, but the answer is cut to the limiting range, leaving {7, 2}.
    EXPECT_TRUE(
        s->attributesAtIndexLongestEffectiveRangeInRange(8, &r, {7, 2})->isEqual(italic().get()));
    EXPECT_EQ(r, Range(7, 2));
    // One attribute's range spans runs that differ in others.
    s->addAttribute("Color", str("red"), {0, 11});
    // The colour covers three runs, bold, plain and italic, yet it is one range when only that
    // attribute is asked for.
    EXPECT_TRUE(isEqual(s->attributeAtIndex("Color", 3, &r), str("red")));
    EXPECT_EQ(r, Range(0, 11));
    // An absent attribute has a range too: Bold is missing from the space and from "world", so the
    // two runs count as one stretch, {5, 6}.
    EXPECT_FALSE(s->attributeAtIndex("Bold", 7, &r));
    EXPECT_EQ(r, Range(5, 6));
    // The same stretch of absence, {5, 6}, cut to the limit {6, 3}.
    EXPECT_FALSE(s->attributeAtIndexLongestEffectiveRangeInRange("Bold", 7, &r, {6, 3}));
    EXPECT_EQ(r, Range(6, 3));
}

TEST(AttributedString, EqualNeighboursMerge)
{
    auto s = MutableAttributedString::with("abcdef");
    s->setAttributes(attrs({{"Size", num(12)}}), {0, 3});
    s->setAttributes(attrs({{"Size", num(12.0)}}), {3, 3}); // equal by isEqual, another object
    Range r;
    (void)s->attributesAtIndex(4, &r);
    // Index 4 lies in the second half, but the range covers both halves: neighbours are joined
    // when their attributes are equal, even if the dictionaries are different objects.
    EXPECT_EQ(r, Range(0, 6));
    // Setting attributes replaces the old ones rather than adding to them, so "cd" loses its Size.
    s->setAttributes(bold(), {2, 2});
    EXPECT_EQ(runs(s), "ab{Size=12}cd{Bold=1}ef{Size=12}");
    // Deleting "cd" brings the two Size runs together, and they must become one run again.
    s->deleteCharactersInRange({2, 2});
    EXPECT_EQ(runs(s), "abef{Size=12}");
    // Taking away the last attribute must leave the string equal to one that never had any.
    s->removeAttribute("Size", {0, 4});
    EXPECT_EQ(runs(s), "abef{}");
    EXPECT_TRUE(s->isEqual(AttributedString::with("abef").get()));
}

TEST(AttributedString, InsertedCharactersTakeNeighbouringAttributes)
{
    // New text takes the attributes of the first character it replaces. With an empty range it
    // takes those of the character before it, or at index 0 those of the one after. For example
    // {1, 2} replaces "b" and "c", so "XY" becomes bold like "b", while {2, 1} replaces only "c"
    // and gives italic.
    struct Case
    {
        Range range;
        const char *insert;
        const char *expected;
    };
    // Start: "ab" bold(), "cd" italic().
    const Case cases[] = {
        {{0, 0}, "X", "Xab{Bold=1}cd{Italic=1}"},  {{2, 0}, "X", "abX{Bold=1}cd{Italic=1}"},
        {{4, 0}, "X", "ab{Bold=1}cdX{Italic=1}"},  {{1, 2}, "XY", "aXY{Bold=1}d{Italic=1}"},
        {{2, 1}, "XY", "ab{Bold=1}XYd{Italic=1}"}, {{0, 4}, "", ""},
        {{1, 2}, "", "a{Bold=1}d{Italic=1}"},
    };
    for (const Case &c : cases) {
        // Each case starts from a new string, because the replacement changes it.
        auto s = MutableAttributedString::with("abcd");
        s->setAttributes(bold(), {0, 2});
        s->setAttributes(italic(), {2, 2});
        s->replaceCharactersInRange(c.range, c.insert);
        EXPECT_EQ(runs(s), QString::fromLatin1(c.expected))
            << c.range.toString().toStdString() << " " << c.insert;
    }
    // With no neighbour to take attributes from, the inserted text has none.
    auto empty = MutableAttributedString::with();
    empty->replaceCharactersInRange({0, 0}, "new");
    EXPECT_EQ(runs(empty), "new{}");
}

TEST(AttributedString, EveryChangeGoesThroughThePrimitives)
{
    auto s = Ref<RecordingString>(new RecordingString("Hello world"));
    s->setAttributes(bold(), {0, 5});
    s->calls.clear();

    // The range covers indexes 3 to 7 and crosses the end of the bold run at 5. It is split there,
    // since each part needs its own merged dictionary: Bold and Color for {3, 2}, Color alone for
    // {5, 3}.
    s->addAttribute("Color", str("red"), {3, 5}); // over two runs
    EXPECT_EQ(s->calls, QStringList({"set {3, 2} Bold,Color", "set {5, 3} Color"}));
    s->calls.clear();

    auto piece = MutableAttributedString::with("ab", italic());
    piece->appendAttributedString(AttributedString::with("c"));
    // The text goes in first, then the attributes of each source run at its new place. The plain
    // "c" is set explicitly to no attributes, because otherwise it would keep what the replacement
    // gave it from its neighbours.
    s->insertAttributedString(piece, 0);
    EXPECT_EQ(s->calls, QStringList({"replace {0, 0} 'abc'", "set {0, 2} Italic", "set {2, 1} "}));
    s->calls.clear();

    // Removes the "abc" just inserted, so the text is 11 long again and the "!" is added at index
    // 11.
    s->deleteCharactersInRange({0, 3});
    s->appendAttributedString(AttributedString::with("!", bold()));
    EXPECT_EQ(s->calls,
              QStringList({"replace {0, 3} ''", "replace {11, 0} '!'", "set {11, 1} Bold"}));
    s->calls.clear();

    s->removeAttribute("Italic", {0, 12}); // nothing to remove: nothing changes
    s->addAttributes(attrs({{"Bold", boolean(true)}}), {0, 3}); // already so
    EXPECT_TRUE(s->calls.isEmpty());
    // Only runs that hold Bold are touched: {0, 3}, {3, 2}, which keeps its Color, and the "!" at
    // 11. The runs between 5 and 11 have no Bold, so they cause no call.
    s->removeAttribute("Bold", {0, 12});
    EXPECT_EQ(s->calls, QStringList({"set {0, 3} ", "set {3, 2} Color", "set {11, 1} "}));
    s->calls.clear();

    // Replacing everything is one text replacement over the old length of 12, followed by the
    // attributes of the new text, even when there are none.
    s->setAttributedString(AttributedString::with("new"));
    EXPECT_EQ(s->calls, QStringList({"replace {0, 12} 'new'", "set {0, 3} "}));
    EXPECT_EQ(runs(s), "new{}");
}

TEST(AttributedString, OperationsOfSeveralChangesAreBracketed)
{
    auto s = Ref<RecordingString>(new RecordingString("Hello world"));
    s->setAttributes(bold(), {0, 5});
    s->calls.clear();
    // Switched on after the setup, so the list begins with the first operation under test.
    s->brackets = true;
    s->addAttribute("Color", str("red"), {3, 5});
    s->insertAttributedString(AttributedString::with("ab", italic()), 0);
    // Each operation has one begin and one end around all its primitive calls, however many runs
    // it touches, so a subclass can react once per operation.
    EXPECT_EQ(s->calls, QStringList({"begin", "set {3, 2} Bold,Color", "set {5, 3} Color", "end",
                                     "begin", "replace {0, 0} 'ab'", "set {0, 2} Italic", "end"}));
}

TEST(AttributedString, EveryReadGoesThroughThePrimitives)
{
    auto s = Ref<BackedString>(new BackedString());
    s->appendAttributedString(AttributedString::with("abc", bold()));
    s->appendAttributedString(AttributedString::with("de", italic()));
    // The colour covers "c" and "d" and so crosses the border between bold and italic, which
    // leaves four runs.
    s->addAttribute("Color", str("red"), {2, 2});
    // The length has to come from the overridden text; the base class's own storage would give 0.
    EXPECT_EQ(s->length(), 5);
    EXPECT_EQ(runs(s), "ab{Bold=1}c{Bold=1,Color=red}d{Italic=1,Color=red}e{Italic=1}");
    Range r;
    EXPECT_EQ(describe(s->attributeAtIndex("Color", 3, &r)), "red");
    EXPECT_EQ(r, Range(2, 2));
    EXPECT_EQ(runs(s->attributedSubstringFromRange({1, 3})),
              "b{Bold=1}c{Bold=1,Color=red}d{Italic=1,Color=red}");
    auto copy = cast<AttributedString>(s->copy());
    // Equality is checked from both sides, since each direction runs the comparison on a different
    // receiver and both must read the backed text through the overrides.
    EXPECT_TRUE(copy->isEqual(s.get()));
    EXPECT_TRUE(s->isEqual(copy.get()));
    EXPECT_EQ(copy->description(), s->description());
    EXPECT_EQ(runs(archivedAndRead(Ref<AttributedString>(s))), runs(s));
}

TEST(AttributedString, AppendingItselfCopiesFirst)
{
    auto s = MutableAttributedString::with("ab", bold());
    s->appendAttributedString(AttributedString::with("c"));
    // Source and receiver are the same object here. Runs read while the text grows would come from
    // a string that is already changing; the result must be exactly two copies of the original two
    // runs.
    s->appendAttributedString(s);
    EXPECT_EQ(runs(s), "ab{Bold=1}c{}ab{Bold=1}c{}");
}

TEST(AttributedString, SubstringsEnumerationAndCopies)
{
    auto s = MutableAttributedString::with("Hello world");
    s->setAttributes(bold(), {0, 5});
    s->setAttributes(italic(), {6, 5});
    // The cut takes "lo wo", so the first and last runs are shortened and the positions start
    // again from 0.
    EXPECT_EQ(runs(s->attributedSubstringFromRange({3, 5})), "lo{Bold=1} {}wo{Italic=1}");
    EXPECT_EQ(s->attributedSubstringFromRange({3, 0})->length(), 0);

    QStringList seen;
    // The runs are cut to indexes 2 to 9. The second one starts at 5, which sets the stop flag, so
    // the remaining part of "world" is not visited.
    s->enumerateAttributesInRange({2, 8}, [&](const Ref<Dictionary> &, Range r, bool *stop) {
        seen << r.toString();
        *stop = r.location >= 5;
    });
    EXPECT_EQ(seen, QStringList({"{2, 3}", "{5, 1}"}));
    seen.clear();
    // For a single attribute, runs that differ only in others are joined, and stretches without it
    // are reported with a null value: {5, 6} covers both the space and "world".
    s->enumerateAttributeInRange("Bold", {0, 11}, [&](const Id &v, Range r, bool *) {
        seen << r.toString() + (v ? "+" : "-");
    });
    EXPECT_EQ(seen, QStringList({"{0, 5}+", "{5, 6}-"}));

    // Copying a mutable string gives an immutable one, so the cast back to the mutable class must
    // fail; copying that one again answers the same object.
    Ref<AttributedString> frozen = cast<AttributedString>(s->copy());
    EXPECT_FALSE(cast<MutableAttributedString>(frozen));
    EXPECT_EQ(frozen->copy(), Id(frozen));
    auto thawed = cast<MutableAttributedString>(frozen->mutableCopy());
    // Changing the mutable copy must not reach the string it came from.
    thawed->deleteCharactersInRange({0, 6});
    EXPECT_EQ(frozen->string(), "Hello world");
    EXPECT_TRUE(frozen->isEqual(s.get()));
    // Equality ignores whether a string is mutable, so equal strings of both kinds must have equal
    // hashes.
    EXPECT_EQ(frozen->hash(), s->hash());
    EXPECT_FALSE(frozen->isEqual(thawed.get()));

    // A mutable dictionary given as attributes is copied.
    auto changing = MutableDictionary::with({{"Bold", boolean(true)}});
    auto t = AttributedString::with("x", changing);
    changing->setObjectForKey(num(1), "Other");
    // The later "Other" entry must not show up, so the count stays at 1.
    EXPECT_EQ(t->attributesAtIndex(0)->count(), 1);
    EXPECT_EQ(t->description(), "x{Bold = 1; }");
}

TEST(AttributedString, OutOfRangeRaises)
{
    auto s = MutableAttributedString::with("abc");
    // Each call breaks one range rule on a text of length 3. Index 3 is past the last character,
    // index 0 lies outside the limit {1, 2}, and {2, 2} ends at 4. An insertion may stand at the
    // end, at 3, but not at 4, and a negative length is refused.
    const std::function<void()> calls[] = {
        [&] { (void)s->attributesAtIndex(3); },
        [&] { (void)s->attributesAtIndex(-1); },
        [&] { (void)s->attributeAtIndex("x", 3); },
        [&] {
            (void)s->attributesAtIndexLongestEffectiveRangeInRange(0, nullptr, {1, 2});
        },
        [&] {
            (void)s->attributedSubstringFromRange({2, 2});
        },
        [&] {
            s->replaceCharactersInRange({4, 0}, "x");
        },
        [&] {
            s->setAttributes(bold(), {1, -1});
        },
        [&] {
            s->addAttribute("x", num(1), {0, 4});
        },
        [&] {
            s->deleteCharactersInRange({3, 1});
        },
    };
    for (const auto &call : calls) {
        try {
            call();
            // This records a failure without leaving the loop, so the remaining calls are still
            // tried.
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.name(), RangeException);
        }
    }
    // The range is valid here, so what is refused is the null value, with a different exception
    // that names the attribute.
    EXPECT_EQ(raised([&] {
                  s->addAttribute("x", {}, {0, 1});
              }),
              QStringLiteral("NSInvalidArgumentException: nil value for attribute x"));
    // None of the refused calls may have changed the text.
    EXPECT_EQ(s->string(), "abc");
}

TEST(AttributedString, ClassesAndCoding)
{
    EXPECT_EQ(Class::named("NSAttributedString"), AttributedString::staticClass());
    EXPECT_EQ(Class::named("NSMutableAttributedString"), MutableAttributedString::staticClass());
    auto s = MutableAttributedString::with("Hello world");
    s->setAttributes(bold(), {0, 5});
    // Color starts on the last bold letter and runs on past it, so the archive has to carry
    // overlapping attributes over several runs.
    s->addAttribute("Color", str("red"), {4, 3});
    EXPECT_EQ(textOf(s->valueForKey("string")), "Hello world");
    Ref<MutableAttributedString> back = archivedAndRead(s);
    EXPECT_TRUE(back->isEqual(s.get()));
    EXPECT_EQ(runs(back), runs(s));
    EXPECT_EQ(archivedAndRead(AttributedString::with(""))->length(), 0);
}
