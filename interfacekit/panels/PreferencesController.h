#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/values/Geometry.h>

#include <vector>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Box.h>
#include <platform/ui/controls/PopUpButton.h>

namespace ui {
class Box;
class PopUpButton;
class Window;
} // namespace ui

namespace panelore {

class PreferencesPageProtocol;

// The one preferences window of the process: a pop-up of the pages that the libraries add,
// in the order added, and a box that shows the chosen page's view. The pages load their
// controls from the settings whenever the window becomes key and write them back whenever
// it resigns key, after which the settings are written to disk. The window comes from the
// interface file "Preferences" (frame name "Preferences"), loaded on first use; the
// controller, its window and its pages live for the rest of the process.
class PANELORE_EXPORT PreferencesController : public core::Object
{
    CORE_OBJECT(PreferencesController)
public:
    PreferencesController();
    ~PreferencesController() override;

    static core::Ref<PreferencesController> sharedController();

    // Appends a page (an object that is a PreferencesPageProtocol; anything else raises)
    // and refills the pop-up.
    void addPage(const core::Id &page);
    // The pop-up's items become the pages' titles, in order.
    void updateAfterPageModification();
    // Shows the page chosen in the pop-up, then brings the window up as key.
    void showMainWin(const core::Id &sender);
    // The pop-up's action: the box shows the page at the pop-up's selected index.
    void setContents(const core::Id &sender);
    // The window's delegate calls.
    void windowDidBecomeKey(const core::Id &notification);
    void windowDidResignKey(const core::Id &notification);
    // The pages' factory values become the settings' registered defaults.
    void registerDefaults();
    // Restores the factory values: writes each page's values into the settings, then the
    // pages show them.
    void setDefaults(const core::Id &sender);
    void setMinSize(core::Size size);

    // Outlets of the interface file.
    [[nodiscard]] ui::Window *mainWin() const { return _mainWin.get(); }
    void setMainWin(const core::Ref<ui::Window> &window) { _mainWin = window; }
    [[nodiscard]] ui::Box *box() const { return _box.get(); }
    void setBox(const core::Ref<ui::Box> &box) { _box = box; }
    [[nodiscard]] ui::PopUpButton *popUp() const { return _popUp.get(); }
    void setPopUp(const core::Ref<ui::PopUpButton> &popUp) { _popUp = popUp; }

    [[nodiscard]] const std::vector<core::Id> &pages() const { return _pages; }

private:
    [[nodiscard]] static PreferencesPageProtocol *pageOf(const core::Id &page);

    core::Ref<ui::Window> _mainWin;
    core::Ref<ui::Box> _box;
    core::Ref<ui::PopUpButton> _popUp;
    std::vector<core::Id> _pages;
};

} // namespace panelore
