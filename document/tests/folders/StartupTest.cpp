// The library's start-up: the initialiser registers its bundle; a process that calls none
// (a job tool) still finds the bundle and its images through the library's declaration.
#include <document/model/Folder.h>
#include <document/model/FolderFile.h>
#include <document/model/Tessaline.h>

#include <persistence/foundation/FBBundleExtension.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/system/Bundle.h>
#include <platform/ui/graphics/Image.h>

#include <tests/support/LogCapture.h>

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

using keelstone::FBBundleExtension;

namespace {
// Checks that the Tessaline images can be found both after the initialiser has registered the
// bundle and in a process where it never ran. The second check needs a process without any
// registration, so the test starts its own executable again, filtered to that one test. This
// environment variable tells the child to do the checks instead of starting yet another child.
const char ChildVariable[] = "QUILLARY_FOLDERS_STARTUP_CHILD";
const QStringList Images = {QStringLiteral("FolderSmall"), QStringLiteral("FolderBig"),
                            QStringLiteral("Folder")};
} // namespace

TEST(Startup, TheInitialiserRegistersTheBundle)
{
    core::Class *library = core::Class::named(QStringLiteral("Tessaline"));
    ASSERT_TRUE(library);
    // The capture has to exist before the initialiser runs, or the line it logs would be missed.
    LogCapture log;
    library->perform(core::Selector("initialize_Tessaline"));
    EXPECT_EQ(log.count(QStringLiteral("initialize_Tessaline")), 1);
    const auto bundle = FBBundleExtension::resourcesBundleForKey(QStringLiteral("Tessaline"));
    ASSERT_TRUE(bundle);
    for (const QString &name : Images) {
        const QString path = bundle->pathForResourceOfType(name, QStringLiteral("tiff"));
        ASSERT_FALSE(path.isEmpty()) << name.toStdString();
        // A path only shows that the file is there; loading it and asking for its width shows that
        // it decodes as an image.
        const auto image = ui::Image::initWithContentsOfFile(path);
        ASSERT_TRUE(image) << name.toStdString();
        EXPECT_GT(image->size().width, 0) << name.toStdString();
    }
    ASSERT_TRUE(tessaline::Folder::smallImage() && tessaline::Folder::bigImage());
    EXPECT_EQ(tessaline::Folder::smallImage()->size().width, 16);
    EXPECT_EQ(tessaline::Folder::bigImage()->size().width, 48);
    EXPECT_TRUE(tessaline::FolderFile::directoryImage());
}

// Runs itself again as a child, which calls no initialiser, and checks there.
TEST(Startup, AProcessWithoutInitialiserFindsTheLibrarysBundle)
{
    if (qEnvironmentVariableIsSet(ChildVariable)) {
        // With no bundle registered under the key, the lookups below can only succeed through the
        // library's declaration.
        EXPECT_FALSE(FBBundleExtension::resourcesBundleForKey(QStringLiteral("Tessaline")));
        const auto bundle = core::Bundle::bundleForLibrary(QStringLiteral("Tessaline"));
        ASSERT_TRUE(bundle);
        for (const QString &name : Images)
            EXPECT_TRUE(ui::Image::initWithContentsOfFile(
                FBBundleExtension::pathForResourceOfType(name, QStringLiteral("tiff"))))
                << name.toStdString();
        // Without this return the child would start a child of its own, and so on without end.
        return;
    }
    QProcess child;
    // The child's environment is replaced as a whole, so it starts from the parent's and adds the
    // one variable.
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral(
                    "--gtest_filter=Startup.AProcessWithoutInitialiserFindsTheLibrarysBundle")});
    ASSERT_TRUE(child.waitForFinished(300000));
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Google Test by default also exits with 0 when a filter matches nothing. The count proves
    // that the child ran the test, for instance after a renaming that missed the filter above.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
