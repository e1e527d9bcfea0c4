// The job tools' entry point: command line, application object, connection, job, and the
// exception path that reports through the gate.
#include "JobMain.h"

#include "MainController.h"

#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/String.h>
#include <platform/ui/app/Application.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <memory>

namespace jobtool {

namespace {

constexpr int FailureStatus = 255;

std::unique_ptr<QCoreApplication> makeApplication(ApplicationKind kind, int &argc, char **argv)
{
    // Whatever the environment says: a tool never shows anything.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    switch (kind) {
    case ApplicationKind::Core:
        return std::make_unique<QCoreApplication>(argc, argv);
    case ApplicationKind::Gui:
        return std::make_unique<QGuiApplication>(argc, argv);
    case ApplicationKind::Widgets:
        ui::Application::sharedApplicationWithArguments(argc, argv);
        return {};
    }
    return {};
}

} // namespace

int runJobReportingExceptions(core::Ref<MainController> controller)
{
    QString failure;
    try {
        controller->runJob();
        controller = nullptr;
        return 0;
    } catch (const core::Exception &e) {
        failure = e.description();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    core::Log::error(failure);
    try {
        controller->printString(failure + u'\n');
    } catch (...) {
        // The application has gone: the status alone tells.
    }
    controller = nullptr;
    return FailureStatus;
}

int jobMain(int argc, char **argv, const JobToolDescription &tool)
{
    if (argc < 2) {
        std::printf("Usage: %s <port>\n\n",
                    core::InstallPaths::processName().toLocal8Bit().constData());
        std::fflush(stdout);
        return 1;
    }
    const std::unique_ptr<QCoreApplication> application =
        makeApplication(tool.application, argc, argv);
    int status = FailureStatus;
    {
        if (tool.registerFactoryValues)
            tool.registerFactoryValues();
        const int port = core::str(QString::fromLocal8Bit(argv[1]))->intValue();
        core::Ref<MainController> controller = tool.makeController();
        if (controller && controller->initWithPort(port))
            status = runJobReportingExceptions(std::move(controller));
    }
    if (tool.application == ApplicationKind::Widgets)
        ui::Application::shutDown();
    return status;
}

} // namespace jobtool
