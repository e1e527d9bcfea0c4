#include "TemporalFixture.h"

#include <persistence/model/FBAction.h>
#include <persistence/model/FBValue.h>

#include <platform/core/values/Number.h>

using namespace temporaltest;

namespace {

const QString Status = QStringLiteral("status");
const QString Member = QStringLiteral("Member");
const QString Reviewer = QStringLiteral("Reviewer");

QString failure(const char *reason)
{
    return QStringLiteral("NSInternalInconsistencyException: ") + QString::fromLatin1(reason);
}

// The integer an entity value answers; -1 for anything but a number.
int number(const Id &value)
{
    const auto n = core::cast<core::Number>(value);
    return n ? n->intValue() : -1;
}

} // namespace

// Three writes give three rows, each ending where the next begins and the last open; a
// row dated before all of them goes first, and a date already there changes nothing. A
// row holds from its "validation" up to, not including, its "expiration". Each step is
// saved and read back in another context.
TEST_F(TemporalTest, DatedValuesChainTheirRows)
{
    {
        Context ctx(model);
        ASSERT_TRUE(ctx);
        auto ada = insert(*ctx, "Person", "Ada");
        for (const auto &[value, month] : {std::pair{"a", 1}, {"b", 3}, {"c", 6}})
            takeValueForKeyValidFrom(*ada, core::str(value), Status, day(2024, month, 1));
        ctx->saveChanges();
    }
    {
        Context ctx(model);
        auto ada = person(*ctx, "Ada");
        ASSERT_TRUE(ada);
        EXPECT_EQ(
            chain(*ada, "statusHistory"),
            QStringList({"2024-01-01 00:00:00|2024-03-01 00:00:00|a",
                         "2024-03-01 00:00:00|2024-06-01 00:00:00|b", "2024-06-01 00:00:00|-|c"}));
        EXPECT_EQ(valueText(ada->valueForKey(Status)), "c");

        takeValueForKeyValidFrom(*ada, core::str("z"), Status, day(2023, 6, 1));
        const qsizetype inserted = ctx->insertedObjects()->count();
        takeValueForKeyValidFrom(*ada, core::str("again"), Status, day(2024, 3, 1));
        EXPECT_EQ(ctx->insertedObjects()->count(), inserted);
        ctx->saveChanges();
    }
    Context ctx(model);
    auto ada = person(*ctx, "Ada");
    ASSERT_TRUE(ada);
    EXPECT_EQ(
        chain(*ada, "statusHistory"),
        QStringList({"2023-06-01 00:00:00|2024-01-01 00:00:00|z",
                     "2024-01-01 00:00:00|2024-03-01 00:00:00|a",
                     "2024-03-01 00:00:00|2024-06-01 00:00:00|b", "2024-06-01 00:00:00|-|c"}));
    const struct
    {
        Ref<core::CalendarDate> at;
        const char *value;
    } reads[] = {
        {day(2023, 5, 31), "<nil>"}, // before the first row
        {day(2023, 6, 1), "z"},      {day(2024, 2, 29), "a"},
        {day(2024, 3, 1), "b"}, // at a row's "validation": that row
        {day(2024, 6, 1), "c"}, // at its "expiration": the next one
        {day(2030, 1, 1), "c"},
    };
    for (const auto &r : reads)
        EXPECT_EQ(valueText(valueForKeyAtTime(*ada, Status, r.at)), r.value)
            << dateText(r.at).toStdString();
    // Missing parts of a write change nothing.
    takeValueForKeyValidFrom(*ada, {}, Status, day(2025, 1, 1));
    takeValueForKeyValidFrom(*ada, core::str("x"), Status, {});
    takeValueForKeyValidFrom(*ada, core::str("x"), QString(), day(2025, 1, 1));
    EXPECT_FALSE(ctx->hasChanges());
}

