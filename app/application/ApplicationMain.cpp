#include "ApplicationMain.h"

#include <platform/ui/app/Application.h>

namespace quillary {

int applicationMain(int argc, char **argv)
{
    // Linked through this call, the library's classes and interface files are registered
    // before the application builds "MainMenu".
    return ui::applicationMain(argc, argv);
}

} // namespace quillary
