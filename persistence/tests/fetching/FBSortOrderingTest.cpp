/*
 * Pins down how arrays are sorted by a list of orderings: stability, direction, the place of
 * missing values, tie breaking and keys that are computed. Small helpers build dictionary rows,
 * orderings and a readable string of row names, so that each expected order can be written as
 * plain text. The sort reads its keys through key-value access, which is why dictionaries, nested
 * paths and registered operations of a class can all serve as elements. The last tests look at the
 * pairwise comparison on its own and at the check an entity makes before it accepts orderings.
 */
#include <persistence/fetching/FBSortOrdering.h>
#include <persistence/model/FBEntity.h>
#include <persistence/testing/ModelFixture.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

using namespace keelstone;
using core::Id;

namespace {

// An element whose sort key is an operation, not a stored value.
class Box : public core::Object
{
    CORE_OBJECT(Box)
public:
    Box(QString name = {}, int w = 0, int h = 0) : _name(std::move(name)), _w(w), _h(h) {}
    QString name() const { return _name; }
    int area() const { return _w * _h; }

private:
    QString _name;
    int _w, _h;
};

// Elements are dictionaries with a "name" to tell them apart and the sort keys.
Id row(const char *name, std::initializer_list<std::pair<QString, Id>> keys)
{
    auto d = core::MutableDictionary::with(keys);
    // The name is set after the sort keys, so it would replace an entry called "name" among them.
    // Rows used as nested values get one too, which does no harm as the sorts do not read it.
    d->setObjectForKey(core::str(QString::fromUtf8(name)), QStringLiteral("name"));
    return d;
}

QString names(const core::Ref<core::Array> &a)
{
    QStringList out;
    for (const Id &e : *a)
        out << e->valueForKey(QStringLiteral("name"))->description();
    return out.join(u' ');
}

// The order of the pairs is the priority: the first decides, and later ones are consulted for
// ties.
core::Ref<core::Array> by(std::initializer_list<std::pair<const char *, bool>> keys)
{
    std::vector<Id> out;
    for (auto [key, ascending] : keys)
        out.push_back(FBSortOrdering::sortOrderingWithKey(QString::fromUtf8(key), ascending));
    return core::Array::with(out);
}

Id s(const char *t)
{
    return core::str(QString::fromUtf8(t));
}

} // namespace

// Registration makes both operations readable by key. The sort needs "area" and the result string
// needs "name"; without an entry here a key behaves like the unreadable "volume" in the test
// below.
CORE_DEFINE_CLASS(Box, core::Object, "SortSampleBox")
{
    c.method("name", &Box::name);
    c.method("area", &Box::area);
}

TEST(FBSortOrdering, KeepsKeyAndDirection)
{
    auto o = FBSortOrdering::sortOrderingWithKey(QStringLiteral("author.name"), false);
    EXPECT_EQ(o->key(), QStringLiteral("author.name"));
    EXPECT_FALSE(o->ascending());
}

// Without orderings the very same array comes back, so a caller must not assume a copy. With
// orderings the result is a new, mutable array, even when there are no elements or just one and
// nothing can move.
TEST(FBSortOrdering, NullOrderingsAnswerTheArrayItself)
{
    auto a = core::Array::with({row("x", {})});
    EXPECT_EQ(sortedArrayUsingSortOrderings(a, nullptr), a);
    auto empty = core::Array::with({});
    auto sorted = sortedArrayUsingSortOrderings(empty, by({{"k", true}}));
    EXPECT_NE(sorted.get(), empty.get());
    EXPECT_TRUE(sorted->isEqual(empty.get()));
    auto one = sortedArrayUsingSortOrderings(a, by({{"k", true}}));
    EXPECT_NE(one.get(), a.get());
    EXPECT_TRUE(one->isEqual(a.get()));
    EXPECT_TRUE(core::cast<core::MutableArray>(one));
}

