#pragma once

#include "platform/core/CoreExport.h"

#include <QString>

namespace core {

// Reads one line of standard input as a secret: on a terminal the prompt goes to
// stderr and the typed text is not echoed. When standard input is not a terminal the
// line is read as it comes, unless onlyFromTerminal (standard input then carries other
// data): the answer is then empty.
[[nodiscard]] CORE_EXPORT QString readSecretLine(const QString &prompt,
                                                 bool onlyFromTerminal = false);

} // namespace core
