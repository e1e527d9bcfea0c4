#pragma once

#include <platform/core/runtime/Result.h>

#include <QByteArray>
#include <QByteArrayView>

namespace img2eps {

// The first page of a PDF, PostScript or EPS document as an EPS file, made by Ghostscript's
// eps2write device. The document is a program: Ghostscript reads it with -dSAFER, from a copy
// in a scratch folder of its own (also its temporary folder), with an argument list and its
// standard streams at /dev/null, and is stopped after 30 seconds. The answer is the complete
// EPS file, or why there is none.
[[nodiscard]] core::Result<QByteArray> ghostscriptEPS(QByteArrayView document, bool postScript);

} // namespace img2eps
