/*
 * Builds qualifiers in memory and checks three things about them: what they answer for an object,
 * how they combine, and which renderer operation they hand themselves to for SQL. Dictionaries
 * serve as most of the evaluated objects, with a small class of registered accessors for reading
 * keys from a real object. Evaluation reads the value under the key, treats missing values by
 * rules of its own, and only then applies the operator. The renderer here returns short tags
 * instead of SQL, so the dispatch can be read from the resulting text.
 */
#include <persistence/qualifiers/FBAndQualifier.h>
#include <persistence/qualifiers/FBFalseQualifier.h>
#include <persistence/qualifiers/FBInQualifier.h>
#include <persistence/qualifiers/FBIntermediateQualifier.h>
#include <persistence/qualifiers/FBKeyArrayQualifier.h>
#include <persistence/qualifiers/FBKeyComparisonQualifier.h>
#include <persistence/qualifiers/FBKeyIsNotNullQualifier.h>
#include <persistence/qualifiers/FBKeyIsNullOrZeroQualifier.h>
#include <persistence/qualifiers/FBKeyIsNullQualifier.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>
#include <persistence/qualifiers/FBNotInQualifier.h>
#include <persistence/qualifiers/FBOrQualifier.h>
#include <persistence/qualifiers/FBQualifierSQLRenderer.h>
#include <persistence/qualifiers/FBSQLQualifier.h>

#include <persistence/foundation/FBArrayExtension.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>

#include <platform/core/values/Array.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QStringList>

#include <gtest/gtest.h>

using namespace keelstone;
using core::Id;
using core::Ref;

namespace {

Id s(const char *t)
{
    return core::str(QString::fromUtf8(t));
}

// Wraps a name without checking that anything answers it, which lets tests build qualifiers with
// unknown operators such as isRoughly:.
core::Selector op(const char *name)
{
    return core::Selector(name);
}

// A key left out of the entries reads as nil during evaluation, so row({}) is the object whose
// values are all missing.
Ref<core::Dictionary> row(std::initializer_list<std::pair<QString, Id>> entries)
{
    return core::Dictionary::with(entries);
}

// The defaults give a case-sensitive test that is not inverted; most tests rely on them and pass
// only key, operator and value.
Ref<FBKeyValueQualifier> kv(const char *key, const char *selector, const Id &value,
                            bool casesensitive = true, bool invert = false)
{
    return FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValueCasesensitiveInvert(
        QString::fromUtf8(key), op(selector), value, casesensitive, invert);
}

// An object that answers a derived value through a registered accessor.
class Tile : public core::Object
{
    CORE_OBJECT(Tile)
public:
    Tile() = default;
    Tile(int w, int h) : _w(w), _h(h) {}
    int area() const { return _w * _h; }
    // Answers w itself and leaves other keys to the base class, which reaches area through its
    // registration below and raises for a key it cannot resolve.
    Id valueForKey(const QString &key) override
    {
        return key == QLatin1String("w") ? core::num(_w) : core::Object::valueForKey(key);
    }

private:
    int _w = 0, _h = 0;
};

} // namespace

CORE_DEFINE_CLASS(Tile, core::Object, "QualifierTestTile")
{
    // Without this registration the key area would name nothing, and the accessor case of the
    // evaluation table would raise instead of reading 2 * 3 = 6.
    c.method("area", &Tile::area);
}

TEST(FBQualifier, OperatorTable)
{
    // Joining the keys in iteration order pins the order of the table as well as its contents.
    const auto table = FBQualifier::selectorDic();
    QStringList texts;
    for (const auto &e : *table)
        texts << core::textOf(e.key);
    EXPECT_EQ(texts.join(u' '), QStringLiteral("= <> < > <= >= contains like"));
    EXPECT_EQ(FBQualifier::operatorSelectorForString(QStringLiteral("<>")), op("isNotEqualTo:"));
    EXPECT_EQ(FBQualifier::operatorSelectorForString(QStringLiteral("contains")),
              op("doesContain:"));
    // Operator texts are matched exactly: != is not a text that can be read, and like is known in
    // lower case only.
    EXPECT_TRUE(FBQualifier::operatorSelectorForString(QStringLiteral("!=")).isNull());
    EXPECT_TRUE(FBQualifier::operatorSelectorForString(QStringLiteral("LIKE")).isNull());
    // The two directions are not mirror images: <> is read as isNotEqualTo:, yet that selector is
    // written as !=. Code that writes a qualifier and reads it back must allow for this.
    EXPECT_EQ(FBQualifier::stringForOperatorSelector(op("isNotEqualTo:")), QStringLiteral("!="));
    EXPECT_EQ(FBQualifier::stringForOperatorSelector(op("isGreaterThanOrEqualTo:")),
              QStringLiteral(">="));
    // The case-insensitive variant has no text of its own, so the answer is a null string.
    EXPECT_TRUE(FBQualifier::stringForOperatorSelector(op("isCaseInsensitiveLike:")).isNull());
}

