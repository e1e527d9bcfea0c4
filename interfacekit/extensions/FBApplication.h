#pragma once

#include <interfacekit/PaneloreExport.h>

namespace ui {
class Window;
}

namespace panelore {

// Where new windows go.
class PANELORE_EXPORT FBApplication
{
public:
    FBApplication() = delete;

    // Among the other visible windows that can become key and main, the one farthest right
    // (its origin's x above 0) is the reference: the window goes 80 points right of it and
    // 60 lower (y minus 60, the platform's y growing upward). Without one it stays put.
    static void positionNewWindow(ui::Window *window);
};

} // namespace panelore
