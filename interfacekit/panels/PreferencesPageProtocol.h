#pragma once

#include <interfacekit/PaneloreExport.h>

#include <QString>

namespace core {
class MutableDictionary;
}

namespace ui {
class View;
}

namespace panelore {

// What a page of the shared preferences window provides. Page classes also answer the
// class operation "controller" (a new page), by which the libraries make them.
class PANELORE_EXPORT PreferencesPageProtocol
{
public:
    PreferencesPageProtocol() = default;
    PreferencesPageProtocol(const PreferencesPageProtocol &) = default;
    PreferencesPageProtocol &operator=(const PreferencesPageProtocol &) = default;
    virtual ~PreferencesPageProtocol();

    // The title of the page's item in the window's pop-up.
    [[nodiscard]] virtual QString title() = 0;
    // The view the window shows; the page keeps owning it.
    [[nodiscard]] virtual ui::View *pageView() = 0;
    // The controls take the values of the settings.
    virtual void preferencesDidBecomeKey() = 0;
    // The settings take the values of the controls.
    virtual void preferencesDidResignKey() = 0;
    // Adds the page's settings with their factory values.
    virtual void registerDefaults(core::MutableDictionary *defaults) = 0;
};

} // namespace panelore