TEST(FBQualifier, KeyValueEvaluation)
{
    struct Case
    {
        const char *what;
        Ref<FBQualifier> q;
        Id object;
        bool expected;
    };
    const auto withName = row({{"name", s("ABC")}, {"size", core::num(5)}});
    const auto empty = row({});
    // Nil is settled before inversion. Nil equals nil even when inverted, and a nil on one side
    // gives false even when inverted, also for not-equal with a nil argument. Inversion counts
    // once both sides have a value: size 5 > 3 is true and becomes false. With case sensitivity
    // off, ABC equals abc and like finds b in ABC.
    const Case cases[] = {
        {"nil = nil", kv("name", "isEqualTo:", nullptr), empty, true},
        {"nil = nil inverted stays", kv("name", "isEqualTo:", nullptr, true, true), empty, true},
        {"value = nil", kv("name", "isEqualTo:", nullptr), withName, false},
        {"value = nil inverted stays", kv("name", "isEqualTo:", nullptr, true, true), withName,
         false},
        {"nil = value", kv("name", "isEqualTo:", s("ABC")), empty, false},
        {"case-insensitive equal", kv("name", "isEqualTo:", s("abc"), false), withName, true},
        {"case-sensitive equal", kv("name", "isEqualTo:", s("abc")), withName, false},
        {"case-insensitive less keeps case", kv("name", "isLessThan:", s("abd"), false), withName,
         true},
        {"case-insensitive less keeps case 2", kv("name", "isLessThan:", s("AAA"), false), withName,
         false},
        {"like", kv("name", "isLike:", s("B")), withName, true},
        {"like with case", kv("name", "isLike:", s("b")), withName, false},
        {"like without case", kv("name", "isLike:", s("b"), false), withName, true},
        {"greater", kv("size", "isGreaterThan:", core::num(3)), withName, true},
        {"greater inverted", kv("size", "isGreaterThan:", core::num(3), true, true), withName,
         false},
        {"ordering with nil object value", kv("size", "isGreaterThan:", core::num(3)), empty,
         false},
        {"ordering with nil inverted stays NO",
         kv("size", "isGreaterThan:", core::num(3), true, true), empty, false},
        {"not equal to nil", kv("size", "isNotEqualTo:", nullptr), withName, false},
        {"accessor", kv("area", "isEqualTo:", core::num(6)), core::make<Tile>(2, 3), true},
        {"object's own key-value reading", kv("w", "isEqualTo:", core::num(2)),
         core::make<Tile>(2, 3), true},
    };
    for (const Case &c : cases) {
        // Names the failing row, since the expectation itself shows just two booleans.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.q->evaluateWithObject(c.object), c.expected);
    }
}

TEST(FBQualifier, KeyValueOperatorTheValueLacksFailsTheParameterAssertion)
{
    // Building the qualifier with an unknown operator succeeds; the failure comes when it is
    // evaluated against a value that is present.
    const auto q = kv("name", "isRoughly:", s("x"));
    try {
        (void)q->evaluateWithObject(row({{"name", s("y")}}));
        FAIL() << "no exception";
    } catch (const core::Exception &e) {
        EXPECT_EQ(e.reason(),
                  QStringLiteral("Invalid parameter not satisfying: methodIMP != NULL"));
    }
}

