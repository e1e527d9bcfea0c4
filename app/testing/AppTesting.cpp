#include "AppTesting.h"

#include <app/application/Controller.h>

#include <platform/ui/app/Application.h>
#include <platform/ui/app/NibLoading.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace apptesting {

quillary::Controller *startApplication()
{
    ui::Application *application = ui::Application::sharedApplication();
    static const bool started = [application] {
        ui::loadNibNamed(QStringLiteral("MainMenu"), application);
        application->finishLaunching({});
        return true;
    }();
    (void)started;
    return dynamic_cast<quillary::Controller *>(application->delegate());
}

bool waitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Another process's work (a launcher, a second program) shows no event here.
        QThread::msleep(5);
    }
    return true;
}

QString programPath(const QString &name)
{
    return QStringLiteral(QUILLARY_BINARY_DIR "/bin/") + name;
}

} // namespace apptesting
