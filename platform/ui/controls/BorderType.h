#pragma once

namespace ui {

// The border of a scroll view or a box, the platform's values.
enum class BorderType
{
    NoBorder = 0,
    LineBorder = 1,
    BezelBorder = 2,
    GrooveBorder = 3
};

// How wide the border is drawn.
inline double borderWidthOf(BorderType type)
{
    switch (type) {
    case BorderType::NoBorder:
        return 0;
    case BorderType::LineBorder:
        return 1;
    case BorderType::BezelBorder:
    case BorderType::GrooveBorder:
        return 2;
    }
    return 0;
}

} // namespace ui
