#pragma once

#include <QString>

namespace keelstone::detail {

// Socket failures of the messaging layer are not raised: their texts are collected in
// the error manager, for the owner of the failed connection to read.
void logerror(const QString &text);

} // namespace keelstone::detail
