#pragma once

#include <app/QuillaryAppExport.h>

namespace quillary {

// The program's main: hands the paths of the command line to a running Quillary of this
// user (and ends), else starts the application with "MainMenu" and runs it.
QUILLARYAPP_EXPORT int applicationMain(int argc, char **argv);

} // namespace quillary
