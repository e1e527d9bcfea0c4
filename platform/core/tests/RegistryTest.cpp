#include <tests/support/Printers.h>

#include <platform/core/runtime/Class.h>

#include <gtest/gtest.h>

using namespace core;

// Stored data names classes by the platform's names: archives written elsewhere, the
// column-type table of a model ("NSString", "NSCalendarDate" ...), the value classes of
// attributes. Each must make an object of ours, so a missing alias is caught here and not
// by a user whose archive reads as nothing.
TEST(Registry, ThePlatformNamesInStoredDataMakeOurValues)
{
    const char *names[] = {
        "NSString",
        "NSMutableString",
        "NSArray",
        "NSMutableArray",
        "NSDictionary",
        "NSMutableDictionary",
        "NSData",
        "NSMutableData",
        "NSNumber",
        "NSDecimalNumber",
        "NSDate",
        "NSCalendarDate",
        "NSValue",
        "NSNull",
        "NSException",
        "NSTimeZone",
        "NSSet",
        "NSMutableSet",
        "NSAttributedString",
        "NSMutableAttributedString",
        "NSCharacterSet",
    };
    for (const char *name : names) {
        Class *cls = Class::named(QString::fromLatin1(name));
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_TRUE(cls->canCreateInstances()) << name;
    }
}

// Every class that stored data can name resolves by its own name to itself, and no two
// registrations of the loaded libraries claim one name.
TEST(Registry, NamesResolveAndNeverCollide)
{
    for (Class *cls : Class::allClasses()) {
        ASSERT_NE(cls, nullptr);
        if (cls->canCreateInstances()) {
            EXPECT_EQ(Class::named(cls->name()), cls) << cls->name().toStdString();
        }
    }
    EXPECT_EQ(detail::classRegistrationCollisions(), QStringList());
}
