/*
 * Reads qualifier texts against the document entity and checks the trees they give. Each tree is
 * flattened to a compact string, or to the text of the exception raised, so a whole parse compares
 * as one line. Further tests look at the typed values taken from column types, at the text helpers
 * for brackets, spaces and operators, and at damaged or very deeply nested input.
 */
#include <persistence/testing/ObjectsLibrary.h>

#include <tests/support/DamagedInput.h>

#include <persistence/qualifiers/FBAndQualifier.h>
#include <persistence/qualifiers/FBKeyComparisonQualifier.h>
#include <persistence/qualifiers/FBKeyIsNotNullQualifier.h>
#include <persistence/qualifiers/FBKeyIsNullQualifier.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>
#include <persistence/qualifiers/FBOrQualifier.h>
#include <persistence/qualifiers/NSStringQualifierExtension.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/DecimalNumber.h>

using namespace objectstest;

namespace {

// A compact form of a qualifier tree: kv(key op value), cmp(left op right), null(key),
// notnull(key), and(...), or(...).
QString shape(const Ref<FBQualifier> &q)
{
    if (!q)
        return QStringLiteral("nil");
    // Calls shape again for each member, so nesting in the result mirrors nesting in the tree.
    const auto join = [](const std::vector<Ref<FBQualifier>> &members) {
        QStringList parts;
        for (const auto &m : members)
            parts << shape(m);
        return parts.join(u',');
    };
    if (auto a = core::cast<FBAndQualifier>(q))
        return QStringLiteral("and(%1)").arg(join(a->qualifiers()));
    if (auto o = core::cast<FBOrQualifier>(q))
        return QStringLiteral("or(%1)").arg(join(o->qualifiers()));
    // The value's class is written beside its text, so the number 1 and the text 1 give different
    // shapes. The operator is written in its output form, which is why <> in a case appears as !=.
    if (auto kv = core::cast<FBKeyValueQualifier>(q))
        return QStringLiteral("kv(%1 %2 %3:%4)")
            .arg(kv->key(), FBQualifier::stringForOperatorSelector(kv->selector()),
                 kv->value()->className(), core::describe(kv->value()));
    if (auto c = core::cast<FBKeyComparisonQualifier>(q))
        return QStringLiteral("cmp(%1 %2 %3)")
            .arg(c->leftKey(), FBQualifier::stringForOperatorSelector(c->selector()),
                 c->rightKey());
    if (auto n = core::cast<FBKeyIsNullQualifier>(q))
        return QStringLiteral("null(%1)").arg(n->key());
    if (auto n = core::cast<FBKeyIsNotNullQualifier>(q))
        return QStringLiteral("notnull(%1)").arg(n->key());
    return q->className();
}

QString read(const LibraryModel &m, const QString &text)
{
    // Turns a library exception into text so that failures fit in the same table; other exception
    // types pass through and fail the test.
    try {
        return shape(FBQualifier::qualifierWithQualifierStringEntity(text, *m.document));
    } catch (const core::Exception &e) {
        return QStringLiteral("raises ") + e.reason();
    }
}

} // namespace

