/*
 * Connects two buttons of a preferences page to two integer user defaults. The stored values are
 * loaded into the buttons when the preferences become key and written back when they resign it; in
 * between, a change lives only in the button states. The initial values are supplied separately,
 * through the dictionary that registerDefaults fills.
 */
#include "GeneralPreferencesPageController.h"

#include "ui_GeneralPreferencesPage.h"

#include <interfacekit/base/Panelore.h>

#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/View.h>
#include <platform/ui/controls/Button.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/system/UserDefaults.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>

namespace panelore {

// The outlet setters are registered by text name and cast the object they receive to the view or
// button type.
CORE_DEFINE_CLASS(GeneralPreferencesPageController, core::Object,
                  "GeneralPreferencesPageController")
{
    c.classMethod("controller",
                  [] { return core::Id(GeneralPreferencesPageController::controller()); });
    c.method("setView:", [](GeneralPreferencesPageController &o, const core::Id &v) {
        o.setView(core::cast<ui::View>(v));
    });
    c.method("setContainerViewCell:", [](GeneralPreferencesPageController &o, const core::Id &v) {
        o.setContainerViewCell(core::cast<ui::Button>(v));
    });
    c.method("setListViewCell:", [](GeneralPreferencesPageController &o, const core::Id &v) {
        o.setListViewCell(core::cast<ui::Button>(v));
    });
    c.method("title", [](GeneralPreferencesPageController &o) { return o.title(); });
}

namespace {

// The page name here must equal the one controller() loads, and the owner name the registered
// class name.
const ui::NibRegistrar generalPage("GeneralPreferencesPage", "GeneralPreferencesPageController",
                                   &ui::designerWidgets<Ui::GeneralPreferencesPage>);

// Loading, saving and the initial values share these keys. Changing a string would leave values
// already stored under the old one unread.
const QString showContainerView = QStringLiteral("showContainerView");
const QString showListView = QStringLiteral("showListView");

} // namespace

GeneralPreferencesPageController::GeneralPreferencesPageController() = default;

GeneralPreferencesPageController::~GeneralPreferencesPageController() = default;

core::Ref<GeneralPreferencesPageController> GeneralPreferencesPageController::controller()
{
    auto page = core::make<GeneralPreferencesPageController>();
    // Each page gets its own view and buttons from this load, so two pages have only the stored
    // settings in common.
    ui::loadNibNamed(QStringLiteral("GeneralPreferencesPage"), page.get());
    return page;
}

QString GeneralPreferencesPageController::title()
{
    return Panelore::localizedString(QStringLiteral("General"));
}

ui::View *GeneralPreferencesPageController::pageView()
{
    // Lends the view without passing on ownership; it is null while the outlet is unset.
    return _view.get();
}

void GeneralPreferencesPageController::preferencesDidBecomeKey()
{
    // Read anew each time, so a setting changed elsewhere since the last visit shows up. A missing
    // button skips its own setting and leaves the other one working.
    core::UserDefaults *settings = core::UserDefaults::standardUserDefaults();
    if (_containerViewCell)
        _containerViewCell->setState(int(settings->integerForKey(showContainerView)));
    if (_listViewCell)
        _listViewCell->setState(int(settings->integerForKey(showListView)));
}

void GeneralPreferencesPageController::preferencesDidResignKey()
{
    // Both states are written whether or not the user changed them, so a value altered elsewhere
    // while the page was key is overwritten.
    core::UserDefaults *settings = core::UserDefaults::standardUserDefaults();
    if (_containerViewCell)
        settings->setIntegerForKey(_containerViewCell->state(), showContainerView);
    if (_listViewCell)
        settings->setIntegerForKey(_listViewCell->state(), showListView);
}

void GeneralPreferencesPageController::registerDefaults(core::MutableDictionary *defaults)
{
    // Only adds to the caller's dictionary, which must not be null; no stored setting is touched
    // here. The numbers are wrapped because the dictionary holds objects.
    defaults->setObjectForKey(core::Number::withInt(0), showContainerView);
    defaults->setObjectForKey(core::Number::withInt(1), showListView);
}

} // namespace panelore
