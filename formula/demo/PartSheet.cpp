/*
 * Places parts left to right so that their reference lines meet at one height, then draws them on
 * a white image. drawSideBySide takes its frames from sheetFrames and sizes the image from them
 * before drawing.
 */
#include "PartSheet.h"

#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/ImageContext.h>

#include <algorithm>

namespace tessaline {

namespace {

constexpr float margin = 4.0f;

float referenceLine(Part &part)
{
    return part.hasAscender() ? part.ascender() : part.middleline();
}

} // namespace

std::vector<FloatRect> sheetFrames(const std::vector<core::Ref<Part>> &parts, float gap)
{
    float baseline = 0;
    for (const core::Ref<Part> &part : parts) {
        // Only the call matters here: referenceLine is read after the size has been asked for.
        part->size();
        baseline = std::max(baseline, referenceLine(*part));
    }
    std::vector<FloatRect> frames;
    float x = margin;
    for (const core::Ref<Part> &part : parts) {
        const FloatSize size = part->size();
        frames.push_back({{x, margin + baseline - referenceLine(*part)}, size});
        x += size.width + gap;
    }
    return frames;
}

QImage drawSideBySide(const std::vector<core::Ref<Part>> &parts, float gap, double scale)
{
    const std::vector<FloatRect> frames = sheetFrames(parts, gap);
    // Starting from the margin gives an empty list a sheet of 8 by 8 points.
    float width = margin, height = margin;
    for (const FloatRect &frame : frames) {
        width = std::max(width, frame.maxX());
        height = std::max(height, frame.maxY());
    }
    ui::ImageContext sheet({double(width + margin), double(height + margin)}, true, scale,
                           Qt::white);
    for (size_t i = 0; i < parts.size(); ++i) {
        ui::Color::colorWithDeviceRedGreenBlueAlpha(0.55, 0.7, 1.0, 1.0)->set();
        ui::FrameRectWithWidth(frames[i].toRect(), 0.5);
        parts[i]->drawWithFrameInView(frames[i]);
    }
    return sheet.takeImage();
}

} // namespace tessaline
