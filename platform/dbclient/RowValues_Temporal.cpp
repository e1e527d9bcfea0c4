/*
 * Wraps the server's text for decimals and dates in string objects, without parsing or checking
 * it.
 */
#include "RowValues_p.h"

#include <platform/core/String.h>

namespace dbclient::detail {

core::Id buildDecimal(const char *text, int length)
{
    return core::str(QString::fromLatin1(text, length));
}

core::Id buildDate(ValueKind, const char *text, int length)
{
    return core::str(QString::fromLatin1(text, length));
}

} // namespace dbclient::detail