// A dated value of a class type is a new object of that class per row, joined on the
// keys: the row takes its value's key.
TEST_F(TemporalTest, ClassTypedValuesAreObjectsOfTheirClass)
{
    {
        Context ctx(model);
        auto ada = insert(*ctx, "Person", "Ada");
        takeValueForKeyValidFrom(*ada, newAddress("1 Old Road"), "address", day(2024, 1, 1));
        takeValueForKeyValidFrom(*ada, newAddress("2 New Street"), "address", day(2024, 6, 1));
        ctx->saveChanges();
    }
    Context ctx(model);
    auto ada = person(*ctx, "Ada");
    ASSERT_TRUE(ada);
    EXPECT_EQ(chain(*ada, "addressHistory"),
              QStringList({"2024-01-01 00:00:00|2024-06-01 00:00:00|1 Old Road",
                           "2024-06-01 00:00:00|-|2 New Street"}));
    for (const auto &[at, street] : {std::pair{day(2023, 12, 31), "<nil>"},
                                     {day(2024, 1, 1), "1 Old Road"},
                                     {day(2024, 6, 1), "2 New Street"}})
        EXPECT_EQ(valueText(valueForKeyAtTime(*ada, "address", at)), street);
    auto current = core::cast<FBObject>(ada->valueForKey("address"));
    ASSERT_TRUE(current);
    EXPECT_EQ(current->entity()->name(), "Address");
    EXPECT_EQ(column("SELECT \"STREET\" FROM \"ADDRESS\" ORDER BY \"ADDRESSID\""),
              QStringList({"1 Old Road", "2 New Street"}));
}

// A role held for periods: one open period at a time; it closes at a date not before its
// start (at its start it closes empty), and the next one opens after.
TEST_F(TemporalTest, PeriodsOfARole)
{
    {
        Context ctx(model);
        auto ada = insert(*ctx, "Person", "Ada");
        takeRoleValidFrom(*ada, Member, day(2024, 1, 1));
        EXPECT_EQ(raised([&] { takeRoleValidFrom(*ada, Member, day(2024, 2, 1)); }),
                  failure("Role Member is already asssigned!"));
        EXPECT_EQ(raised([&] { discardRoleExpireAt(*ada, Member, day(2023, 12, 31)); }),
                  failure("Invalid discard date for role Member!"));
        EXPECT_EQ(chain(*ada, "memberArray", false), QStringList({"2024-01-01 00:00:00|-"}));
        discardRoleExpireAt(*ada, Member, day(2024, 1, 1));
        EXPECT_FALSE(role(*ada, Member));
        EXPECT_EQ(raised([&] { discardRoleExpireAt(*ada, Member, day(2024, 3, 1)); }),
                  failure("Role Member not assigned!"));
        takeRoleValidFrom(*ada, Member, day(2024, 7, 1));
        auto open = role(*ada, Member);
        ASSERT_TRUE(open);
        EXPECT_EQ(dateText(open->valueForKey("validation")), "2024-07-01 00:00:00");
        ctx->saveChanges();
    }
    Context ctx(model);
    auto ada = person(*ctx, "Ada");
    ASSERT_TRUE(ada);
    EXPECT_EQ(chain(*ada, "memberArray", false),
              QStringList({"2024-01-01 00:00:00|2024-01-01 00:00:00", "2024-07-01 00:00:00|-"}));
    auto open = role(*ada, Member);
    ASSERT_TRUE(open);
    EXPECT_EQ(dateText(open->valueForKey("validation")), "2024-07-01 00:00:00");
    EXPECT_EQ(roleAtTime(*ada, Member, day(2025, 1, 1)), open);
    EXPECT_FALSE(roleAtTime(*ada, Member, day(2024, 1, 1))); // the empty period holds never
    EXPECT_FALSE(roleAtTime(*ada, Member, day(2024, 3, 1)));
    EXPECT_TRUE(hasRole(*ada, Member));
    EXPECT_EQ(number(hasRoleAsNumber(*ada, Member)), 1);
    EXPECT_EQ(number(hasNotRoleAsNumber(*ada, Member)), 0);
}

