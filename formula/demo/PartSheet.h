#pragma once

// Parts drawn one after another on a white sheet, each on a common baseline and its frame
// outlined: what quillary-formula draws into a PNG file, and what the tests' snapshots show.
#include <formula/parts/Part.h>

#include <QImage>

#include <vector>

namespace tessaline {

// Each part's frame in the sheet, in points, laid out with a gap between the parts.
std::vector<FloatRect> sheetFrames(const std::vector<core::Ref<Part>> &parts, float gap);
// The sheet at the scale (pixels per point).
QImage drawSideBySide(const std::vector<core::Ref<Part>> &parts, float gap, double scale);

} // namespace tessaline