TEST(FBQualifier, AKeyNamingNothingOfAPlainObjectAnswersAsAnUnknownKey)
{
    // A dictionary answers nil for a missing key, but a plain object raises, so a misspelt key on
    // such an object is not mistaken for a missing value.
    const auto q = kv("nothing", "isEqualTo:", core::num(1));
    try {
        (void)q->evaluateWithObject(core::make<Tile>(1, 1));
        FAIL() << "no exception";
    } catch (const core::Exception &e) {
        EXPECT_EQ(e.name(), core::UnknownKeyException);
    }
}

TEST(FBQualifier, KeyComparisonAnswersMissingValuesWithoutRaising)
{
    const auto equal = FBKeyComparisonQualifier::qualifierWithLeftKeyOperatorSelectorRightKey(
        QStringLiteral("a"), op("isEqualTo:"), QStringLiteral("b"));
    const auto less = FBKeyComparisonQualifier::qualifierWithLeftKeyOperatorSelectorRightKey(
        QStringLiteral("a"), op("isLessThan:"), QStringLiteral("b"));
    // Two missing values count as equal, while one missing value equals nothing.
    EXPECT_TRUE(equal->evaluateWithObject(row({})));
    EXPECT_FALSE(equal->evaluateWithObject(row({{"a", core::num(1)}})));
    EXPECT_FALSE(equal->evaluateWithObject(row({{"b", core::num(1)}})));
    EXPECT_TRUE(equal->evaluateWithObject(row({{"a", core::num(1)}, {"b", core::num(1)}})));
    // Ordering is false as soon as one side is missing; nil does not sort below 1. In the last
    // check 0 is an ordinary value, so 0 < 1 holds.
    EXPECT_FALSE(less->evaluateWithObject(row({})));
    EXPECT_FALSE(less->evaluateWithObject(row({{"b", core::num(1)}})));
    EXPECT_TRUE(less->evaluateWithObject(row({{"a", core::num(0)}, {"b", core::num(1)}})));
}

TEST(FBQualifier, InOverAnEmptyArrayIsTheNeverTrueKeyComparison)
{
    // A null array and an empty one must be treated alike.
    for (const Ref<core::Array> &array : {Ref<core::Array>(), core::Array::with({})}) {
        const auto q = FBInQualifier::qualifierWithKeyArray(QStringLiteral("k"), array);
        // The empty case is turned into a comparison of the key with itself, k != k, which stays
        // an ordinary qualifier and cannot hold: nil is not unequal to nil, and a value is not
        // unequal to itself.
        auto cmp = core::cast<FBKeyComparisonQualifier>(q);
        ASSERT_TRUE(cmp);
        EXPECT_EQ(cmp->leftKey(), QStringLiteral("k"));
        EXPECT_EQ(cmp->rightKey(), QStringLiteral("k"));
        EXPECT_EQ(cmp->selector(), op("isNotEqualTo:"));
        EXPECT_FALSE(q->evaluateWithObject(row({})));
        EXPECT_FALSE(q->evaluateWithObject(row({{"k", core::num(1)}})));
        // A dictionary has no order to compare by, but the same object stands on both sides, so
        // the test still answers false without raising.
        EXPECT_FALSE(q->evaluateWithObject(row({{"k", row({})}})));
    }
}

TEST(FBQualifier, InAndNotIn)
{
    const auto values = core::Array::with({core::num(1), core::num(2)});
    const auto in = FBInQualifier::qualifierWithKeyArray(QStringLiteral("k"), values);
    const auto notIn = FBNotInQualifier::qualifierWithKeyArray(QStringLiteral("k"), values);
    EXPECT_TRUE(in->evaluateWithObject(row({{"k", core::num(2)}})));
    EXPECT_FALSE(in->evaluateWithObject(row({{"k", core::num(3)}})));
    // A missing value is in no list, so in answers false and not-in answers true; the two stay
    // opposites for nil too.
    EXPECT_FALSE(in->evaluateWithObject(row({})));
    EXPECT_FALSE(notIn->evaluateWithObject(row({{"k", core::num(2)}})));
    EXPECT_TRUE(notIn->evaluateWithObject(row({{"k", core::num(3)}})));
    EXPECT_TRUE(notIn->evaluateWithObject(row({})));
    // Excluding nothing lets the value 2 through, the reverse of in over an empty array.
    const auto notInNothing =
        FBNotInQualifier::qualifierWithKeyArray(QStringLiteral("k"), core::Array::with({}));
    EXPECT_TRUE(notInNothing->evaluateWithObject(row({{"k", core::num(2)}})));
}

