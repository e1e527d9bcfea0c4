#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QString>
#include <QStringList>

namespace core {
class Notification;
}

namespace ui {
class Image;
class Pasteboard;
} // namespace ui

namespace panelore {

class FBContainerView;

// The optional questions a container view asks its delegate; each default answers as a
// delegate without the operation. The deletion itself is the delegate's action "delete:"
// (a registered operation, as menu actions are): a delegate that does not answer it is
// not asked to delete.
class PANELORE_EXPORT FBContainerViewDelegate
{
public:
    FBContainerViewDelegate() = default;
    FBContainerViewDelegate(const FBContainerViewDelegate &) = default;
    FBContainerViewDelegate &operator=(const FBContainerViewDelegate &) = default;
    virtual ~FBContainerViewDelegate();

    // The title and icon of an item; null and nil leave them to the item.
    [[nodiscard]] virtual QString containerViewTitleForItem(FBContainerView *view,
                                                            const core::Id &item);
    [[nodiscard]] virtual core::Ref<ui::Image> containerViewImageForItem(FBContainerView *view,
                                                                         const core::Id &item);
    // The user changed the view's selection ("ContainerViewSelectionDidChangeNotification",
    // object the view).
    virtual void containerViewSelectionDidChange(core::Notification *notification);
    // Whether an item view may pass a deletion on to the view; NO by default.
    [[nodiscard]] virtual bool isDeleteEnabled();
    // The types the view's items are dragged out as; none by default, which drags nothing.
    [[nodiscard]] virtual QStringList pboardTypes();
    // Data of a declared type that the drag handler left out, asked for when it is read.
    virtual void pasteboardProvideDataForType(ui::Pasteboard *pasteboard, const QString &type);
};

} // namespace panelore
