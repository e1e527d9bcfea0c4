/*
 * Reads the library's table of message texts from the source tree and formats entries with
 * arguments like those the library passes. The checks look for the arguments and their order, not
 * for the wording, so a text may be rephrased freely as long as its placeholders still fit.
 */
#include <persistence/foundation/Keelstone.h>

#include <platform/core/values/Dictionary.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Number.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <QFile>

#include <gtest/gtest.h>

using namespace keelstone;

namespace {

// The path is built from a directory fixed at compile time, so the working directory does not
// matter. A file that cannot be opened or parsed gives a null table, on which the test stops at
// once.
core::Ref<core::Dictionary> stringTable()
{
    QFile f(QStringLiteral(QUILLARY_SOURCE_DIR "/persistence/resources/Localizable.strings"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    auto table = core::readStringsFile(f.readAll());
    return table ? table.value() : core::Ref<core::Dictionary>();
}

} // namespace

// Every text the library looks up is in the table and takes the arguments its callers
// pass, in their order; a missing argument would raise in the formatter.
TEST(Keelstone, StringTableHoldsEveryTextWithItsArguments)
{
    auto table = stringTable();
    ASSERT_TRUE(table);
    // A missing key is reported by name and the test goes on, so one run can show several gaps.
    auto text = [&](const char *key) {
        QString t = table->stringForKey(QString::fromUtf8(key));
        EXPECT_FALSE(t.isEmpty()) << "no text for " << key;
        return t;
    };
    const auto name = core::str(QStringLiteral("title"));
    const auto list = core::str(QStringLiteral("author, year"));
    // These two texts take no arguments, so formatting must hand them back unchanged.
    EXPECT_EQ(core::format(text("1")), text("1"));
    EXPECT_EQ(core::format(text("3")), text("3"));
    // Takes an entity, a key and a count, in that order. The count is a plain int here and a
    // number object further down, and both must give the same message.
    const QString refused =
        core::format(text("4"), QStringLiteral("Book"), QStringLiteral("chapters"), 2);
    EXPECT_TRUE(refused.contains(QStringLiteral("Book")) &&
                refused.contains(QStringLiteral("chapters")) &&
                refused.contains(QStringLiteral("2")))
        << refused.toStdString();
    // A count that arrives as a number object serves as well.
    EXPECT_EQ(
        core::format(text("4"), QStringLiteral("Book"), QStringLiteral("chapters"), core::num(2)),
        refused);
    // Each of these texts names the property first and the list second. The arguments differ
    // visibly so that swapped placeholders show up.
    for (const char *key : {"5", "6", "8", "9"}) {
        const QString m = core::format(text(key), name, list);
        EXPECT_TRUE(m.contains(QStringLiteral("title")) &&
                    m.contains(QStringLiteral("author, year")))
            << key;
        EXPECT_LT(m.indexOf(QStringLiteral("title")), m.indexOf(QStringLiteral("author, year")))
            << key;
    }
    for (const char *key : {"7", "10", "EntityExistsMessage"})
        EXPECT_TRUE(core::format(text(key), name).contains(QStringLiteral("title"))) << key;
    // The model's name clashes fill (property, entity) and (destination, relationship, entity).
    const QString property =
        core::format(text("PropertyExistsMessage"), name, QStringLiteral("Book"));
    EXPECT_LT(property.indexOf(QStringLiteral("title")), property.indexOf(QStringLiteral("Book")));
    // Three names in a row: the two comparisons below pin "Author" before "title" and "title"
    // before "Book".
    const QString relationship = core::format(
        text("RelationshipExistsMessage"), QStringLiteral("Author"), name, QStringLiteral("Book"));
    EXPECT_LT(relationship.indexOf(QStringLiteral("Author")),
              relationship.indexOf(QStringLiteral("title")));
    EXPECT_LT(relationship.indexOf(QStringLiteral("title")),
              relationship.indexOf(QStringLiteral("Book")));
}
