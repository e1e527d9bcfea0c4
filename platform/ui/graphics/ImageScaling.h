#pragma once

namespace ui {

// How an image meets a rectangle it does not fit (an image cell's, an attachment's in a
// line); the platform's values.
enum class ImageScaling
{
    ProportionallyDown = 0,
    AxesIndependently = 1,
    None = 2,
    ProportionallyUpOrDown = 3
};

} // namespace ui
