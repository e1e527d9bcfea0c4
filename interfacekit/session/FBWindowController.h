#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Object.h>

#include <QString>
#include <platform/ui/app/Window.h>

namespace core {
class Notification;
}

namespace keelstone {
class FBEditingContext;
}

namespace ui {
class Window;
}

namespace panelore {

class FBConnectionController;

// The base of every window controller of a session: it loads its window from an interface
// file (outlet "mainWin", whose delegate it is), owns the window's own editing context,
// mirrors the window's edited mark and asks before an edited window closes. Within the
// first second after its window first became key the window refuses to close. The session
// holds its window controllers; a controller holds its session until it leaves it.
//
// Closing: the edit in progress ends first (its text is written back), then an edited
// window asks to save; once the window closed, shutdown runs after the current event: the
// editing context is shut down and the controller leaves its session.
class PANELORE_EXPORT FBWindowController : public core::Object
{
    CORE_OBJECT(FBWindowController)
public:
    FBWindowController();
    // Cancels pending requests, orders the window out and lets it go, and shuts down a
    // context still held.
    ~FBWindowController() override;

    // Loads the interface file with the controller as owner and positions the window; NO
    // when the file gives no window.
    virtual bool initWithNibNamed(const QString &name);
    // Places the window beside the others, its delegate detached during the move.
    virtual void positionWindow();

    virtual void setConnectionController(FBConnectionController *connectionController);
    [[nodiscard]] FBConnectionController *connectionController() const
    {
        return _connectionController.get();
    }
    // The window's editing context on the session's database model, with the meta
    // controller's connection dictionary (the session's login).
    void createEditingContext();
    [[nodiscard]] const core::Ref<keelstone::FBEditingContext> &editingContext() const
    {
        return _editingContext;
    }
    [[nodiscard]] ui::Window *mainWin() const { return _mainWin.get(); }
    void setMainWin(const core::Ref<ui::Window> &window) { _mainWin = window; }
    virtual void showMainWin();

    void setDocumentEdited(bool flag);
    [[nodiscard]] bool isDocumentEdited() const;
    // YES here; subclasses save their editing context.
    virtual bool save();
    virtual void shutdown();

    // The window's delegate.
    virtual void windowDidBecomeKey(const core::Ref<core::Notification> &notification);
    virtual void windowDidResignKey(const core::Ref<core::Notification> &notification);
    virtual void windowWillClose(const core::Ref<core::Notification> &notification);
    virtual bool windowShouldClose(const core::Id &sender);
    void enableWindowClose();
    [[nodiscard]] bool windowCloseEnabled() const { return _windowCloseEnabled; }

protected:
    core::Ref<ui::Window> _mainWin;
    core::Ref<FBConnectionController> _connectionController;
    core::Ref<keelstone::FBEditingContext> _editingContext;
    bool _windowCloseEnabled = false;

private:
    bool _closeEnabling = false;
};

} // namespace panelore
