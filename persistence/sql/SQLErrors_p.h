#pragma once

#include <QString>

namespace keelstone::sqlerrors {

// The exception names of SQL generation.
inline const QString GeneralAdaptorException = QStringLiteral("FBGeneralAdaptorException");
inline const QString DeleteFailureException = QStringLiteral("FBDeleteFailureException");

// The internal-inconsistency exception "Invalid path <key>!": a key that reaches no
// column through the model.
[[noreturn]] void raiseInvalidPath(const QString &key);
// The internal-inconsistency exception "Unsupported key path <key>": a key whose path no
// join condition can follow.
[[noreturn]] void raiseUnsupportedKeyPath(const QString &key);
// "FBGeneralAdaptorException" with the reason.
[[noreturn]] void raiseAdaptor(const QString &reason);
// A value that cannot be written for its attribute's column type.
[[noreturn]] void raiseInvalidValue(const QString &attributeName, const QString &externalType);

} // namespace keelstone::sqlerrors
