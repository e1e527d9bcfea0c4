#pragma once

// The history demonstration's object model, converted and built on the test's database,
// with contexts on it and the helpers that show its dated rows.
#include "ModelryTool.h"

#include <objectmodel/converter/OBModelConverter.h>
#include <objectmodel/model/Modelry.h>
#include <objectmodel/model/OBModel.h>
#include <objectmodel/temporal/FBEntityRoleExtension.h>
#include <objectmodel/temporal/FBObjectExtension.h>

#include <persistence/fetching/FBSortOrdering.h>
#include <persistence/testing/ContextFixture.h>

#include <platform/core/values/CalendarDate.h>

namespace temporaltest {

using namespace contexttest;
using namespace modelry;

inline Ref<core::CalendarDate> day(int year, int month, int dayOfMonth)
{
    return core::CalendarDate::dateWithYearMonthDayHourMinuteSecondTimeZone(year, month, dayOfMonth,
                                                                            0, 0, 0);
}

inline QString dateText(const Id &date)
{
    const auto d = core::cast<core::Date>(date);
    return d ? core::CalendarDate::dateWithDate(d)->descriptionWithCalendarFormat(
                   QStringLiteral("%Y-%m-%d %H:%M:%S"))
             : QStringLiteral("-");
}

// A dated row or period as "validation|expiration", with "|value" when asked (an address
// by its street); "-" stands for nothing.
inline QString rowText(const Id &row, bool withValue)
{
    QString out = dateText(row->valueForKey(QStringLiteral("validation"))) + u'|' +
                  dateText(row->valueForKey(QStringLiteral("expiration")));
    if (!withValue)
        return out;
    const Id value = row->valueForKey(QStringLiteral("value"));
    if (const auto address = core::cast<FBObject>(value))
        return out + u'|' + core::textOf(address->valueForKey(QStringLiteral("street")));
    return out + u'|' + (value ? core::textOf(value) : QStringLiteral("-"));
}

// The members of a dated relationship in the order of their "validation".
inline QStringList chain(FBObject &object, const QString &key, bool withValue = true)
{
    const auto sorted = sortedArrayUsingSortOrderings(
        core::cast<core::Array>(object.valueForKey(key)),
        core::Array::with(
            {FBSortOrdering::sortOrderingWithKey(QStringLiteral("validation"), true)}));
    QStringList out;
    for (const Id &row : sorted ? sorted->items() : std::vector<Id>{})
        out << rowText(row, withValue);
    return out;
}

inline QString valueText(const Id &value)
{
    if (const auto address = core::cast<FBObject>(value))
        return core::textOf(address->valueForKey(QStringLiteral("street")));
    return value ? core::textOf(value) : QStringLiteral("<nil>");
}

// Each test: the demonstration's model on the test's own database.
class TemporalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Keelstone::initialize_Keelstone();
        Modelry::initialize_Modelry();
        ASSERT_TRUE(livetest::live().created);
        auto obmodel = OBModel::readPropertyList(modelrytool::historyDemoModel());
        ASSERT_TRUE(obmodel.ok());
        model = OBModelConverter::initWithOBModel(obmodel.value())->fbmodelIncludingMeta(false);
        model->setHostDatabasePortUsernamePasswordDatabasePassword(
            QStringLiteral("localhost"), livetest::DatabaseName, QString(),
            QStringLiteral("_SYSTEM"), QString(), QString());
        auto channel =
            FBDatabaseChannel::initWithConnectionDictionary(model->connectionDictionary());
        ASSERT_TRUE(channel);
        ASSERT_EQ(modelrytool::updateSchema(*channel, model), QString());
    }

    // A new object of the entity named, inserted and named.
    Ref<FBObject> insert(FBEditingContext &context, const QString &entityName, const QString &name)
    {
        auto object = FBObject::createObjectForEntity(model->entityNamed(entityName));
        EXPECT_TRUE(context.insertObject(object));
        object->takeValueForKey(core::str(name), QStringLiteral("name"));
        return object;
    }

    Ref<FBObject> newAddress(const QString &street)
    {
        auto address = FBObject::createObjectForEntity(model->entityNamed("Address"));
        address->takeValueForKey(core::str(street), QStringLiteral("street"));
        return address;
    }

    // The stored person of that name, fetched into the context.
    static Ref<FBObject> person(FBEditingContext &context, const QString &name)
    {
        return only(context, QStringLiteral("Person"),
                    equal(QStringLiteral("name"), core::str(name)));
    }

    Ref<FBModel> model;
};

} // namespace temporaltest