TEST(FBQualifier, KeyArrayAndNullTests)
{
    const Id x = s("x"), y = s("y"), z = s("z");
    const auto xyz = row({{"items", core::Array::with({x, y, z})}});
    const auto onlyX = row({{"items", core::Array::with({x})}});
    // The flag chooses between needing all listed members and needing at least one. With x and y
    // listed, an object holding only x fails the first and passes the second.
    const auto all = FBKeyArrayQualifier::qualifierWithKeyAndArray(QStringLiteral("items"), true,
                                                                   core::Array::with({x, y}));
    const auto some = FBKeyArrayQualifier::qualifierWithKeyAndArray(QStringLiteral("items"), false,
                                                                    core::Array::with({x, y}));
    EXPECT_TRUE(all->evaluateWithObject(xyz));
    EXPECT_FALSE(all->evaluateWithObject(onlyX));
    EXPECT_TRUE(some->evaluateWithObject(onlyX));
    EXPECT_FALSE(some->evaluateWithObject(row({})));
    // An empty or null list yields no qualifier at all, not one that is constantly true or false,
    // so callers must be ready for null.
    EXPECT_FALSE(FBKeyArrayQualifier::qualifierWithKeyAndArray(QStringLiteral("items"), true,
                                                               core::Array::with({})));
    EXPECT_FALSE(FBKeyArrayQualifier::qualifierWithKeyAndArray(QStringLiteral("items"), true, {}));

    const auto isNull = FBKeyIsNullQualifier::qualifierWithKey(QStringLiteral("k"));
    const auto notNull = FBKeyIsNotNullQualifier::qualifierWithKey(QStringLiteral("k"));
    EXPECT_TRUE(isNull->evaluateWithObject(row({})));
    // Zero is a value, so the plain null test rejects it; the null-or-zero test further down
    // accepts it.
    EXPECT_FALSE(isNull->evaluateWithObject(row({{"k", core::num(0)}})));
    EXPECT_TRUE(notNull->evaluateWithObject(row({{"k", s("")}})));

    const auto nullOrZero = FBKeyIsNullOrZeroQualifier::qualifierWithKey(QStringLiteral("k"));
    // The factory keeps this kind as a type of its own; it is split into two members only when it
    // joins a disjunction.
    EXPECT_TRUE(dynamic_cast<FBKeyIsNullOrZeroQualifier *>(nullOrZero.get()));
    EXPECT_TRUE(nullOrZero->evaluateWithObject(row({})));
    EXPECT_TRUE(nullOrZero->evaluateWithObject(row({{"k", core::num(0)}})));
    EXPECT_FALSE(nullOrZero->evaluateWithObject(row({{"k", core::num(1)}})));

    // The false qualifier takes its key from the entity's primary key, so the entity needs that
    // attribute set before the qualifier is made.
    auto entity = core::make<FBEntity>();
    auto key = core::make<FBAttribute>();
    key->setName(QStringLiteral("docId"));
    entity->addAttribute(key);
    entity->setPrimaryKeyAttributes(core::Array::with({key}));
    const auto never = FBFalseQualifier::qualifierForEntity(entity);
    EXPECT_EQ(never->key(), QStringLiteral("docId"));
    // The test behind it is that the primary key is null, so a row with docId 7 fails it.
    EXPECT_FALSE(never->evaluateWithObject(row({{"docId", core::num(7)}})));
}

