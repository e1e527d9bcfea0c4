// The generator protocols' out-of-line destructors.
#include "HTMLGeneratorProtocol.h"
#include "LaTeXGeneratorProtocol.h"

namespace tessaline {

LaTeXGeneratorProtocol::~LaTeXGeneratorProtocol() = default;

HTMLGeneratorProtocol::~HTMLGeneratorProtocol() = default;

} // namespace tessaline
