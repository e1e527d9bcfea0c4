/*
 * Composes the message texts for SQL generation failures and raises them through core::Exception:
 * bad keys as internal inconsistencies, the rest under the general adaptor name.
 */
#include "SQLErrors_p.h"

#include <platform/core/runtime/Exception.h>

namespace keelstone::sqlerrors {

void raiseInvalidPath(const QString &key)
{
    core::Exception::raise(core::InternalInconsistencyException,
                           QStringLiteral("Invalid path ") + key + u'!');
}

void raiseUnsupportedKeyPath(const QString &key)
{
    core::Exception::raise(core::InternalInconsistencyException,
                           QStringLiteral("Unsupported key path ") + key);
}

void raiseAdaptor(const QString &reason)
{
    core::Exception::raise(GeneralAdaptorException, reason);
}

void raiseInvalidValue(const QString &attributeName, const QString &externalType)
{
    // For attribute "price" of type NUMERIC the reason reads "Invalid value for price (NUMERIC)".
    raiseAdaptor(QStringLiteral("Invalid value for ") + attributeName + QStringLiteral(" (") +
                 externalType + u')');
}

} // namespace keelstone::sqlerrors
