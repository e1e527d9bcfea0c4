#pragma once

#include <tools/common/MainController.h>

namespace typerun {

// Typerun: runs a LaTeX filter over a ".tex" file the user opened, in the file's folder,
// and relays the filter's output to the job window. Works on files only.
class MainController final : public jobtool::MainController
{
    CORE_OBJECT(MainController)
public:
    MainController() = default;

    // The job: "path", "makeIndex", "filter" and "userDefaults" of the job dictionary. A
    // filter that cannot be found or started is reported through the gate and the job ends
    // normally.
    void typerun();
    void runJob() override { typerun(); }
};

} // namespace typerun
