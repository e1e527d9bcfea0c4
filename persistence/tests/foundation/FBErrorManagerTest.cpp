/*
 * Checks how an error number becomes a text, and how messages are either shown at once or
 * collected until someone asks for them. The manager's output, its flag and its collected list are
 * static and so shared by the tests of a process. The fixture therefore swaps in an output that
 * appends to a list, and sets output and flag again after each test. The tests then read shown()
 * for what reached the user, errorMessage() for what is waiting and logged() for the log.
 */
#include <persistence/foundation/FBBundleExtension.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/foundation/Keelstone.h>

#include <platform/core/system/Bundle.h>
#include <platform/core/io/InstallPaths.h>

#include <tests/support/Printers.h>
#include "TestPrefix.h"

#include <gtest/gtest.h>

using namespace keelstone;

namespace {

// Captures what the manager shows, in place of the log.
class FBErrorManagerTest : public TestPrefix
{
protected:
    void SetUp() override
    {
        TestPrefix::SetUp();
        // The list is static and outlives the fixture object, so the messages of an earlier test
        // must go.
        shown().clear();
        // setOutput hands back the output it replaces, which TearDown needs. The lambda captures
        // nothing, so it does not depend on the life of this object.
        _old = FBErrorManager::setOutput([](const QString &m) { shown().append(m); });
        FBErrorManager::setRaiseImmediately(true);
    }
    void TearDown() override
    {
        FBErrorManager::setOutput(_old);
        // Besides restoring the mode, this drops whatever the test left in the collected list.
        FBErrorManager::setRaiseImmediately(true);
        TestPrefix::TearDown();
    }
    static QStringList &shown()
    {
        static QStringList messages;
        return messages;
    }

private:
    FBErrorManager::Output _old;
};

} // namespace

TEST_F(FBErrorManagerTest, NumberedMessagesWithoutARegisteredBundle)
{
    // The project's key is not registered (as in a job tool): the main bundle is asked.
    const QString project = QStringLiteral("Unregistered");
    // No table has the number yet, so the text is made from project and code, with one blank
    // before the number.
    EXPECT_EQ(FBErrorManager::messageForErrorCodeProject(7, project),
              QStringLiteral("Unregistered Error: 7"));
    EXPECT_EQ(FBErrorManager::messageForErrorCodeProject(-3, project),
              QStringLiteral("Unregistered Error: -3"));
    // The decimal number, sign included, is the key in the strings file. The file appears only
    // after the first look-ups, so their misses must not be remembered.
    makeFolder(
        QStringLiteral("Applications/") + core::InstallPaths::processName(),
        {{"Localizable.strings",
          "\"7\" = \"Seven from the program\";\n\"-3\" = \"Minus three\";\n\"8\" = \"\";\n"}});
    EXPECT_EQ(FBErrorManager::messageForErrorCodeProject(7, project),
              QStringLiteral("Seven from the program"));
    EXPECT_EQ(FBErrorManager::messageForErrorCodeProject(-3, project),
              QStringLiteral("Minus three"));
    // An entry that yields nothing gives the fallback with two blanks.
    EXPECT_EQ(FBErrorManager::messageForErrorCodeProject(8, project),
              QStringLiteral("Unregistered Error:  8"));
    EXPECT_EQ(FBErrorManager::applicationName(), core::InstallPaths::processName());
}

