/*
 * Evaluates qualifiers in memory, with no fetch involved. The first test parses one condition from
 * text and filters the same rows as stored objects and as dictionaries, which must agree. The
 * second builds qualifiers in code and compares objects reached through a relationship.
 */
#include <persistence/tests/objects/ObjectsFixture.h>

#include <persistence/qualifiers/FBKeyComparisonQualifier.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>
#include <persistence/qualifiers/NSStringQualifierExtension.h>

using namespace objectstest;

// A condition read from text, evaluated on stored objects.
TEST(NSStringQualifierExtension, AReadConditionFiltersStoredObjectsAndDictionaries)
{
    LibraryModel m;
    const auto q = FBQualifier::qualifierWithQualifierStringEntity(
        "name = \"A\" OR size > 3 AND kind IS NOT NULL", *m.document);

    struct Row
    {
        const char *label;
        Id name, size, kind;
        bool expected;
    };
    // The connectives group from left to right: (name = "A" OR size > 3) AND kind IS NOT NULL. The
    // second row proves it: name A and size 9 satisfy the OR, yet the missing kind rejects it.
    // Size 3 fails because the comparison is strict.
    const Row rows[] = {
        {"A with kind", s("A"), {}, s("essay"), true},
        {"A without kind", s("A"), core::num(9), {}, false},
        {"big with kind", s("B"), core::num(4), s("essay"), true},
        {"small with kind", s("B"), core::num(3), s("essay"), false},
        {"nothing", {}, {}, {}, false},
    };
    std::vector<Id> objects, dictionaries;
    QStringList expected;
    for (const Row &r : rows) {
        // The title only carries the row's label; the condition does not read it, so it can
        // identify the rows that were kept.
        auto o = make(m.document, {{"title", s(r.label)}});
        auto d = core::MutableDictionary::with({{"title", s(r.label)}});
        // Empty values are left out, so the condition meets absent keys and not stored nulls.
        for (const auto &[key, v] :
             {std::pair{"name", r.name}, std::pair{"size", r.size}, std::pair{"kind", r.kind}})
            if (v) {
                o->valueDic()->setObjectForKey(v, QString::fromUtf8(key));
                d->setObjectForKey(v, QString::fromUtf8(key));
            }
        objects.push_back(o);
        dictionaries.push_back(d);
        if (r.expected)
            expected << QString::fromUtf8(r.label);
    }
    for (const auto &list : {objects, dictionaries}) {
        auto kept = filteredArrayUsingQualifier(core::Array::with(list), q);
        QStringList titles;
        for (const Id &o : *kept)
            titles << core::textOf(o->valueForKey("title"));
        // Comparing lists also checks that filtering keeps the original order.
        EXPECT_EQ(titles, expected);
    }
}

TEST(NSStringQualifierExtension, StoredObjectsCompareByIdentity)
{
    LibraryModel m;
    ContextScope ctx(m.model);
    auto mine = fetched(*ctx, m.folder, {{"folderId", core::num(1)}});
    auto theirs = fetched(*ctx, m.folder, {{"folderId", core::num(2)}});
    auto a = fetched(*ctx, m.document, {{"docId", core::num(1)}});
    auto b = fetched(*ctx, m.document, {{"docId", core::num(2)}});
    a->takeValueForKey(mine, "folder");
    b->takeValueForKey(theirs, "folder");
    // The value compared with is the folder object itself, not its folderId.
    const auto notMine = FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
        "folder", core::Selector("isNotEqualTo:"), mine);
    const auto isMine = FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
        "folder", core::Selector("isEqualTo:"), mine);
    EXPECT_FALSE(notMine->evaluateWithObject(a));
    EXPECT_TRUE(notMine->evaluateWithObject(b));
    EXPECT_TRUE(isMine->evaluateWithObject(a));
    EXPECT_FALSE(isMine->evaluateWithObject(b));
    // Both sides read the same key, so a's folder is compared with itself and "not equal" must be
    // false.
    const auto sameFolder = FBKeyComparisonQualifier::qualifierWithLeftKeyOperatorSelectorRightKey(
        "folder", core::Selector("isNotEqualTo:"), "folder");
    EXPECT_FALSE(sameFolder->evaluateWithObject(a));
}