// The kind of the value that is present decides where a missing one goes. A missing number counts
// as 0, so it lands between -1 and 1; a missing date comes after all dates when ascending and
// therefore first when descending. When both elements lack the first key they count as settled and
// the second key is not consulted: p with 2 and q with 1 stay "p q". Texts compare by code unit,
// so Z (0x5A) precedes a (0x61), which precedes Ä (0xC4).
TEST(FBSortOrdering, TableOfCases)
{
    const Id one = core::num(1), two = core::num(2), minus = core::num(-1), zero = core::num(0);
    struct Case
    {
        const char *what;
        std::vector<Id> rows;
        core::Ref<core::Array> orderings;
        // Names of the rows in the expected order, separated by single spaces.
        const char *order;
    } cases[] = {
        {"stable ascending",
         {row("x1", {{"k", one}}), row("y", {{"k", two}}), row("x2", {{"k", one}})},
         by({{"k", true}}),
         "x1 x2 y"},
        {"stable descending",
         {row("x1", {{"k", one}}), row("y", {{"k", two}}), row("x2", {{"k", one}})},
         by({{"k", false}}),
         "y x1 x2"},
        {"missing text sorts as empty",
         {row("b", {{"t", s("b")}}), row("missing", {}), row("a", {{"t", s("a")}})},
         by({{"t", true}}),
         "missing a b"},
        {"empty text and missing text keep their order",
         {row("empty", {{"t", s("")}}), row("missing", {}), row("c", {{"t", s("c")}})},
         by({{"t", true}}),
         "empty missing c"},
        {"missing number sorts as 0",
         {row("one", {{"n", one}}), row("missing", {}), row("minus", {{"n", minus}})},
         by({{"n", true}}),
         "minus missing one"},
        {"missing number beside 0 keeps its place",
         {row("missing", {}), row("zero", {{"n", zero}}), row("minus", {{"n", minus}})},
         by({{"n", true}}),
         "minus missing zero"},
        {"missing date sorts after all others",
         {row("missing", {}), row("late", {{"d", core::CalendarDate::with(1e9)}}),
          row("early", {{"d", core::Date::dateWithTimeIntervalSinceReferenceDate(-1e9)}})},
         by({{"d", true}}),
         "early late missing"},
        {"missing date first when descending",
         {row("early", {{"d", core::CalendarDate::with(-1e9)}}), row("missing", {}),
          row("late", {{"d", core::CalendarDate::with(1e9)}})},
         by({{"d", false}}),
         "missing late early"},
        {"second ordering breaks ties",
         {row("a2", {{"k", one}, {"j", two}}), row("b", {{"k", two}, {"j", one}}),
          row("a1", {{"k", one}, {"j", one}})},
         by({{"k", true}, {"j", true}}),
         "a1 a2 b"},
        {"both first keys missing: in order whatever the second says",
         {row("p", {{"j", two}}), row("q", {{"j", one}})},
         by({{"k", true}, {"j", true}}),
         "p q"},
        {"dotted keys",
         {row("late", {{"author", row("A", {{"year", core::num(2020)}})}}),
          row("early", {{"author", row("B", {{"year", core::num(1990)}})}})},
         by({{"author.year", true}}),
         "early late"},
        {"texts by UTF-16 units, case-sensitive",
         {row("lower", {{"t", s("apple")}}), row("upper", {{"t", s("Zebra")}}),
          row("umlaut", {{"t", s("Äpfel")}})},
         by({{"t", true}}),
         "upper lower umlaut"},
        {"mixed number kinds",
         {row("half", {{"n", core::num(0.5)}}), row("big", {{"n", core::num(10LL)}}),
          row("zero", {{"n", zero}})},
         by({{"n", true}}),
         "zero half big"},
    };
    for (const Case &c : cases) {
        auto sorted = sortedArrayUsingSortOrderings(core::Array::with(c.rows), c.orderings);
        EXPECT_EQ(names(sorted), QString::fromUtf8(c.order)) << c.what;
    }
}