TEST_F(FBErrorManagerTest, NumberedMessagesOfKeelstone)
{
    // Another test of the same process may have registered the library already; the fallback text
    // is expected only when it has not.
    if (!FBBundleExtension::resourcesBundleForKey(QStringLiteral("Keelstone"))) {
        EXPECT_EQ(FBErrorManager::messageForErrorCodeProject(7, QStringLiteral("Keelstone")),
                  QStringLiteral("Keelstone Error: 7"));
    }
    qunsetenv("QUILLARY_PREFIX"); // the build tree, where the library's bundle is
    Keelstone::initialize_Keelstone();
    const auto bundle = FBBundleExtension::resourcesBundleForKey(QStringLiteral("Keelstone"));
    ASSERT_TRUE(bundle);
    // Code 2 is left out because the table has no text for it; it is checked after the loop.
    for (int code : {1, 3, 4, 5, 6, 7, 8, 9, 10}) {
        const QString text =
            FBErrorManager::messageForErrorCodeProject(code, QStringLiteral("Keelstone"));
        // "Error:" is the mark of the fallback, so its absence shows that the table was used.
        EXPECT_FALSE(text.contains(QStringLiteral("Error:"))) << code;
        EXPECT_EQ(text, bundle->localizedStringForKeyValueTable(QString::number(code), QString(),
                                                                QString()));
    }
    // One blank before the 2 means a key that is absent; an entry that yields nothing would give
    // two.
    EXPECT_EQ(FBErrorManager::messageForErrorCodeProject(2, QStringLiteral("Keelstone")),
              QStringLiteral("Keelstone Error: 2"));
}

TEST_F(FBErrorManagerTest, ShownAtOnceOrCollected)
{
    FBErrorManager::errorCodeProject(42, QStringLiteral("Nowhere"));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Nowhere Error: 42")});
    // A message shown at once is not collected as well.
    EXPECT_EQ(FBErrorManager::errorMessage(), QString());

    FBErrorManager::setRaiseImmediately(false);
    FBErrorManager::errorCodeProject(43, QStringLiteral("Nowhere"));
    FBErrorManager::addMessage(QStringLiteral("b"));
    // Still only the message of code 42: neither 43 nor "b" reached the output.
    EXPECT_EQ(shown().size(), 1);
    // Collected texts are joined by line feeds in order of arrival, with none at the end.
    EXPECT_EQ(FBErrorManager::errorMessage(), QStringLiteral("Nowhere Error: 43\nb"));
    // Setting the flag, to either value, empties the list.
    FBErrorManager::setRaiseImmediately(false);
    EXPECT_EQ(FBErrorManager::errorMessage(), QString());

    FBErrorManager::addMessage(QStringLiteral("a"));
    FBErrorManager::inputMessage(QStringLiteral("b"));
    EXPECT_EQ(FBErrorManager::errorMessage(), QStringLiteral("a\nb"));
    FBErrorManager::clear();
    EXPECT_EQ(FBErrorManager::errorMessage(), QString());
}

TEST_F(FBErrorManagerTest, RaiseShowsTheCollectedMessagesAndKeepsThem)
{
    FBErrorManager::clear();
    EXPECT_FALSE(FBErrorManager::raise());
    EXPECT_TRUE(shown().isEmpty());
    // The flag is still true from SetUp, yet addMessage collects: the flag does not turn it into
    // an immediate message.
    FBErrorManager::addMessage(QStringLiteral("a"));
    FBErrorManager::addMessage(QStringLiteral("b"));
    EXPECT_TRUE(FBErrorManager::raise());
    // Raising does not empty the list, so a second call shows the same text again until clear is
    // called.
    EXPECT_TRUE(FBErrorManager::raise());
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("a\nb"), QStringLiteral("a\nb")}));
    EXPECT_EQ(FBErrorManager::errorMessage(), QStringLiteral("a\nb"));
    FBErrorManager::clear();
}

TEST_F(FBErrorManagerTest, TheLogIsTheDefaultOutputAndTextsAreNoFormats)
{
    // An empty function selects the log.
    FBErrorManager::setOutput({});
    FBErrorManager::outputMessage(QStringLiteral("100% sure: %@ %d %s"));
    EXPECT_EQ(logged(), QStringList{QStringLiteral("100% sure: %@ %d %s")});
    // An output that fails leaves the text in the log.
    FBErrorManager::setOutput([](const QString &) { throw std::runtime_error("no panel"); });
    // The exception must not leave outputMessage, or the test would end here.
    FBErrorManager::outputMessage(QStringLiteral("kept"));
    EXPECT_EQ(logged().last(), QStringLiteral("kept"));
}
