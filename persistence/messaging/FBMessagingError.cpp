/*
 * Hands each messaging failure text to the error manager unchanged.
 */
#include "FBMessagingError_p.h"

#include <persistence/foundation/FBErrorManager.h>

namespace keelstone::detail {

void logerror(const QString &text)
{
    FBErrorManager::addMessage(text);
}

} // namespace keelstone::detail
