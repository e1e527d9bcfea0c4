// Settings through FBUserDefaults: the user defaults, or a job's installed dictionary alone.
#include <document/settings/FBUserDefaults.h>
#include <document/settings/FactorySettings.h>
#include <document/settings/InfoCenter.h>

#include <platform/core/serialization/PropertyList.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/system/UserDefaults.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <QFile>

#include <gtest/gtest.h>

using namespace tessaline;
using core::Ref;

namespace {

// Checks where FBUserDefaults reads and writes. With no dictionary installed it reads the user
// defaults, which fall back to the registered factory values; an installed dictionary answers
// reads alone, while writes still go to the user defaults and their file. The object is shared by
// the process, so each test that installs a dictionary holds an Uninstall to take it out again.
// The last tests look at the factory values themselves and at a flag on the shared InfoCenter.
FBUserDefaults &defaults()
{
    return *FBUserDefaults::standardUserDefaults();
}

// The page factory values registered in this process, as the application registers them.
void registerFactoryValues()
{
    // The pages' values are gathered into one dictionary and registered in a single call. The
    // filters and document classes are not among them, so tests here can't count on those keys.
    auto all = core::MutableDictionary::with();
    for (const auto &page :
         {latexPageFactoryValues(), htmlPageFactoryValues(), miscellaneousPageFactoryValues(),
          macroPageFactoryValues(), bibStylePageFactoryValues()})
        all->addEntriesFromDictionary(page);
    core::UserDefaults::standardUserDefaults()->registerDefaults(all);
}

// Takes the installed dictionary out when the test ends, also when an ASSERT returns early.
// Otherwise later tests would read from it instead of from the user defaults.
struct Uninstall
{
    ~Uninstall() { defaults().setDictionary({}); }
};

} // namespace

TEST(FBUserDefaults, AnInstalledDictionaryAnswersAlone)
{
    registerFactoryValues();
    Uninstall uninstall;
    // Reading 4 first shows that the factory value is in place, so the 0 after installing can only
    // come from the dictionary.
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("html_fileType")), 4);
    defaults().setDictionary(core::Dictionary::with({
        {QStringLiteral("one"), core::Number::withInt(1)},
        {QStringLiteral("yes"), core::Number::withBool(true)},
        {QStringLiteral("zero"), core::Number::withInt(0)},
        {QStringLiteral("negative"), core::Number::withInt(-1)},
        {QStringLiteral("yesText"), core::str(QStringLiteral("YES"))},
        {QStringLiteral("twoText"), core::str(QStringLiteral("2 apples"))},
    }));
    // A key the dictionary lacks does not fall through to the factory value: it reads as 0, or as
    // null for an object.
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("html_fileType")), 0);
    EXPECT_FALSE(defaults().objectForKey(QStringLiteral("latex_figureLabel")));
    // A value counts as true when its integer value is above zero. So -1 is false, "YES" is false
    // because it starts with no digits, and "2 apples" is true because it reads as 2. A missing
    // key is false.
    const struct
    {
        const char *key;
        bool expected;
    } flags[] = {{"one", true},      {"yes", true},     {"zero", false},   {"negative", false},
                 {"yesText", false}, {"twoText", true}, {"missing", false}};
    for (const auto &f : flags)
        EXPECT_EQ(defaults().boolForKey(QString::fromLatin1(f.key)), f.expected) << f.key;
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("twoText")), 2);
    // Without the dictionary the user defaults answer again, factory values included.
    defaults().setDictionary({});
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("html_fileType")), 4);
}

