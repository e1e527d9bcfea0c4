#pragma once

#include <QString>

namespace keelstone::detail {

// Writes an error about a model's data to the system log the first time that exact text
// comes up; a model used in a loop so reports each fault once.
void logModelErrorOnce(const QString &text);

} // namespace keelstone::detail
