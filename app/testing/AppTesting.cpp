#include "AppTesting.h"

#include <app/application/Controller.h>

#include <platform/ui/app/Application.h>
#include <platform/ui/app/NibLoading.h>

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

} // namespace apptesting
