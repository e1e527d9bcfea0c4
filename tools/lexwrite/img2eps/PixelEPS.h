#pragma once

#include <QByteArray>
#include <QImage>

namespace img2eps {

// The pixels as an encapsulated PostScript file of language level 2: one 8-bit image (grey when
// every pixel is grey, else RGB) under a bounding box of the pixel size, run-length encoded in
// ASCII85, so that rendering it at 72 pixels per inch gives the pixels back exactly. Pixels with
// alpha are put on white first, as a viewer shows them. An empty text for a null image.
[[nodiscard]] QByteArray encapsulatedPostScriptOfImage(const QImage &image);

} // namespace img2eps