TEST(NSStringQualifierExtension, ReadingConditions)
{
    LibraryModel m;
    // Without brackets the text is split at AND before OR: size = 1 OR docId = 2 AND folderId = 3
    // gives the same tree as with brackets around the OR. Operators need spaces around them, so
    // size=1 is a syntax error. A right side that is no value of the column's type becomes a key,
    // giving a comparison of two keys: this happens to the unquoted Atlas, to true in lower case
    // and to 2024-02-30, which is no real day.
    const std::pair<const char *, const char *> cases[] = {
        {"size = 1 OR docId = 2 AND folderId = 3",
         "and(or(kv(size = Number:1),kv(docId = Number:2)),kv(folderId = Number:3))"},
        {"(size = 1 OR docId = 2) AND folderId = 3",
         "and(or(kv(size = Number:1),kv(docId = Number:2)),kv(folderId = Number:3))"},
        {"size = 1 AND (docId = 2 OR folderId = 3)",
         "and(kv(size = Number:1),or(kv(docId = Number:2),kv(folderId = Number:3)))"},
        {"size = 1 AND docId = 2 AND folderId = 3",
         "and(kv(size = Number:1),kv(docId = Number:2),kv(folderId = Number:3))"},
        // Bracketed terms: each pair of brackets stays with its own term.
        {"(size = 1) AND (docId = 2)", "and(kv(size = Number:1),kv(docId = Number:2))"},
        {"((size = 1)) OR ((docId <> 2))", "or(kv(size = Number:1),kv(docId != Number:2))"},
        {"  ((size >= -4))  ", "kv(size >= Number:-4)"},
        {"name = \"A\" OR size > 3 AND kind IS NOT NULL",
         "and(or(kv(name = String:A),kv(size > Number:3)),notnull(kind))"},
        {"title is null", "null(title)"},
        {"title IS NOT NULL", "notnull(title)"},
        {"title = \"Atlas of Maps\"", "kv(title = String:Atlas of Maps)"},
        {"title = Atlas", "cmp(title = Atlas)"},
        {"title like \"A*\"", "kv(title like String:A*)"},
        {"folder.name contains \"x\"", "kv(folder.name contains String:x)"},
        // Texts that are no numbers are no values of number columns: the text is a key.
        {"size = abc", "cmp(size = abc)"},
        {"size < 3x", "cmp(size < 3x)"},
        {"size = 1.5", "cmp(size = 1.5)"},
        {"weight > heavy", "cmp(weight > heavy)"},
        {"price = twelve", "cmp(price = twelve)"},
        {"done = TRUE", "kv(done = Number:1)"},
        {"done = FALSE", "kv(done = Number:0)"},
        {"done = true", "cmp(done = true)"},
        {"body = \"x\"", "cmp(body = \"x\")"},
        {"created = 2024-02-30", "cmp(created = 2024-02-30)"},
        {"nothing = 1", "raises nothing is no valid key of Document"},
        {"size=1", "raises Syntax Error"},
        {"size = 1 = 2", "raises Syntax Error"},
        {"( (size = 1))", "raises (size is no valid key of Document"},
        {"", "nil"},
        {" ( ) ", "nil"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(read(m, QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

TEST(NSStringQualifierExtension, NumbersAndDatesAreReadAtTheColumnsPrecision)
{
    LibraryModel m;
    // Answers nil when the text was read as something other than a key-value test, so the
    // assertions below also catch a value mistaken for a key.
    const auto valueOf = [&](const char *text) {
        auto kv = core::cast<FBKeyValueQualifier>(
            FBQualifier::qualifierWithQualifierStringEntity(QString::fromUtf8(text), *m.document));
        return kv ? kv->value() : Id();
    };
    auto weight = core::cast<core::Number>(valueOf("weight = 0.1"));
    ASSERT_TRUE(weight);
    EXPECT_EQ(weight->doubleValue(), 0.1);
    // This column is single precision: 0.1 is rounded to a float first, so it equals 0.1f widened
    // and not the double 0.1 of the weight column.
    auto ratio = core::cast<core::Number>(valueOf("ratio = 0.1"));
    ASSERT_TRUE(ratio);
    EXPECT_EQ(ratio->doubleValue(), double(0.1f));
    // These 23 digits are more than a double can hold, so an equal text shows that the number did
    // not pass through one.
    auto price = core::cast<core::DecimalNumber>(valueOf("price = 12345678901234567890.125"));
    ASSERT_TRUE(price);
    EXPECT_EQ(price->stringValue(), QStringLiteral("12345678901234567890.125"));
    // Five thousand million does not fit in 32 bits.
    auto big = core::cast<core::Number>(valueOf("size = 5000000000"));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->longLongValue(), 5000000000LL);

    // A date without a time is read as midnight; 2024 is a leap year, so the day exists.
    auto day = core::cast<core::CalendarDate>(valueOf("created = 2024-02-29"));
    ASSERT_TRUE(day);
    EXPECT_EQ(day->descriptionWithCalendarFormat(QStringLiteral("%Y-%m-%d %H:%M:%S")),
              QStringLiteral("2024-02-29 00:00:00"));
    auto stamp = core::cast<core::CalendarDate>(valueOf("stamp = 2024-01-02 03:04:05"));
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->descriptionWithCalendarFormat(QStringLiteral("%Y-%m-%d %H:%M:%S")),
              QStringLiteral("2024-01-02 03:04:05"));
}

TEST(NSStringQualifierExtension, TextHelpers)
{
    // Only the numbers of opening and closing brackets are compared, not their order.
    EXPECT_TRUE(isBalanced(")("));
    EXPECT_FALSE(isBalanced("(a"));
    // Spaces alone are removed: the last one goes, and the tab before it stays.
    EXPECT_EQ(stringAfterRemovingLeadingAndTailingSpaces("  a b \t "), QStringLiteral("a b \t"));
    EXPECT_EQ(stringAfterRemovingLeadingAndTailingBrackets("((a))"), QStringLiteral("a"));
    // The first and last brackets belong to different pairs here, so removing them would break
    // both terms. In the next case they do form a pair and one layer comes off.
    EXPECT_EQ(stringAfterRemovingLeadingAndTailingBrackets("(a) AND (b)"),
              QStringLiteral("(a) AND (b)"));
    EXPECT_EQ(stringAfterRemovingLeadingAndTailingBrackets("((a) AND (b))"),
              QStringLiteral("(a) AND (b)"));
    EXPECT_EQ(stringAfterRemovingLeadingAndTailingBrackets(""), QString());
    // Outer spaces go first and then the brackets; the spaces that were inside the brackets
    // remain.
    EXPECT_EQ(cleanedString(" ( a ) "), QStringLiteral(" a "));
    QString left, right;
    EXPECT_EQ(operatorSelectorForLeftRight("a <= 3", &left, &right),
              core::Selector("isLessThanOrEqualTo:"));
    EXPECT_EQ(left, QStringLiteral("a"));
    EXPECT_EQ(right, QStringLiteral("3"));
    // The operator is recognised only with spaces around it; otherwise the selector is null.
    EXPECT_TRUE(operatorSelectorForLeftRight("a<=3", &left, &right).isNull());
}

// Qualifier texts come from stored settings and typed searches: every damaged copy of a
// good one reads as a qualifier or raises, and deep brackets do not exhaust the stack.
TEST(NSStringQualifierExtension, DamagedTextsReadOrRaise)
{
    LibraryModel m;
    const QByteArray good =
        "((size >= -4) AND name = \"A\") OR (title IS NOT NULL AND (docId <> 2 OR "
        "folder.name contains \"x\")) OR title like \"A*\" AND done = TRUE";
    // The undamaged text must read first, or the damaged copies would say little about the reader.
    ASSERT_FALSE(read(m, QString::fromUtf8(good)).startsWith(QStringLiteral("raises")))
        << read(m, QString::fromUtf8(good)).toStdString();
    // The result is dropped because a tree and a library exception are equally acceptable.
    forEachDamagedCopy(good, [&](const QByteArray &bad) { (void)read(m, QString::fromUtf8(bad)); });

    // Each unit opens one bracket per level and the tail closes as many, so the text stays
    // balanced at 100000 levels. The first two units nest real terms, the last nests bare
    // brackets.
    for (const char *unit : {"(size = 1 OR ", "(size = 1 AND ", "("}) {
        QString deep;
        const int levels = 100000;
        for (int i = 0; i < levels; ++i)
            deep += QLatin1String(unit);
        deep += QStringLiteral("docId = 2") + QString(levels, u')');
        (void)read(m, deep);
    }
}
