/*
 * Declares the selectors a job tool may send, each type text giving the result first, so "v@@"
 * takes two objects and answers nothing.
 */
#include "ProcessGateProtocol.h"

#include <platform/core/runtime/Protocol.h>

CORE_DEFINE_PROTOCOL(ProcessGateProtocol)
{
    p.method("userInfo", "@");
    p.method("printString:", "v@");
    p.method("printLocalizedString:", "v@");
    p.method("printLocalizedString:argument:", "v@@");
    p.method("TIFFRepresentationForImage:", "@@");
}

namespace keelstone {

const core::Protocol *processGateProtocol()
{
    return core::Protocol::named(ProcessGateProtocolName);
}

} // namespace keelstone
