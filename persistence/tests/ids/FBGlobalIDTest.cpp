/*
 * Checks the identifiers that name a database row by entity number and primary keys, in their
 * plain, object and temporary kinds. FBEntityManager hands out the entity numbers, and the tests
 * ask it for them because they depend on the order in which names are first used. From there the
 * tests cover the string form, key lists, equality with hashing, and the trip through the platform
 * archiver, which stores the entity's name so that the reader can look its number up again.
 */
#include <persistence/objects/FBEntityManager.h>
#include <persistence/objects/FBGlobalID.h>
#include <persistence/objects/FBObjectID.h>
#include <persistence/objects/FBTemporaryGlobalID.h>

#include <platform/core/serialization/Archiver.h>
#include <platform/core/values/Array.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/core/serialization/Unarchiver.h>

#include <QStringList>

#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>

#include <gtest/gtest.h>
#include <tests/support/Raised.h>

using namespace keelstone;
using core::Ref;

namespace {

// Writes the object to bytes and reads it back as the same type. Callers assert the result before
// using it, since a failed cast must not be dereferenced.
template <class T> Ref<T> roundTrip(const Ref<T> &o)
{
    return core::cast<T>(
        core::Unarchiver::unarchiveObjectWithData(core::Archiver::archivedDataWithRootObject(o)));
}

} // namespace

TEST(FBEntityManager, NamesGetTheirPositionInOrderOfFirstUse)
{
    FBEntityManager *table = FBEntityManager::manager();
    EXPECT_EQ(FBEntityManager::manager(), table);
    // The table is shared by the whole process and may already hold names from other tests, so
    // positions are checked relative to this one, not against zero.
    const std::int32_t first = table->identifierForEntityName("IdsTestFirst");
    EXPECT_EQ(table->identifierForEntityName("IdsTestSecond"), first + 1);
    EXPECT_EQ(table->identifierForEntityName("IdsTestFirst"), first);
    EXPECT_EQ(table->identifierForEntityName("IdsTestThird"), first + 2);
    EXPECT_EQ(table->entityNameForIdentifier(first + 1), QStringLiteral("IdsTestSecond"));
    EXPECT_TRUE(table->entityNameForIdentifier(-1).isNull());
    // The three names took first to first + 2, so first + 3 is the first free position. An unknown
    // number gives a null name, while a null name raises.
    EXPECT_TRUE(table->entityNameForIdentifier(first + 3).isNull());
    try {
        table->identifierForEntityName(QString());
        FAIL() << "no exception";
    } catch (const core::Exception &e) {
        EXPECT_EQ(e.name(), core::InvalidArgumentException);
        EXPECT_EQ(e.reason(),
                  QStringLiteral("identifierForEntityName:: entityName must not be nil"));
    }
}

TEST(FBGlobalID, TheStringFormRoundTrips)
{
    // The parts after the prefix are the entity number, the first key and the second key. A second
    // key of -1 means there is none, yet it is always written out, as the single-key ID below
    // shows.
    auto id = FBGlobalID::globalIDWithString("globalID_3_500_-1");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->identifier(), 3);
    EXPECT_EQ(id->primaryKey(), 500);
    EXPECT_EQ(id->primaryKey2(), -1);
    EXPECT_EQ(id->string(), QStringLiteral("globalID_3_500_-1"));

    auto single = FBGlobalID::globalIDWithIdentifierPrimaryKey(2, 41);
    EXPECT_EQ(single->string(), QStringLiteral("globalID_2_41_-1"));
    EXPECT_TRUE(FBGlobalID::globalIDWithString(single->string())->isEqual(single.get()));

    // Refused are a form with too few parts, a prefix in the wrong case, a foreign prefix, a form
    // with too many parts and the empty text.
    for (const char *bad :
         {"globalID_3_500", "GlobalID_3_500_-1", "objectID_3_500_-1", "globalID_1_2_3_4", ""})
        EXPECT_FALSE(FBGlobalID::globalIDWithString(bad)) << bad;
    // The number of parts and the prefix are checked, but not the digits: a part that is no number
    // reads as 0.
    EXPECT_EQ(FBGlobalID::globalIDWithString("globalID_x_7_-1")->identifier(), 0);
}

TEST(FBGlobalID, MadeFromKeyLists)
{
    auto two = FBGlobalID::globalIDWithIdentifierPrimaryKeys(
        4, core::Array::with({core::num(7), core::num(8)}));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->primaryKey1(), 7);
    EXPECT_EQ(two->primaryKey2(), 8);
    // With a single key in the list, the second one falls back to -1.
    EXPECT_EQ(FBGlobalID::globalIDWithIdentifierPrimaryKeys(4, core::Array::with({core::num(7)}))
                  ->primaryKey2(),
              -1);

    // An empty list and a list of three keys both give null and one log line each. The capture
    // must exist before the calls to collect them.
    LogCapture log;
    EXPECT_FALSE(FBGlobalID::globalIDWithIdentifierPrimaryKeys(4, core::Array::with({})));
    EXPECT_FALSE(FBGlobalID::globalIDWithIdentifierPrimaryKeys(
        4, core::Array::with({core::num(1), core::num(2), core::num(3)})));
    EXPECT_EQ(log.lines(), (QStringList{"Cannot create GlobalID without primary key",
                                        "More than two primary keys are currently not supported"}));
}

