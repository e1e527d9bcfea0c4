/*
 * Remembers every logged text in a process-wide set, so a repeat returns before reaching the log.
 */
#include "ModelLog_p.h"

#include <platform/core/runtime/Log.h>

#include <QSet>

namespace keelstone::detail {

void logModelErrorOnce(const QString &text)
{
    static QSet<QString> logged;
    if (logged.contains(text))
        return;
    logged.insert(text);
    core::Log::error(text);
}

} // namespace keelstone::detail
