#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QString>

namespace ui {
class Image;
}

namespace panelore {

// What an item of a container view may answer: its title and icon, shown by its item view,
// and the news of a double click on it. Each default answers as an item without the
// operation: a null title and a nil icon (the view then shows its own), nothing done.
class PANELORE_EXPORT FBItemViewItemProtocol
{
public:
    FBItemViewItemProtocol() = default;
    FBItemViewItemProtocol(const FBItemViewItemProtocol &) = default;
    FBItemViewItemProtocol &operator=(const FBItemViewItemProtocol &) = default;
    virtual ~FBItemViewItemProtocol();

    [[nodiscard]] virtual QString itemTitle();
    [[nodiscard]] virtual core::Ref<ui::Image> itemImage();
    virtual void itemDoubleClicked();
};

} // namespace panelore
