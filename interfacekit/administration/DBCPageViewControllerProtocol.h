#pragma once

#include <interfacekit/PaneloreExport.h>

#include <QString>

namespace ui {
class View;
}

namespace panelore {

// A page of the administration window: its tab's title, the view the tab shows, and the
// notices that it was chosen or left.
class PANELORE_EXPORT DBCPageViewControllerProtocol
{
public:
    DBCPageViewControllerProtocol() = default;
    DBCPageViewControllerProtocol(const DBCPageViewControllerProtocol &) = default;
    DBCPageViewControllerProtocol &operator=(const DBCPageViewControllerProtocol &) = default;
    virtual ~DBCPageViewControllerProtocol();

    [[nodiscard]] virtual QString title() const = 0;
    [[nodiscard]] virtual ui::View *pageView() const = 0;
    virtual void activate() = 0;
    virtual void deactivate() = 0;
};

} // namespace panelore
