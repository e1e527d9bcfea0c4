#pragma once

#include <tools/common/JobtoolExport.h>

#include <platform/core/runtime/Ref.h>

namespace core {
class Dictionary;
}
namespace keelstone {
class FBEditingContext;
}

namespace jobtool {

// The editing context of a database job: the job's "model" (the platform archiver's data of
// the session's database model, connection dictionary included) decoded, and a context on
// it whose channel logs in as the session's user through the launcher this process
// inherited. Raises "FBConnectFailed" when no context can be made (the channel has logged
// why) and NSInvalidArgumentException when the job carries no model. Shut down when it
// goes, before the context is released.
//
// The context rolls back at the end of a run-loop pass; a tool turns no event loop during
// its job, so the first fetch's transaction lasts until the save or the process's end.
class JOBTOOL_EXPORT JobEditingContext
{
public:
    explicit JobEditingContext(const core::Ref<core::Dictionary> &job);
    ~JobEditingContext();
    JobEditingContext(const JobEditingContext &) = delete;
    JobEditingContext &operator=(const JobEditingContext &) = delete;

    [[nodiscard]] keelstone::FBEditingContext &context() const { return *_context; }

private:
    core::Ref<keelstone::FBEditingContext> _context;
};

} // namespace jobtool
