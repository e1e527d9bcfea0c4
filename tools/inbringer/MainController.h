#pragma once

#include <tools/common/MainController.h>

namespace core {
class Array;
class Data;
} // namespace core
namespace keelstone {
class FBEditingContext;
}

namespace inbringer {

// Inbringer: reads a document archive file and adds its objects to the database of the session
// that started it, through an editing context of its own that is saved once, after the whole
// archive is in. The archive is outside input: only the document archive reader decodes it,
// which refuses damaged or foreign content before it changes anything. The tool runs with
// the factory settings, which its entry point registers; it installs none from the job.
class MainController final : public jobtool::MainController
{
    CORE_OBJECT(MainController)
public:
    MainController();
    ~MainController() override;

    // The job.
    void inbringer();
    void runJob() override { inbringer(); }
};

} // namespace inbringer
