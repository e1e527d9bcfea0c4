/*
 * Exercises a process-wide registry that maps keys to resource bundles, and the search for a
 * resource file by name and type that draws on it. The fixture cases build folders below an
 * install prefix with makeFolder, register or look up bundles there and compare canonical paths.
 * Registrations outlive a single test when several run in one process, so the first case skips
 * itself if it comes too late, and the others use keys of their own. The last test stands outside
 * the fixture and reads the build tree instead.
 */
#include <persistence/foundation/FBBundleExtension.h>
#include <persistence/foundation/Keelstone.h>

#include <platform/core/values/Array.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>
#include "TestPrefix.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace keelstone;
using core::Bundle;
using core::InstallPaths;

namespace {

// A null reference gives a null string, so a missing bundle shows up as a failed comparison and
// not as a null dereference.
QString bundlePath(const core::Ref<Bundle> &b)
{
    return b ? b->bundlePath() : QString();
}

} // namespace

using FBBundleExtensionTest = TestPrefix;

// Must run before anything registers (each CTest case is a process of its own).
TEST_F(FBBundleExtensionTest, NothingIsRegisteredUntilTheFirstRegistration)
{
    // The key list is null only while the registry does not exist. No call here takes a
    // registration back, so the case can only skip once another test has made one.
    if (FBBundleExtension::registeredResourceKeys())
        GTEST_SKIP() << "an earlier test of this process made the registry";
    // Half a registration must leave no trace: first a null bundle with a good key, then a good
    // bundle with a null key.
    FBBundleExtension::registerResourceBundleForKey({}, QStringLiteral("Nothing"));
    FBBundleExtension::registerResourceBundleForKey(
        Bundle::bundleWithPath(makeFolder(QStringLiteral("Bundles/X.bundle"))), QString());
    // Null, and not an empty list, shows that the two refused calls did not even create the
    // registry.
    EXPECT_EQ(FBBundleExtension::registeredResourceKeys(), nullptr);
    // As in a job tool, which calls no initialiser: look-ups by library key find nothing.
    EXPECT_EQ(FBBundleExtension::resourcesBundleForKey(QStringLiteral("Keelstone")), nullptr);
    EXPECT_EQ(FBBundleExtension::resourcesBundleForTool(), nullptr);
}

TEST_F(FBBundleExtensionTest, PlacesOfTheInstallTree)
{
    const QString share = prefix.filePath(QStringLiteral("share/quillary"));
    EXPECT_EQ(FBBundleExtension::processPath(),
              share + QStringLiteral("/Applications/") + InstallPaths::processName());
    // The name is asked for before and after the folder exists, so a miss must not be remembered.
    EXPECT_EQ(FBBundleExtension::bundleNamed(QStringLiteral("Extra")), nullptr);
    const QString extra = makeFolder(QStringLiteral("Bundles/Extra.bundle"));
    // Both sides are compared in canonical form, because a prefix reached through a symbolic link
    // would otherwise spell the same folder differently.
    EXPECT_EQ(bundlePath(FBBundleExtension::bundleNamed(QStringLiteral("Extra"))),
              QFileInfo(extra).canonicalFilePath());
}

TEST_F(FBBundleExtensionTest, RegisteringByKey)
{
    // No library of that name: the fallback bundle of the Bundles folder.
    const QString fallback = makeFolder(QStringLiteral("Bundles/SampleLibResources.bundle"));
    // The fallback's folder name is the key plus "Resources.bundle", so SampleLib leads to
    // Bundles/SampleLibResources.bundle.
    FBBundleExtension::registerResourcesBundleForKey(QStringLiteral("SampleLib"));
    EXPECT_EQ(bundlePath(FBBundleExtension::resourcesBundleForKey(QStringLiteral("SampleLib"))),
              QFileInfo(fallback).canonicalFilePath());
    // Neither library nor fallback: nothing registered, nothing said.
    FBBundleExtension::registerResourcesBundleForKey(QStringLiteral("NoSuchLib"));
    EXPECT_EQ(FBBundleExtension::resourcesBundleForKey(QStringLiteral("NoSuchLib")), nullptr);
    // Covers both calls above: by key, neither a hit nor a miss is logged, whereas the
    // registration for the tool does report a miss.
    EXPECT_TRUE(logged().isEmpty()) << logged().join(u'\n').toStdString();

    // A second registration by key keeps the first bundle; a direct one replaces it.
    auto other = Bundle::bundleWithPath(makeFolder(QStringLiteral("Bundles/Other.bundle")));
    makeFolder(QStringLiteral("Bundles/SampleLibResources.bundle"));
    FBBundleExtension::registerResourcesBundleForKey(QStringLiteral("SampleLib"));
    EXPECT_EQ(bundlePath(FBBundleExtension::resourcesBundleForKey(QStringLiteral("SampleLib"))),
              QFileInfo(fallback).canonicalFilePath());
    FBBundleExtension::registerResourceBundleForKey(other, QStringLiteral("SampleLib"));
    EXPECT_EQ(FBBundleExtension::resourcesBundleForKey(QStringLiteral("SampleLib")), other);
    // The list holds string objects, so the plain key is wrapped before it is searched for.
    EXPECT_TRUE(FBBundleExtension::registeredResourceKeys()->containsObject(
        core::str(QStringLiteral("SampleLib"))));
}