TEST(FBGlobalID, EqualityAndHashing)
{
    // The plain IDs need the number the table gives this name, or they could not match the object
    // ID made from the name.
    const std::int32_t doc = FBEntityManager::manager()->identifierForEntityName("IdsTestDocument");
    auto plain = core::make<FBGlobalID>(doc, 12);
    auto same = core::make<FBGlobalID>(doc, 12, -1);
    auto object = core::make<FBObjectID>("IdsTestDocument", 12, -1, "localhost", "Veritome");
    EXPECT_TRUE(plain->isEqual(same.get()));
    // The hash is the first key times 1000 plus the entity number.
    EXPECT_EQ(plain->hash(), size_t(12 * 1000 + doc));
    // The receiver's class decides.
    EXPECT_TRUE(plain->isEqual(object.get()));
    // Equality is not symmetric here: the plain ID accepts the object ID, but the object ID does
    // not accept a plain one. Which side is asked therefore matters, even though both hashes
    // agree.
    EXPECT_FALSE(object->isEqual(plain.get()));
    EXPECT_EQ(object->hash(), plain->hash());
    EXPECT_FALSE(plain->isEqual(core::make<FBGlobalID>(doc, 12, 3).get()));
    // 32-bit wrap-around, answered unsigned.
    EXPECT_EQ(core::make<FBGlobalID>(1, -1)->hash(), size_t(std::uint32_t(-999)));

    auto temp = core::make<FBTemporaryGlobalID>("<Draft 0x1>");
    // Temporary IDs compare by their text. Their hash is 0 whatever that text is, so it does not
    // tell them apart.
    EXPECT_TRUE(temp->isEqual(core::make<FBTemporaryGlobalID>("<Draft 0x1>").get()));
    EXPECT_FALSE(temp->isEqual(core::make<FBTemporaryGlobalID>("<Draft 0x2>").get()));
    EXPECT_EQ(temp->hash(), 0u);
    EXPECT_TRUE(temp->isTemporary());
    EXPECT_FALSE(temp->isEqual(core::make<FBGlobalID>(0, 0, 0).get()));
    // The plain ID compares numbers, and a temporary ID counts as 0, 0, 0. Asked the other way
    // round, the temporary ID refuses.
    EXPECT_TRUE(core::make<FBGlobalID>(0, 0, 0)->isEqual(temp.get()));
    EXPECT_EQ(temp->description(), QStringLiteral("FBTemporaryGlobalID <Draft 0x1>"));
}

TEST(FBObjectID, CopiesAndThePlatformArchiverKeepTheIdentity)
{
    auto id = core::make<FBObjectID>("IdsTestBook", 77, -1, "db.example", "Veritome");
    auto copy = core::cast<FBObjectID>(id->copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), id.get());
    EXPECT_TRUE(copy->isEqual(id.get()));
    EXPECT_EQ(copy->entityName(), QStringLiteral("IdsTestBook"));
    // The host belongs to an object ID's identity, so changing it on the copy ends the equality
    // and leaves the original as it was.
    copy->setHost("elsewhere");
    EXPECT_FALSE(copy->isEqual(id.get()));

    auto back = roundTrip(id);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(id.get()));
    EXPECT_EQ(back->entityName(), QStringLiteral("IdsTestBook"));
    EXPECT_EQ(back->identifier(), id->identifier());

    // A pasteboard's array of IDs.
    auto list = core::Array::with(
        {id, core::make<FBObjectID>("IdsTestBook", 78, -1, "db.example", "Veritome")});
    auto readList = roundTrip(list);
    ASSERT_TRUE(readList);
    EXPECT_TRUE(readList->isEqual(list.get()));

    // The entity number comes from the table because the archive stores the name behind it; a
    // number without a name could be written but not read.
    auto plain = core::make<FBGlobalID>(
        FBEntityManager::manager()->identifierForEntityName("IdsTestBook"), 5, 6);
    auto plainBack = roundTrip(plain);
    ASSERT_TRUE(plainBack);
    // The class survives this archiver, for plain IDs as for temporary ones.
    EXPECT_EQ(plainBack->className(), QStringLiteral("FBGlobalID"));
    EXPECT_TRUE(plainBack->isEqual(plain.get()));

    auto temp = core::make<FBTemporaryGlobalID>("draft");
    auto tempBack = roundTrip(temp);
    ASSERT_TRUE(tempBack);
    EXPECT_TRUE(tempBack->isEqual(temp.get()));
}

TEST(FBObjectID, AnIdentifierUnknownToTheWriterCannotBeRead)
{
    // An identifier that names no entity is written without name, and reading it raises.
    auto orphan = core::make<FBGlobalID>(1000000, 5);
    // Writing stays outside the raised call, so the message checked below can come from the
    // reading alone.
    const QByteArray data = core::Archiver::archivedDataWithRootObject(orphan);
    EXPECT_EQ(raised([&] { (void)core::Unarchiver::unarchiveObjectWithData(data); }),
              QStringLiteral("NSArchiverArchiveInconsistency: identifierForEntityName:: entityName "
                             "must not be nil"));
}
