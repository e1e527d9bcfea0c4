/*
 * Checks two free functions of the text archiver: isCodable, which decides whether an object may
 * cross by copy, and archiveClassNameForObject, which picks the class name that an archive
 * carries. The first is driven by a table that pairs each object with its expected verdict and log
 * line. The second is compared, one kind of object at a time, with fixed names.
 */
#include <tests/support/LogCapture.h>
#include <tests/support/Printers.h>
#include "ArchiveNode.h"

#include <persistence/archive/FBArchiving.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Null.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/core/values/Value.h>

#include <gtest/gtest.h>

using namespace core;
using namespace keelstone;

TEST(FBArchiving, WhatMayCrossByCopy)
{
    struct Case
    {
        const char *what;
        Id object;
        bool codable;
        const char *logged; // nullptr: nothing
    };
    auto node = make<ArchiveNode>(QStringLiteral("n"));
    // Containers are judged by their contents: the nested array passes because its string and
    // number do, while one ArchiveNode spoils the array around it. In dictionaries the values
    // count and the keys do not, so a Null key passes and a Null value fails. The refusal is
    // logged when the culprit sits inside a container; a bare node, Null or nil is refused
    // silently.
    const std::vector<Case> cases = {
        {"string", str(QStringLiteral("s")), true, nullptr},
        {"data", make<Data>(QByteArray("x")), true, nullptr},
        {"number", num(1), true, nullptr},
        {"date", CalendarDate::calendarDate(), true, nullptr},
        {"exception", make<Exception>(QStringLiteral("n"), QStringLiteral("r")), true, nullptr},
        {"value", Value::valueWithRange({1, 2}), true, nullptr},
        {"empty array", Array::with({}), true, nullptr},
        {"array of codables", Array::with({str(QStringLiteral("a")), Array::with({num(1)})}), true,
         nullptr},
        {"array with a node", Array::with({str(QStringLiteral("a")), node}), false,
         "ArchiveNode is not codable!"},
        {"dictionary whose keys are not codable",
         Dictionary::withObjectsForKeys(std::vector<Id>{str(QStringLiteral("v"))},
                                        std::vector<Id>{Null::null()}),
         true, nullptr},
        {"dictionary with a null value", Dictionary::with({{QStringLiteral("k"), Null::null()}}),
         false, "Null is not codable!"},
        {"node", node, false, nullptr},
        {"null", Null::null(), false, nullptr},
        {"nil", Id(), false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture per case keeps lines logged by an earlier case out of this comparison.
        LogCapture log;
        EXPECT_EQ(isCodable(c.object), c.codable);
        if (c.logged) {
            EXPECT_EQ(log.lines(), QStringList{QString::fromLatin1(c.logged)});
        } else {
            EXPECT_TRUE(log.lines().isEmpty());
        }
    }
}

TEST(FBArchiving, ClassNamesWrittenForTheVocabulary)
{
    EXPECT_EQ(archiveClassNameForObject(str(QStringLiteral("a")).get()),
              QStringLiteral("NSString"));
    EXPECT_EQ(archiveClassNameForObject(MutableString::with(QStringLiteral("a")).get()),
              QStringLiteral("NSMutableString"));
    // Containers and data made immutable are still written under the mutable class names, whereas
    // strings keep the distinction tested just above.
    EXPECT_EQ(archiveClassNameForObject(Array::with({}).get()), QStringLiteral("NSMutableArray"));
    EXPECT_EQ(archiveClassNameForObject(Dictionary::with({}).get()),
              QStringLiteral("NSMutableDictionary"));
    EXPECT_EQ(archiveClassNameForObject(make<Data>().get()), QStringLiteral("NSMutableData"));
    EXPECT_EQ(archiveClassNameForObject(boolean(true).get()), QStringLiteral("NSNumber"));
    EXPECT_EQ(archiveClassNameForObject(make<ArchiveNode>().get()), QStringLiteral("ArchiveNode"));
}
