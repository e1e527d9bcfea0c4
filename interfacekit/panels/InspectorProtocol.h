#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QString>

namespace ui {
class View;
}

namespace panelore {

// What an inspector answers to the shared inspector panel. Inspector classes are core
// objects made by name with their default constructor (the application registers them by
// name for its client classes). Further actions an inspector wants from menus and the
// panel's buttons (validateMenuItem:, cut:, delete: and its own) are registered operations
// that reach it through the panel. The optional operations' defaults answer as an
// inspector without them.
class PANELORE_EXPORT InspectorProtocol
{
public:
    InspectorProtocol() = default;
    InspectorProtocol(const InspectorProtocol &) = default;
    InspectorProtocol &operator=(const InspectorProtocol &) = default;
    virtual ~InspectorProtocol();

    // The view the panel shows; the inspector keeps owning it.
    [[nodiscard]] virtual ui::View *inspectorView() = 0;
    // Shows the client (nil: none).
    virtual void activateClient(const core::Id &client) = 0;
    // Shows the client with the user information; NO (the default) when the inspector takes
    // clients through activateClient alone.
    virtual bool activateClientUserInfo(const core::Id &client, const core::Id &userInfo);
    virtual void deactivate() = 0;
    [[nodiscard]] virtual core::Id client() = 0;
    // The inspector's pages are tagged; the panel keeps the same page in front as the user
    // moves between clients.
    [[nodiscard]] virtual long tagOfCurrentPage() = 0;
    virtual void showPageWithTag(long tag) = 0;
    // The panel's title is "<title> Inspector"; null (the default) titles it by the client's
    // class name.
    [[nodiscard]] virtual QString title();
    // The first (attributes) and second (connections) page; nothing by default.
    virtual void showFirstPage();
    virtual void showSecondPage();
};

} // namespace panelore