TEST(FBQualifier, ConjunctionsAndDisjunctionsStayFlat)
{
    const Ref<FBQualifier> a = kv("a", "isEqualTo:", core::num(1));
    const Ref<FBQualifier> b = kv("b", "isEqualTo:", core::num(2));
    const Ref<FBQualifier> c = kv("c", "isEqualTo:", core::num(3));

    // No members give no qualifier, a single member is returned as it is without a wrapper, and
    // null members are dropped before that count.
    EXPECT_FALSE(FBAndQualifier::qualifierWithQualifierArray({}));
    EXPECT_EQ(FBAndQualifier::qualifierWithQualifierArray({a}), a);
    EXPECT_EQ(FBOrQualifier::qualifierWithQualifierArray({nullptr, b}), b);

    // Joining a with the conjunction of b and c lifts the inner members in their order, giving a,
    // b, c rather than two nested levels.
    const auto bc = FBAndQualifier::qualifierWithQualifierArray({b, c});
    const auto abc =
        core::cast<FBAndQualifier>(FBAndQualifier::qualifierWithQualifierArray({a, bc}));
    ASSERT_TRUE(abc);
    ASSERT_EQ(abc->qualifiers().size(), 3u);
    EXPECT_EQ(abc->qualifiers()[0], a);
    EXPECT_EQ(abc->qualifiers()[2], c);

    // A disjunction inside a conjunction must stay one member, as lifting b and c out would change
    // the meaning.
    const auto bOrC = FBOrQualifier::qualifierWithQualifierArray({b, c});
    const auto aAndOr =
        core::cast<FBAndQualifier>(FBAndQualifier::qualifierWithQualifierArray({a, bOrC}));
    ASSERT_EQ(aAndOr->qualifiers().size(), 2u);
    EXPECT_EQ(aAndOr->qualifiers()[1], bOrC);

    // A null-or-zero test nested in a disjunction gives its two members.
    const auto spread = core::cast<FBOrQualifier>(FBOrQualifier::qualifierWithQualifierArray(
        {a, FBKeyIsNullOrZeroQualifier::qualifierWithKey(QStringLiteral("k"))}));
    // One plain member plus the null test and the zero test make three.
    ASSERT_EQ(spread->qualifiers().size(), 3u);
    EXPECT_TRUE(dynamic_cast<FBKeyIsNullQualifier *>(spread->qualifiers()[1].get()));

    EXPECT_TRUE(abc->evaluateWithObject(
        row({{"a", core::num(1)}, {"b", core::num(2)}, {"c", core::num(3)}})));
    // The missing c reads as nil, which does not equal 3, so the whole conjunction fails.
    EXPECT_FALSE(abc->evaluateWithObject(row({{"a", core::num(1)}, {"b", core::num(2)}})));
    EXPECT_TRUE(bOrC->evaluateWithObject(row({{"c", core::num(3)}})));
    EXPECT_FALSE(bOrC->evaluateWithObject(row({})));
}

TEST(FBQualifier, EvaluationStopsAtTheFirstDecidingMember)
{
    // The second member would raise: its operator is unknown to every value.
    const Ref<FBQualifier> raising = kv("a", "isRoughly:", core::num(1));
    const auto obj = row({{"a", core::num(1)}});
    // The first member asks for a = 2 while a is 1, so the conjunction is already decided;
    // reaching the second would raise and fail the test.
    const auto and_ =
        FBAndQualifier::qualifierWithQualifierArray({kv("a", "isEqualTo:", core::num(2)), raising});
    // Here the first member holds, which decides a disjunction, so the second is not evaluated.
    const auto or_ =
        FBOrQualifier::qualifierWithQualifierArray({kv("a", "isEqualTo:", core::num(1)), raising});
    EXPECT_FALSE(and_->evaluateWithObject(obj));
    EXPECT_TRUE(or_->evaluateWithObject(obj));
}

TEST(FBQualifier, ComplexKeysAndSQLOnlyQualifiers)
{
    // A dot in the key makes it complex. For a key comparison the right key counts as well, and a
    // conjunction is complex through a single complex member.
    EXPECT_TRUE(kv("folder.name", "isEqualTo:", s("x"))->isComplexKeyQualifier());
    EXPECT_FALSE(kv("name", "isEqualTo:", s("x"))->isComplexKeyQualifier());
    EXPECT_TRUE(FBKeyComparisonQualifier::qualifierWithLeftKeyOperatorSelectorRightKey(
                    QStringLiteral("a"), op("isEqualTo:"), QStringLiteral("b.c"))
                    ->isComplexKeyQualifier());
    EXPECT_TRUE(FBAndQualifier::qualifierWithQualifierArray(
                    {kv("a", "isEqualTo:", s("x")), FBKeyIsNullQualifier::qualifierWithKey("b.c")})
                    ->isComplexKeyQualifier());
    // Raw SQL is kept as given and is not searched for keys, so the dot in t0 does not make it
    // complex.
    const auto sql = FBSQLQualifier::qualifierWithSQL(QStringLiteral("t0.\"A\" = 1"));
    EXPECT_EQ(sql->sql(), QStringLiteral("t0.\"A\" = 1"));
    EXPECT_FALSE(sql->isComplexKeyQualifier());
    // SQL text cannot be evaluated in memory; the answer is false, not an exception.
    EXPECT_FALSE(sql->evaluateWithObject(row({})));
    // Holds key values for a later step: they can be read back by key, but evaluation answers
    // false.
    const auto inter = FBIntermediateQualifier::initWithFlattenedRelationshipValueDic(
        {}, row({{"docId", core::num(5)}}));
    EXPECT_FALSE(inter->evaluateWithObject(row({})));
    EXPECT_FALSE(inter->isComplexKeyQualifier());
    EXPECT_TRUE(core::isEqual(inter->valueForKey(QStringLiteral("docId")), core::num(5)));
    // No schema-based form exists for raw SQL, so the result is null and not the qualifier itself.
    EXPECT_FALSE(sql->schemaBasedQualifierWithRootEntity({}));
}