// A role taken and dropped: its object is made, saved, and deleted with the save after
// it is discarded. A role name the entity has no relationship for makes nothing.
TEST_F(TemporalTest, ARoleTakenAndDropped)
{
    {
        Context ctx(model);
        auto ada = insert(*ctx, "Person", "Ada");
        takeRole(*ada, Reviewer);
        EXPECT_EQ(raised([&] { takeRole(*ada, Reviewer); }),
                  failure("Role Reviewer is already asssigned!"));
        ctx->saveChanges();
    }
    EXPECT_EQ(column("SELECT \"REVIEWERID\" FROM \"REVIEWER\""), QStringList({"1"}));
    {
        Context ctx(model);
        auto ada = person(*ctx, "Ada");
        ASSERT_TRUE(ada);
        auto reviewer = role(*ada, Reviewer);
        ASSERT_TRUE(reviewer);
        EXPECT_EQ(reviewer->entity()->name(), Reviewer);
        EXPECT_EQ(number(hasRoleAsNumber(*ada, Reviewer)), 1);
        discardRole(*ada, Reviewer);
        EXPECT_FALSE(role(*ada, Reviewer));
        EXPECT_EQ(raised([&] { discardRole(*ada, Reviewer); }),
                  failure("Role Reviewer not assigned!"));
        ctx->saveChanges();
    }
    EXPECT_EQ(column("SELECT \"REVIEWERID\" FROM \"REVIEWER\""), QStringList());

    Context ctx(model);
    auto ada = person(*ctx, "Ada");
    ASSERT_TRUE(ada);
    EXPECT_FALSE(role(*ada, Reviewer));
    EXPECT_EQ(raised([&] { takeRole(*ada, "Nobody"); }),
              failure("No relationship for role Nobody!"));
    EXPECT_EQ(raised([&] { discardRole(*ada, "Nobody"); }), failure("Role Nobody not assigned!"));
    EXPECT_FALSE(ctx->hasChanges());
    EXPECT_FALSE(ctx->hasInsertedObjects());

    // Taken and dropped before a save: the person keeps no key to a role that has no row.
    takeRole(*ada, Reviewer);
    discardRole(*ada, Reviewer);
    ctx->saveChanges();
    EXPECT_EQ(column("SELECT \"REVIEWERID\" FROM \"PERSON\""), QStringList({"NULL"}));
    EXPECT_EQ(column("SELECT \"REVIEWERID\" FROM \"REVIEWER\""), QStringList());
}

// An object of the sub-class takes the roles its parent entity records; a role no entity
// records changes nothing and answers nil.
TEST_F(TemporalTest, SubClassesFindTheirParentsRoles)
{
    {
        Context ctx(model);
        auto bo = insert(*ctx, "Employee", "Bo");
        takeRoleValidFrom(*bo, Member, day(2024, 1, 1));
        takeRoleValidFrom(*bo, Reviewer, day(2024, 1, 1)); // mode 0: the date is not used
        ctx->saveChanges();
    }
    Context ctx(model);
    auto bo = person(*ctx, "Bo");
    ASSERT_TRUE(bo);
    ASSERT_EQ(bo->entity()->name(), "Employee");
    EXPECT_EQ(roleModeForRole(*bo->entity(), Member), 1);
    EXPECT_EQ(roleModeForRole(*bo->entity(), Reviewer), 0);
    EXPECT_EQ(roleModeForRole(*bo->entity(), "Guest"), -1);
    EXPECT_EQ(chain(*bo, "memberArray", false), QStringList({"2024-01-01 00:00:00|-"}));
    EXPECT_TRUE(role(*bo, Member));
    EXPECT_TRUE(roleAtTime(*bo, Reviewer, day(2000, 1, 1)));

    takeRoleValidFrom(*bo, "Guest", day(2024, 1, 1));
    discardRoleExpireAt(*bo, "Guest", day(2024, 1, 1));
    EXPECT_FALSE(role(*bo, "Guest"));
    EXPECT_FALSE(roleAtTime(*bo, "Guest", day(2024, 1, 1)));
    EXPECT_EQ(number(hasRoleAsNumber(*bo, "Guest")), 0);
    EXPECT_EQ(number(hasNotRoleAsNumber(*bo, "Guest")), 1);
    EXPECT_FALSE(ctx->hasChanges());
}

