// Quillsetup: installs Quillary on this machine (see Controller).
#include "Controller.h"

#include <platform/ui/app/Application.h>
#include <platform/ui/app/Menu.h>

// The application object comes first, as the window and menu are built on it. The delegate is set
// before launching finishes, and cleared while the controller it points to still exists.
int main(int argc, char **argv)
{
    ui::Application *application = ui::Application::sharedApplicationWithArguments(argc, argv);
    const auto controller = core::make<quillsetup::Controller>();
    controller->makeMainInterface();
    application->setMainMenu(quillsetup::makeMainMenu());
    application->setDelegate(controller.get());
    application->finishLaunching({});
    application->run();
    application->setDelegate(nullptr);
    ui::Application::shutDown();
    return 0;
}
