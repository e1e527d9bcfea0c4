/*
 * Defines the interface's virtual destructor out of line, in one place.
 */
#include "MathMLWriting.h"

namespace tessaline {

MathMLWriting::~MathMLWriting() = default;

} // namespace tessaline
