#pragma once

#include "JobMain.h"

#include <functional>
#include <memory>

class QCoreApplication;

namespace jobtool {

// The entry point with the tool's way of making its application object (nil when the maker
// keeps it elsewhere) and of ending it after the job (may be empty).
int jobMainWithApplication(
    int argc, char **argv, const JobToolDescription &tool,
    const std::function<std::unique_ptr<QCoreApplication>(int &, char **)> &makeApplication,
    const std::function<void()> &endApplication);

} // namespace jobtool