TEST_F(FBBundleExtensionTest, RegisteringTheToolBundle)
{
    // This one path serves twice: first as the place reported missing, then as the place of the
    // bundle that is found.
    const QString path = InstallPaths::fallbackBundlePath(InstallPaths::processName());
    FBBundleExtension::registerResourcesBundleForTool();
    EXPECT_EQ(FBBundleExtension::resourcesBundleForTool(), nullptr);
    // The whole log is compared, so a miss must give exactly one line, naming the path that was
    // tried.
    EXPECT_EQ(logged(), QStringList{QStringLiteral("No bundle at path ") + path});

    makeFolder(QStringLiteral("Bundles/") + InstallPaths::processName() +
               QStringLiteral("Resources.bundle"));
    // A failed attempt does not block a later one: once the folder exists, the same call succeeds.
    FBBundleExtension::registerResourcesBundleForTool();
    EXPECT_EQ(bundlePath(FBBundleExtension::resourcesBundleForTool()),
              QFileInfo(path).canonicalFilePath());
    // The tool's bundle is filed under the process name, so both look-ups must reach the same
    // entry.
    EXPECT_EQ(FBBundleExtension::resourcesBundleForKey(InstallPaths::processName()),
              FBBundleExtension::resourcesBundleForTool());
}

TEST_F(FBBundleExtensionTest, ClassLevelResourceLookUpSearchOrder)
{
    // The three folders overlap in pairs to show the order: both.tiff lies in the main and the
    // registered bundle, model.eomodeld in the registered one and the framework, template.tex in
    // the framework alone.
    const QString main = makeFolder(QStringLiteral("Applications/") + InstallPaths::processName(),
                                    {{"both.tiff", "main"}});
    const QString registered =
        makeFolder(QStringLiteral("Bundles/LookUp.bundle"),
                   {{"both.tiff", "registered"}, {"model.eomodeld", "registered"}});
    const QString framework =
        makeFolder(QStringLiteral("Frameworks/Keelstone.framework"),
                   {{"model.eomodeld", "framework"}, {"template.tex", "framework"}});
    FBBundleExtension::registerResourceBundleForKey(Bundle::bundleWithPath(registered),
                                                    QStringLiteral("LookUpKey"));

    // The main bundle first, even when a registered bundle holds the same name.
    EXPECT_EQ(
        FBBundleExtension::pathForResourceOfType(QStringLiteral("both"), QStringLiteral("tiff")),
        QFileInfo(main).canonicalFilePath() + QStringLiteral("/both.tiff"));
    // Then the registered bundles before the loaded libraries.
    EXPECT_EQ(FBBundleExtension::pathForResourceOfType(QStringLiteral("model"),
                                                       QStringLiteral("eomodeld")),
              QFileInfo(registered).canonicalFilePath() + QStringLiteral("/model.eomodeld"));
    // Only the framework has this file, and this test does not register that folder, so the search
    // must go on past the registered bundles.
    EXPECT_EQ(
        FBBundleExtension::pathForResourceOfType(QStringLiteral("template"), QStringLiteral("tex")),
        QFileInfo(framework).canonicalFilePath() + QStringLiteral("/template.tex"));
    EXPECT_TRUE(logged().isEmpty());

    EXPECT_TRUE(
        FBBundleExtension::pathForResourceOfType(QStringLiteral("missing"), QStringLiteral("tiff"))
            .isNull());
    // An assertion that ends the test, because the lines below index into the list.
    ASSERT_EQ(logged().size(), 2);
    EXPECT_TRUE(logged()[0].startsWith(QStringLiteral("registeredResourceKeys: ")));
    EXPECT_TRUE(logged()[0].contains(QStringLiteral("LookUpKey")));
    // The second line names the resource without its type; the first lists the registered keys, to
    // show where the search had looked.
    EXPECT_EQ(logged()[1], QStringLiteral("pathForResource: missing failed!"));
}

// The build tree works uninstalled: the library's bundle is where the build put it.
TEST(Keelstone, InitializerRegistersTheLibraryBundle)
{
    Keelstone::initialize_Keelstone();
    auto bundle = FBBundleExtension::resourcesBundleForKey(QStringLiteral("Keelstone"));
    // Stops here on null, since the bundle is dereferenced below.
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundlePath(),
              QFileInfo(QStringLiteral(QUILLARY_BINARY_DIR
                                       "/share/quillary/Frameworks/Keelstone.framework"))
                  .canonicalFilePath());
    // The right path alone could be an empty folder; a strings file inside shows that the build
    // filled it.
    EXPECT_FALSE(
        bundle->pathForResourceOfType(QStringLiteral("Localizable"), QStringLiteral("strings"))
            .isNull());
    // By name, as the application's start-up may call it; a second call changes nothing.
    core::Class::named(QStringLiteral("Keelstone"))->perform("initialize_Keelstone");
    EXPECT_EQ(FBBundleExtension::resourcesBundleForKey(QStringLiteral("Keelstone")), bundle);
}
