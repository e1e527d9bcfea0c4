/*
 * Runs the shared preferences window, whose content comes from page objects appended through
 * addPage. The pop-up lists the pages in the order of the page vector, so the selected index alone
 * decides whose view goes into the box. The window's key changes drive the data: on becoming key
 * the pages load their controls, on resigning key they store them and the user defaults are
 * synchronized. The outlets may be null, so the methods test them before use.
 */
#include "PreferencesController.h"

#include "PreferencesPageProtocol.h"
#include "ui_Preferences.h"

#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Box.h>
#include <platform/ui/controls/PopUpButton.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/system/UserDefaults.h>
#include <platform/core/values/Dictionary.h>

namespace panelore {

CORE_DEFINE_CLASS(PreferencesController, core::Object, "PreferencesController")
{
    c.classMethod("sharedController",
                  [] { return core::Id(PreferencesController::sharedController()); });
    c.method("setMainWin:", [](PreferencesController &o, const core::Id &v) {
        o.setMainWin(core::cast<ui::Window>(v));
    });
    c.method("setBox:",
             [](PreferencesController &o, const core::Id &v) { o.setBox(core::cast<ui::Box>(v)); });
    c.method("setPopUp:", [](PreferencesController &o, const core::Id &v) {
        o.setPopUp(core::cast<ui::PopUpButton>(v));
    });
    c.method("addPage:", &PreferencesController::addPage);
    c.method("showMainWin:", &PreferencesController::showMainWin);
    c.method("setContents:", &PreferencesController::setContents);
    c.method("setDefaults:", &PreferencesController::setDefaults);
    c.method("registerDefaults", &PreferencesController::registerDefaults);
    c.method("windowDidBecomeKey:", &PreferencesController::windowDidBecomeKey);
    c.method("windowDidResignKey:", &PreferencesController::windowDidResignKey);
}

PreferencesPageProtocol::~PreferencesPageProtocol() = default;

namespace {

const ui::NibRegistrar preferencesFile("Preferences", "PreferencesController",
                                       &ui::designerWidgets<Ui::Preferences>);

// Never freed: its window must not outlive the application object.
core::Ref<PreferencesController> &shared()
{
    static auto *controller = new core::Ref<PreferencesController>();
    return *controller;
}

} // namespace

PreferencesController::PreferencesController() = default;

PreferencesController::~PreferencesController() = default;

core::Ref<PreferencesController> PreferencesController::sharedController()
{
    if (!shared()) {
        // Stored before the interface file loads, so that a call to sharedController during
        // loading gets this object instead of making a second one.
        shared() = core::make<PreferencesController>();
        ui::loadNibNamed(QStringLiteral("Preferences"), shared().get());
    }
    return shared();
}

PreferencesPageProtocol *PreferencesController::pageOf(const core::Id &page)
{
    // Null for an object that does not implement the protocol. addPage asserts against that before
    // storing, and the loops over _pages rely on it when they use the result unchecked.
    return dynamic_cast<PreferencesPageProtocol *>(page.get());
}

void PreferencesController::addPage(const core::Id &page)
{
    CORE_ASSERT(pageOf(page) != nullptr);
    _pages.push_back(page);
    updateAfterPageModification();
}

void PreferencesController::updateAfterPageModification()
{
    if (!_popUp)
        return;
    // setContents uses an item's index as an index into _pages, so the items have to stand in
    // vector order, one for each page.
    _popUp->removeAllItems();
    for (const core::Id &page : _pages)
        _popUp->addItemWithTitle(pageOf(page)->title());
}

void PreferencesController::showMainWin(const core::Id &)
{
    // The box is filled before the window comes forward. The pop-up is passed as the sender
    // because setContents reads the index from its sender.
    setContents(core::Id(_popUp));
    if (_mainWin)
        _mainWin->makeKeyAndOrderFront(nullptr);
}

void PreferencesController::setContents(const core::Id &sender)
{
    const auto popUp = core::cast<ui::PopUpButton>(sender);
    if (!popUp || !_box)
        return;
    const long index = popUp->indexOfSelectedItem();
    // With three pages the indexes 0 to 2 pass; -1 or 3 leaves the box with the view it has.
    if (index < 0 || index >= long(_pages.size()))
        return;
    _box->setContentView(core::Ref<ui::View>(pageOf(_pages[size_t(index)])->pageView()));
}

void PreferencesController::windowDidBecomeKey(const core::Id &)
{
    // The hidden pages load too, because setContents swaps views without asking a page to reload.
    for (const core::Id &page : _pages)
        pageOf(page)->preferencesDidBecomeKey();
}

void PreferencesController::windowDidResignKey(const core::Id &)
{
    for (const core::Id &page : _pages)
        pageOf(page)->preferencesDidResignKey();
    // Comes after the loop so that it covers what the pages have just stored.
    core::UserDefaults::standardUserDefaults()->synchronize();
}

void PreferencesController::registerDefaults()
{
    // Covers the pages present at this moment; addPage does not register anything, so a page added
    // later needs another call.
    auto defaults = core::MutableDictionary::with();
    for (const core::Id &page : _pages)
        pageOf(page)->registerDefaults(defaults.get());
    core::UserDefaults::standardUserDefaults()->registerDefaults(defaults);
}

void PreferencesController::setDefaults(const core::Id &)
{
    // The same page method as in registerDefaults, but the collected entries are written as
    // settings and replace the present values of those keys. Keys that no page supplies stay as
    // they are.
    auto defaults = core::MutableDictionary::with();
    for (const core::Id &page : _pages)
        pageOf(page)->registerDefaults(defaults.get());
    core::UserDefaults *settings = core::UserDefaults::standardUserDefaults();
    for (const auto &entry : *defaults)
        settings->setObjectForKey(entry.value, core::textOf(entry.key));
    // Without this reload the controls would keep their earlier values, and windowDidResignKey
    // would store those over the restored ones.
    for (const core::Id &page : _pages)
        pageOf(page)->preferencesDidBecomeKey();
}

void PreferencesController::setMinSize(core::Size size)
{
    if (_mainWin)
        _mainWin->setMinSize(size);
}

} // namespace panelore
