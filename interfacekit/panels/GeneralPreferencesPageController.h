#pragma once

#include <interfacekit/PaneloreExport.h>

#include "PreferencesPageProtocol.h"

#include <platform/core/runtime/Object.h>
#include <platform/ui/app/View.h>
#include <platform/ui/controls/Button.h>

namespace ui {
class Button;
class View;
} // namespace ui

namespace panelore {

// The kit's own preferences page: two switches for the database windows shown at start-up,
// the settings "showContainerView" (the icon window, factory value 0) and "showListView"
// (the list window, factory value 1), integers used as flags. Each page comes from the
// interface file "GeneralPreferencesPage".
class PANELORE_EXPORT GeneralPreferencesPageController : public core::Object,
                                                         public PreferencesPageProtocol
{
    CORE_OBJECT(GeneralPreferencesPageController)
public:
    GeneralPreferencesPageController();
    ~GeneralPreferencesPageController() override;

    // A new page on every call; the caller keeps it.
    static core::Ref<GeneralPreferencesPageController> controller();

    QString title() override;
    ui::View *pageView() override;
    void preferencesDidBecomeKey() override;
    void preferencesDidResignKey() override;
    void registerDefaults(core::MutableDictionary *defaults) override;

    // Outlets of the interface file.
    [[nodiscard]] ui::View *view() const { return _view.get(); }
    void setView(const core::Ref<ui::View> &view) { _view = view; }
    [[nodiscard]] ui::Button *containerViewCell() const { return _containerViewCell.get(); }
    void setContainerViewCell(const core::Ref<ui::Button> &cell) { _containerViewCell = cell; }
    [[nodiscard]] ui::Button *listViewCell() const { return _listViewCell.get(); }
    void setListViewCell(const core::Ref<ui::Button> &cell) { _listViewCell = cell; }

private:
    core::Ref<ui::View> _view;
    core::Ref<ui::Button> _containerViewCell;
    core::Ref<ui::Button> _listViewCell;
};

} // namespace panelore
