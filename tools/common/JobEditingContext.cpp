/*
 * Turns the archived model in a job into a live editing context that lasts as long as one C++
 * object. The constructor decodes, then connects, and raises when either step fails, so a
 * constructed object holds a context and context() can dereference it unchecked.
 */
#include "JobEditingContext.h"

#include <persistence/context/FBEditingContext.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/model/FBModel.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/serialization/Unarchiver.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>

namespace jobtool {

JobEditingContext::JobEditingContext(const core::Ref<core::Dictionary> &job)
{
    auto data = job ? core::cast<core::Data>(job->objectForKey(QStringLiteral("model"))) : nullptr;
    auto model = data ? core::cast<keelstone::FBModel>(
                            core::Unarchiver::unarchiveObjectWithData(data->bytes()))
                      : nullptr;
    // One test covers no job, no data under "model", and data that decodes to another class.
    if (!model)
        core::Exception::raise(core::InvalidArgumentException,
                               QStringLiteral("The job carries no database model"));
    _context = keelstone::FBEditingContext::createEditingContextForModel(model);
    if (!_context) {
        // The collected texts are the server's and the client's reasons; no password or
        // digest is among them.
        const QString why = keelstone::FBErrorManager::errorMessage();
        core::Exception::raise(QStringLiteral("FBConnectFailed"),
                               why.isEmpty() ? QStringLiteral("No connection to the database")
                                             : why);
    }
}

JobEditingContext::~JobEditingContext()
{
    // Not reached when the constructor raised, since C++ destroys only fully constructed objects.
    if (_context)
        _context->shutdown();
}

} // namespace jobtool