// Through key-value access a dated attribute reads and writes like a plain one, its
// writes dated now; a key that names nothing changes nothing.
TEST_F(TemporalTest, KeyValueAccessDatesWritesNow)
{
    {
        Context ctx(model);
        auto ada = insert(*ctx, "Person", "Ada");
        ctx->saveChanges();
        const double before = core::Date::date()->timeIntervalSinceReferenceDate();
        ada->takeValueForKey(core::str("active"), Status);
        const double after = core::Date::date()->timeIntervalSinceReferenceDate();
        auto rows = core::cast<core::Array>(ada->valueForKey("statusHistory"));
        ASSERT_TRUE(rows && rows->count() == 1);
        auto written = core::cast<core::Date>(rows->firstObject()->valueForKey("validation"));
        ASSERT_TRUE(written);
        EXPECT_GE(written->timeIntervalSinceReferenceDate(), before);
        EXPECT_LE(written->timeIntervalSinceReferenceDate(), after);
        EXPECT_EQ(valueText(ada->valueForKey(Status)), "active");
        ctx->saveChanges();

        ada->takeValueForKey(core::str("x"), "stauts");
        ada->takeValueForKey({}, Status);
        EXPECT_FALSE(ctx->hasChanges());
        EXPECT_FALSE(ada->valueForKey("stauts"));
    }
    Context ctx(model);
    auto ada = person(*ctx, "Ada");
    ASSERT_TRUE(ada);
    EXPECT_EQ(valueText(ada->valueForKey(Status)), "active");
    EXPECT_EQ(chain(*ada, "statusHistory").size(), 1);
}

// The converted model's actions and values perform the operations by name, "become" + the
// sub-class's name included, which makes the object one of the sub-entity's.
TEST_F(TemporalTest, ActionsAndValuesOfTheConvertedModel)
{
    const auto people = model->entityNamed("Person");
    {
        Context ctx(model);
        auto ada = insert(*ctx, "Person", "Ada");
        const auto act = [&](const QString &name, std::vector<Id> arguments = {}) {
            auto action = people->actionNamed(name);
            ASSERT_TRUE(action) << name.toStdString();
            action->performActionOnObject(ada, core::Array::with(std::move(arguments)));
        };
        const auto value = [&](const QString &name) {
            auto v = people->valueNamed(name);
            return v ? v->determineValueOnObject(ada, core::Array::with({})) : Id();
        };
        act("setStatus:validFrom:", {core::str("draft"), day(2024, 1, 1)});
        act("setAddress:validFrom:", {newAddress("1 Old Road"), day(2024, 1, 1)});
        act("becomeMemberValidFrom:", {day(2024, 1, 1)});
        EXPECT_EQ(number(value("isMember")), 1);
        EXPECT_EQ(number(value("isNotMember")), 0);
        EXPECT_EQ(value("member"), Id(role(*ada, Member)));
        EXPECT_EQ(raised([&] { act("becomeMemberValidFrom:", {day(2024, 2, 1)}); }),
                  failure("Role Member is already asssigned!"));
        act("discardMemberExpireAt:", {day(2024, 5, 1)});
        EXPECT_EQ(number(value("isMember")), 0);
        act("becomeReviewer");
        EXPECT_EQ(number(value("isReviewer")), 1);
        EXPECT_EQ(raised([&] { act("becomeReviewer"); }),
                  failure("Role Reviewer is already asssigned!"));
        act("discardReviewer");
        EXPECT_EQ(number(value("isNotReviewer")), 1);
        act("becomeEmployee");
        EXPECT_EQ(ctx->upgradedObjects()->count(), 1);
        ctx->saveChanges();
    }
    Context ctx(model);
    auto ada = person(*ctx, "Ada");
    ASSERT_TRUE(ada);
    EXPECT_EQ(ada->entity()->name(), "Employee");
    EXPECT_EQ(chain(*ada, "statusHistory"), QStringList({"2024-01-01 00:00:00|-|draft"}));
    EXPECT_EQ(chain(*ada, "addressHistory"), QStringList({"2024-01-01 00:00:00|-|1 Old Road"}));
    EXPECT_EQ(chain(*ada, "memberArray", false),
              QStringList({"2024-01-01 00:00:00|2024-05-01 00:00:00"}));
    EXPECT_FALSE(role(*ada, Reviewer));
    EXPECT_EQ(column("SELECT \"REVIEWERID\" FROM \"REVIEWER\""), QStringList());
}
