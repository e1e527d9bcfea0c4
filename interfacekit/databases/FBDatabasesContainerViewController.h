#pragma once

#include <interfacekit/views/FBContainerView.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/TextField.h>

#include "FBDatabasesViewController.h"

#include <interfacekit/views/FBContainerViewDataSourceProtocol.h>

namespace ui {
class TextField;
class Window;
} // namespace ui

namespace panelore {

class FBContainerView;

// The icon window of the monitored databases: the database controllers themselves are the
// items of a container view that replaces the window's content (interface file
// "DatabasesContainerView", frame name "DatabasesContainerView").
class PANELORE_EXPORT FBDatabasesContainerViewController : public FBDatabasesViewController,
                                                           public FBContainerViewDataSourceProtocol
{
    CORE_OBJECT(FBDatabasesContainerViewController)
public:
    FBDatabasesContainerViewController();
    ~FBDatabasesContainerViewController() override;

    void showMainWin(const core::Id &sender) override;
    void updateDisplayObjects() override;
    core::Ref<core::Array> containerItems() override;
    [[nodiscard]] core::Ref<FBDatabaseController> selectedDatabaseController() const override;
    [[nodiscard]] std::vector<core::Ref<FBDatabaseController>>
    selectedDatabaseControllers() const override;
    [[nodiscard]] bool isVisible() const override;
    [[nodiscard]] bool validateMenuItem(ui::MenuItem *item) const override;
    void sizeToFit(const core::Id &sender);

    // Outlets of the interface file.
    [[nodiscard]] ui::Window *mainWin() const { return _mainWin.get(); }
    void setMainWin(const core::Ref<ui::Window> &window) { _mainWin = window; }
    [[nodiscard]] ui::TextField *bgColorTextField() const { return _bgColorTextField.get(); }
    void setBgColorTextField(const core::Ref<ui::TextField> &f) { _bgColorTextField = f; }
    [[nodiscard]] FBContainerView *containerView() const { return _containerView.get(); }
    void setContainerView(const core::Ref<FBContainerView> &view) { _containerView = view; }

private:
    core::Ref<ui::Window> _mainWin;
    core::Ref<ui::TextField> _bgColorTextField;
    core::Ref<FBContainerView> _containerView;
    // Takes the container view's delete: for the controller without the view retaining it.
    core::Ref<core::Object> _deleteRelay;
};

} // namespace panelore