TEST(FBUserDefaults, WritesGoToTheSettingsFileAndNotToTheInstalledDictionary)
{
    registerFactoryValues();
    Uninstall uninstall;
    const auto installed = core::Dictionary::with(
        {{QStringLiteral("documentScale"), core::str(QStringLiteral("50%"))}});
    // Installed before the writes, so that each of them has a dictionary it could wrongly end up
    // in.
    defaults().setDictionary(installed);
    defaults().setObjectForKey(core::str(QStringLiteral("200%")), QStringLiteral("documentScale"));
    defaults().setIntegerForKey(3, QStringLiteral("html_fileType"));
    EXPECT_EQ(core::textOf(defaults().objectForKey(QStringLiteral("documentScale"))), "50%");
    // The 3 just written is not seen: the dictionary has no such key and still answers alone.
    EXPECT_EQ(defaults().integerForKey(QStringLiteral("html_fileType")), 0);
    // The file is read directly below, so the writes have to be on disk first.
    ASSERT_TRUE(defaults().synchronize());

    // Reading the file itself goes around both the installed dictionary and the registered values,
    // so the "200%" can only come from the write.
    QFile file(core::UserDefaults::standardUserDefaults()->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const auto stored =
        core::cast<core::Dictionary>(core::readPropertyList(file.readAll()).value());
    ASSERT_TRUE(stored);
    EXPECT_EQ(core::textOf(stored->objectForKey(QStringLiteral("documentScale"))), "200%");

    // The representation handed to a job: the user defaults with the factory values, never
    // the installed dictionary.
    const auto representation = defaults().dictionaryRepresentation();
    // Three sources are told apart here: "200%" was written, "50%" is in the dictionary and must
    // not show, and the figure options below were never written and come from the factory values.
    EXPECT_EQ(core::textOf(representation->objectForKey(QStringLiteral("documentScale"))), "200%");
    EXPECT_EQ(core::textOf(representation->objectForKey(QStringLiteral("latex_figureOptions"))),
              "scale=0.5");
    EXPECT_EQ(
        core::cast<core::Array>(representation->objectForKey(QStringLiteral("bibstyles")))->count(),
        11);
}

TEST(FactorySettings, ThePagesValuesInTheTablesOrder)
{
    const auto latex = latexPageFactoryValues();
    const QString resources = core::Bundle::mainBundle()->resourcePath();
    // Joining the keys checks their order along with their names, so adding or moving a setting
    // means changing this text.
    EXPECT_EQ(
        core::cast<core::Array>(latex->allKeys())->componentsJoinedByString(QStringLiteral(" ")),
        QStringLiteral("latex_sectionLabel latex_formulaLabel latex_figureLabel "
                       "latex_figurePlacement latex_figureOptions convertEPSScriptPath "
                       "convertImageToolPath"));
    EXPECT_EQ(core::textOf(latex->objectForKey(QStringLiteral("latex_figureLabel"))),
              "Figure <ref>{ on page <pageref>}");
    EXPECT_EQ(core::textOf(latex->objectForKey(QStringLiteral("convertEPSScriptPath"))),
              resources + "/convertEPSScript");
    EXPECT_EQ(core::textOf(latex->objectForKey(QStringLiteral("convertImageToolPath"))),
              resources + "/ImageMagick/convert");

    const auto macros = core::cast<core::Array>(
        macroPageFactoryValues()->objectForKey(QStringLiteral("latex_macros")));
    ASSERT_EQ(macros->count(), 3);
    EXPECT_EQ(core::cast<core::Dictionary>(macros->objectAtIndex(2))->stringForKey(u"text"),
              "\\begin{displaymath}\n\n\\end{displaymath}\n");
    // The factory macros keep latex as the text "1", not as a number.
    EXPECT_EQ(core::cast<core::Dictionary>(macros->objectAtIndex(1))->stringForKey(u"latex"), "1");

    const auto styles = core::cast<core::Array>(
        bibStylePageFactoryValues()->objectForKey(QStringLiteral("bibstyles")));
    ASSERT_EQ(styles->count(), 11);
    const auto plain = core::cast<core::Dictionary>(styles->objectAtIndex(0));
    const auto numbers = core::cast<core::Dictionary>(styles->objectAtIndex(2));
    const auto apacite = core::cast<core::Dictionary>(styles->objectAtIndex(10));
    // The first style has no options key at all, which is not the same as an empty text.
    EXPECT_FALSE(plain->objectForKey(QStringLiteral("options")));
    EXPECT_EQ(numbers->stringForKey(u"options"), "numbers");
    EXPECT_EQ(numbers->stringForKey(u"style"), "plainnat.bst");
    // Index 10 is the last of the eleven, so this also pins the end of the list.
    EXPECT_EQ(apacite->stringForKey(u"package"), "apacite.sty");
    EXPECT_EQ(core::textOf(
                  miscellaneousPageFactoryValues()->objectForKey(QStringLiteral("documentScale"))),
              "100%");
}

TEST(InfoCenter, TheConstructiveFlagIsOffUntilSet)
{
    InfoCenter *center = InfoCenter::sharedCenter();
    // Holds only while no earlier code in this process has set the flag.
    EXPECT_FALSE(center->isConstructive());
    center->setConstructive(true);
    EXPECT_TRUE(InfoCenter::sharedCenter()->isConstructive());
    // The center is shared by the process, so the flag is turned off again for whatever runs next.
    center->setConstructive(false);
    EXPECT_FALSE(center->isConstructive());
}
