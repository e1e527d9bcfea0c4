/*
 * Checks the qualifiers built from an object's values: the one that finds its own row, and the one
 * that finds the rows a relationship leads to. The objects are made without a context, so nothing
 * is fetched. Most results are compared through their printed description, which fixes key names,
 * values and order at once.
 */
#include <persistence/tests/objects/ObjectsFixture.h>

#include <persistence/objects/FBGlobalID.h>
#include <persistence/qualifiers/FBIntermediateQualifier.h>
#include <persistence/objects/QualifierGeneration.h>

#include <platform/dbclient/client/FBNull.h>

using namespace objectstest;

namespace {

// A null qualifier becomes "nil", so cases that yield no qualifier compare as text like the rest.
QString text(const Ref<FBQualifier> &q)
{
    return q ? q->description() : QStringLiteral("nil");
}

} // namespace

TEST(QualifierGeneration, ObjectsAreSelectedByEveryKey)
{
    LibraryModel m;
    auto doc = make(m.document, {{"docId", core::num(1)}});
    auto version = make(m.version, {{"docId", core::num(4)}, {"version", core::num(2)}});
    EXPECT_EQ(text(qualifierForObject(*m.document, *doc)), QStringLiteral("docId = 1"));
    EXPECT_EQ(text(qualifierForObject(*m.version, *version)),
              QStringLiteral("(docId = 4 AND version = 2)"));

    // A global ID of a two-key entity names its row by both keys.
    EXPECT_EQ(text(qualifierForGlobalID(*m.version, *version->globalID())),
              QStringLiteral("(docId = 4 AND version = 2)"));
    EXPECT_EQ(text(qualifierForGlobalID(*m.document, *doc->globalID())),
              QStringLiteral("docId = 1"));

    // This entity gets a name but no key, so both functions return null although doc itself holds
    // docId 1.
    auto keyless = core::make<FBEntity>();
    keyless->setName("Keyless");
    EXPECT_EQ(text(qualifierForObject(*keyless, *doc)), QStringLiteral("nil"));
    EXPECT_EQ(text(qualifierForGlobalID(*keyless, *doc->globalID())), QStringLiteral("nil"));
}

TEST(QualifierGeneration, DestinationsOfARelationship)
{
    LibraryModel m;
    auto doc = make(m.document, {{"docId", core::num(1)}, {"folderId", core::num(5)}});
    EXPECT_EQ(text(destinationQualififerForObject(*m.docFolder, *doc)),
              QStringLiteral("folderId = 5"));
    EXPECT_EQ(text(destinationQualififerForObject(*m.links, *doc)), QStringLiteral("docId = 1"));

    // A missing or null join value asks for nothing.
    auto loose = make(m.document, {{"docId", core::num(2)}});
    EXPECT_EQ(text(destinationQualififerForObject(*m.docFolder, *loose)), QStringLiteral("nil"));
    // The key is now present but holds the null object, a different state from the absent key
    // above; both must end in no qualifier.
    loose->valueDic()->setObjectForKey(dbclient::FBNull::null(), QStringLiteral("folderId"));
    EXPECT_EQ(text(destinationQualififerForObject(*m.docFolder, *loose)), QStringLiteral("nil"));

    // Two joins give a conjunction in join order.
    auto latest = joined(m.link, "version", m.version,
                         {{"categoryId", "version"}, {"docId", "docId"}}, false);
    // The source key supplies the value and the destination key the name: categoryId 2 turns into
    // version = 2, while docId 4 keeps its name.
    auto link = make(m.link, {{"docId", core::num(4)}, {"categoryId", core::num(2)}});
    EXPECT_EQ(text(destinationQualififerForObject(*latest, *link)),
              QStringLiteral("(version = 2 AND docId = 4)"));

    // A flattened relationship: the source values of its first step.
    auto flat =
        core::cast<FBIntermediateQualifier>(destinationQualififerForObject(*m.categories, *doc));
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->relationship(), m.categories);
    // The doc also holds folderId 5; a count of one shows that only the value the first step needs
    // is carried along.
    EXPECT_EQ(flat->valueDic()->count(), 1);
    EXPECT_TRUE(core::isEqual(flat->valueForKey("docId"), core::num(1)));
}
