// The entry point's command line, connection, job and the exception path that reports through
// the gate; the application object is made by the caller's maker. Needs QtCore and the gate
// alone, so a tool made of it alone starts without the document model and the GUI layers.
#include "JobMain_p.h"

#include "MainController.h"

#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/String.h>

#include <QCoreApplication>

#include <cstdio>
#include <exception>

namespace jobtool {

namespace {

constexpr int FailureStatus = 255;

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

int jobMainWithApplication(
    int argc, char **argv, const JobToolDescription &tool,
    const std::function<std::unique_ptr<QCoreApplication>(int &, char **)> &makeApplication,
    const std::function<void()> &endApplication)
{
    if (argc < 2) {
        std::printf("Usage: %s <port>\n\n",
                    core::InstallPaths::processName().toLocal8Bit().constData());
        std::fflush(stdout);
        return 1;
    }
    // Whatever the environment says: a tool never shows anything.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> application = makeApplication(argc, argv);
    int status = FailureStatus;
    {
        if (tool.registerFactoryValues)
            tool.registerFactoryValues();
        const int port = core::str(QString::fromLocal8Bit(argv[1]))->intValue();
        core::Ref<MainController> controller = tool.makeController();
        if (controller && controller->initWithPort(port))
            status = runJobReportingExceptions(std::move(controller));
    }
    if (endApplication)
        endApplication();
    return status;
}

int coreJobMain(int argc, char **argv, const JobToolDescription &tool)
{
    return jobMainWithApplication(argc, argv, tool,
                                  [](int &count, char **arguments) {
                                      return std::make_unique<QCoreApplication>(count, arguments);
                                  },
                                  {});
}

} // namespace jobtool
