/*
 * Reads hexadecimal text through the platform's scanner and turns a failed scan into 0.
 */
#include "IntHexExtension.h"

#include <platform/core/text/Scanner.h>

namespace tessaline {

unsigned intFromHexRepresentation(const QString &text)
{
    core::Scanner scanner(text);
    unsigned value = 0;
    return scanner.scanHexInt(&value) ? value : 0;
}

} // namespace tessaline
