#pragma once

#include <tools/common/JobtoolExport.h>

#include <platform/core/runtime/Ref.h>

#include <functional>

namespace jobtool {

class MainController;

// The Qt application object a tool's libraries need, always on the offscreen platform:
// Core for files and tasks, Gui for fonts and images, Widgets for what the interface kit's
// settings pages make.
enum class ApplicationKind
{
    Core,
    Gui,
    Widgets
};

struct JobToolDescription
{
    ApplicationKind application = ApplicationKind::Core;
    // Makes the tool's controller (not yet connected).
    std::function<core::Ref<MainController>()> makeController;
    // Registers the factory settings before the tool connects (the import tool); empty for
    // the tools that install the application's settings from the job.
    std::function<void()> registerFactoryValues;
};

// The entry point of every job tool: `<program> <port>`. Exit status 1 after the usage line
// when the port is missing; 255 when no controller connects or the job raises (its
// description then goes to the system log and, with a line feed, to the gate); 0 when the
// job returns, whatever it reported through the gate.
JOBTOOL_EXPORT int jobMain(int argc, char **argv, const JobToolDescription &tool);
// The same for a tool whose job needs QtCore alone (its kind is taken as Core): made of the
// gate library alone, it loads neither the document model nor the GUI layers when it starts.
JOBTOOL_EXPORT int coreJobMain(int argc, char **argv, const JobToolDescription &tool);

// The job operation run as the entry point runs it, for an already connected controller:
// 0, or 255 after the exception's report. The controller is released on return.
JOBTOOL_EXPORT int runJobReportingExceptions(core::Ref<MainController> controller);

} // namespace jobtool