namespace {

// Records which operation each qualifier hands itself to.
class Recorder : public FBQualifierSQLRenderer
{
public:
    QString sqlStringForKeyValueQualifier(const FBKeyValueQualifier &q) override
    {
        return QStringLiteral("KV(%1)").arg(q.key());
    }
    QString sqlStringForKeyIsNullQualifier(const FBKeyIsNullQualifier &q) override
    {
        return QStringLiteral("NULL(%1)").arg(q.key());
    }
    QString sqlStringForNotInQualifier(const FBNotInQualifier &q) override
    {
        return QStringLiteral("NOTIN(%1)").arg(q.key());
    }
    QString sqlStringForDisjoinedQualifiers(const std::vector<Ref<FBQualifier>> &qs) override
    {
        QStringList parts;
        // Each member hands itself back to this same renderer, so nested kinds show up inside the
        // OR text in member order.
        for (const auto &q : qs)
            parts << q->sqlStringForSQLExpression(*this);
        return QStringLiteral("OR(%1)").arg(parts.join(u','));
    }
};

} // namespace

TEST(FBQualifier, EachKindHandsItselfToItsSQLOperation)
{
    Recorder r;
    // The null-or-zero test has no operation of its own: it arrives as a disjunction of a null
    // test and a key-value test.
    EXPECT_EQ(FBKeyIsNullOrZeroQualifier::qualifierWithKey(QStringLiteral("k"))
                  ->sqlStringForSQLExpression(r),
              QStringLiteral("OR(NULL(k),KV(k))"));
    // The false qualifier renders as a null test on its key, matching how it evaluates.
    EXPECT_EQ(FBFalseQualifier(QStringLiteral("pk")).sqlStringForSQLExpression(r),
              QStringLiteral("NULL(pk)"));
    // Not-in keeps its own operation even without values, unlike in, which becomes a key
    // comparison.
    EXPECT_EQ(FBNotInQualifier::qualifierWithKeyArray(QStringLiteral("n"), {})
                  ->sqlStringForSQLExpression(r),
              QStringLiteral("NOTIN(n)"));
    // Kinds the renderer leaves alone answer no text.
    EXPECT_TRUE(FBSQLQualifier::qualifierWithSQL(QStringLiteral("x"))
                    ->sqlStringForSQLExpression(r)
                    .isNull());
}

TEST(FBQualifier, FilteredArrayOfDictionaries)
{
    const auto a = row({{"n", core::num(1)}});
    const auto b = row({{"n", core::num(5)}});
    const auto c = row({});
    const auto all = core::Array::with({a, b, c});
    // Without a qualifier the very same array comes back, unfiltered.
    EXPECT_EQ(filteredArrayUsingQualifier(all, {}), all);
    // Of the values 1, 5 and missing, only 5 is greater than 2; the missing one is dropped, not
    // treated as an error.
    const auto big = filteredArrayUsingQualifier(all, kv("n", "isGreaterThan:", core::num(2)));
    ASSERT_EQ(big->count(), 1);
    EXPECT_EQ(big->objectAtIndex(0), Id(b));
    // Only the dictionary without n passes the null test.
    EXPECT_EQ(
        filteredArrayUsingQualifier(all, FBKeyIsNullQualifier::qualifierWithKey("n"))->count(), 1);
}