// The areas are 12, 2 and 6, so ascending order is small, mid, big. The input order differs from
// it, which lets the second half show that an unreadable key moves nothing and raises nothing.
TEST(FBSortOrdering, SortsByOperationsAndLeavesUnreadableKeysInOrder)
{
    auto boxes = core::Array::with({Id(new Box(QStringLiteral("big"), 3, 4)),
                                    Id(new Box(QStringLiteral("small"), 1, 2)),
                                    Id(new Box(QStringLiteral("mid"), 2, 3))});
    EXPECT_EQ(names(sortedArrayUsingSortOrderings(boxes, by({{"area", true}}))),
              QStringLiteral("small mid big"));
    // A key that the elements cannot read leaves them as they were.
    EXPECT_EQ(names(sortedArrayUsingSortOrderings(boxes, by({{"volume", true}}))),
              QStringLiteral("big small mid"));
}

// Compares a larger sort with the standard library's stable one, since a few rows could hide an
// unstable algorithm.
TEST(FBSortOrdering, LargeInputMatchesAStableSort)
{
    std::vector<Id> rows;
    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i < 300; ++i) {
        // 7919 leaves remainder 1 when divided by 37, so the keys run 0 to 36 and start over: rows
        // 0, 37 and 74 share key 0. Each key occurs eight or nine times, which gives plenty of
        // ties. The largest product is about 2.4 million and fits an int.
        const int key = (i * 7919) % 37;
        rows.push_back(row(QByteArray::number(i).constData(), {{"k", core::num(key)}}));
        expected.emplace_back(key, i);
    }
    // The comparison must be strict. Equal keys then keep their insertion order even though the
    // sort is descending, so the result starts with rows 36, 73 and 110.
    std::stable_sort(expected.begin(), expected.end(),
                     [](auto a, auto b) { return a.first > b.first; });
    auto sorted = sortedArrayUsingSortOrderings(core::Array::with(rows), by({{"k", false}}));
    // Stops here on a wrong count, because the loop below indexes all 300 positions.
    ASSERT_EQ(sorted->count(), 300);
    for (qsizetype i = 0; i < 300; ++i)
        EXPECT_EQ(sorted->objectAtIndex(i)->valueForKey(QStringLiteral("name"))->description(),
                  QString::number(expected[size_t(i)].second));
}

// With keys 2 and 1 an exchange is due when ascending and not when descending. Equal elements must
// answer false, or ties would be swapped and the sort would lose its stability.
TEST(FBSortOrdering, ExchangeTellsWhetherAMustComeAfterB)
{
    Id a = row("a", {{"k", core::num(2)}});
    Id b = row("b", {{"k", core::num(1)}});
    EXPECT_TRUE(exchangeAndKeyOrderArray(a, b, by({{"k", true}})));
    EXPECT_FALSE(exchangeAndKeyOrderArray(a, b, by({{"k", false}})));
    EXPECT_FALSE(exchangeAndKeyOrderArray(a, a, by({{"k", true}})));
}

// An entity accepts orderings whose keys are attributes or key paths to one.
TEST(FBEntity, CheckSortOrderingsAcceptsAttributeKeysAndPaths)
{
    modeltest::FolderModel m;
    // Hides the helper of the same name above: this one makes a single ordering, not an array of
    // them.
    auto by = [](const char *key) { return FBSortOrdering::sortOrderingWithKey(key, true); };
    EXPECT_TRUE(
        m.image->checkSortOrderings(core::Array::with({by("fileName"), by("format.name")})));
    // One unacceptable key is enough to refuse the whole list, even after a good one. An empty
    // list and a null one are both accepted.
    EXPECT_FALSE(m.image->checkSortOrderings(core::Array::with({by("fileName"), by("versions")})));
    EXPECT_TRUE(m.image->checkSortOrderings(core::make<core::Array>()));
    EXPECT_TRUE(m.image->checkSortOrderings(nullptr));
}
