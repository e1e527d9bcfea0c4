#include "WorkspaceRecorder.h"

#include <platform/ui/files/Workspace.h>

#include <platform/core/system/Bundle.h>

#include <QApplication>

#include <gtest/gtest.h>

// The one main of every GUI test program: the Qt application object on the offscreen
// platform without a platform theme (so fonts, images and styles are the same on every
// machine), the test resources registered as a library bundle, and a recorder in place of
// the desktop's opener, so tests open nothing.
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QPA_PLATFORMTHEME", "");
    QApplication app(argc, argv);
    core::Bundle::registerFramework(QStringLiteral("UITestResources"));
    ui::Workspace::setOpener(&WorkspaceRecorder::shared());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
