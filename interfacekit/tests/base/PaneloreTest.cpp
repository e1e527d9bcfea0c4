/*
 * Checks what the kit registers and ships: its resource bundle, its texts, its images and script,
 * and the classes its interface files name. The bundle is reached by key through FBBundleExtension
 * and directly through Panelore::resourcesBundle(), and both ways must give the same object. The
 * kit has to be initialised before the first test, which looks the bundle up before it calls the
 * initialiser itself. Most checks ask by name and compare with what a failed lookup would give, so
 * a renamed resource shows up as a failure that prints its name.
 */
#include "../PaneloreTestEnvironment.h"

#include <interfacekit/base/Panelore.h>

#include <persistence/foundation/FBBundleExtension.h>
#include <persistence/foundation/FBErrorManager.h>

#include <platform/ui/app/NibLoading.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/text/Format.h>

#include <QFileInfo>

#include <tests/support/Printers.h>

using panelore::Panelore;

// The initialiser registers the kit's bundle under "Panelore", found by name as the
// application reaches it.
TEST(Panelore, InitialiserRegistersTheBundle)
{
    const core::Ref<core::Bundle> bundle =
        keelstone::FBBundleExtension::resourcesBundleForKey(QStringLiteral("Panelore"));
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle, Panelore::resourcesBundle());
    EXPECT_TRUE(bundle->bundlePath().endsWith(QStringLiteral("/Frameworks/Panelore.framework")));
    core::Class *cls = core::Class::named(QStringLiteral("Panelore"));
    ASSERT_TRUE(cls);
    // The class and the selector are both reached through strings here, so renaming either one
    // breaks a caller that knows only the names, even if the direct call below still compiles.
    EXPECT_TRUE(cls->respondsToSelector(core::Selector("initialize_Panelore")));
    // A second call changes nothing.
    Panelore::initialize_Panelore();
    EXPECT_EQ(keelstone::FBBundleExtension::resourcesBundleForKey(QStringLiteral("Panelore")),
              bundle);
}

// The whole string table: every numbered message and named key has a text of its own, and
// the formats take their arguments in order.
TEST(Panelore, StringTableHoldsEveryText)
{
    // The numbered form is taken as the sign of a missing text: if code 3 had no entry, its
    // message would read "Panelore Error: 3".
    for (int code = 1; code <= 12; ++code)
        EXPECT_NE(Panelore::messageForErrorCode(code),
                  QStringLiteral("Panelore Error: %1").arg(code));
    const core::Ref<core::Bundle> bundle = Panelore::resourcesBundle();
    ASSERT_TRUE(bundle);
    // Handed to each lookup as the value to return for an unknown key, so a result equal to it
    // means that the table lacks the key.
    const QString missing = QStringLiteral("(missing)");
    for (const char *key :
         {"Ok", "Yes", "No", "Warning", "General", "UserMustBeSystem", "NewConnectionWarning",
          "DeleteDatabase", "DeleteDatabaseMessage", "PasswordVerificationError"})
        EXPECT_NE(
            bundle->localizedStringForKeyValueTable(QString::fromLatin1(key), missing, QString()),
            missing)
            << key;
    EXPECT_EQ(Panelore::localizedString(QStringLiteral("NoSuchKey")), QStringLiteral("NoSuchKey"));
    // Message 7 takes the reason first and the host second; swapped arguments would put "hostb" on
    // the first line.
    EXPECT_EQ(core::format(Panelore::messageForErrorCode(7), QStringLiteral("refused"),
                           QStringLiteral("hostb")),
              QStringLiteral("refused\nThe launcher on hostb cannot be reached."));
    EXPECT_EQ(core::format(Panelore::localizedString(QStringLiteral("NewConnectionWarning")),
                           QStringLiteral("Veritome")),
              QStringLiteral("Sessions on the database Veritome are open already. Open another "
                             "one?"));
    for (int code : {1, 4, 5})
        EXPECT_TRUE(core::format(Panelore::messageForErrorCode(code), QStringLiteral("X"))
                        .contains(QStringLiteral("X")))
            << code;
}

// The images and the print script are in the bundle; the script can be run.
TEST(Panelore, BundleHoldsImagesAndTheScript)
{
    const core::Ref<core::Bundle> bundle = Panelore::resourcesBundle();
    ASSERT_TRUE(bundle);
    // Each status needs two images, so Running stands for both DBRunning and DBRunningMin, ten
    // files in all.
    for (const char *status : {"Unknown", "Stopped", "Starting", "Running", "Stopping"}) {
        const QString name = QStringLiteral("DB") + QString::fromLatin1(status);
        EXPECT_FALSE(bundle->pathForResourceOfType(name, QStringLiteral("tiff")).isNull())
            << status;
        EXPECT_FALSE(
            bundle->pathForResourceOfType(name + QStringLiteral("Min"), QStringLiteral("tiff"))
                .isNull())
            << status;
    }
    for (const char *name : {"DBSelectedBackground", "Password", "SingleObject", "MultipleObjects"})
        EXPECT_FALSE(
            bundle->pathForResourceOfType(QString::fromLatin1(name), QStringLiteral("tiff"))
                .isNull())
            << name;
    const QString script = bundle->pathForResourceOfType(QStringLiteral("generatePDF"), QString());
    ASSERT_FALSE(script.isNull());
    EXPECT_TRUE(QFileInfo(script).isExecutable());
}

// Every interface file of the kit names only what the process has: owner classes, outlets,
// actions and connections; no two classes share a name.
TEST(Panelore, InterfaceFilesResolve)
{
    // Interface files find their classes by name, so two classes registered under one name would
    // leave it open which of them is meant.
    EXPECT_EQ(core::detail::classRegistrationCollisions(), QStringList());
    for (const char *name :
         {"Panelore", "FBContainerView", "FBItemView", "FBImageTextCell", "NSEscapePanel",
          "PreferencesController", "GeneralPreferencesPageController", "InspectorController"})
        EXPECT_TRUE(core::Class::named(QString::fromLatin1(name))) << name;
    const QStringList names = ui::NibRegistry::names();
    for (const char *file : {"Preferences", "GeneralPreferencesPage", "Inspector"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(file))) << file;
    EXPECT_EQ(ui::NibRegistry::unresolvedNames(), QStringList());
}
