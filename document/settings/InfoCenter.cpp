/*
 * Fills the shared preferences window with its pages and has it register their defaults, and holds
 * one process-wide flag beside that. Pages are found by class name at run time, so this code needs
 * none of their headers. The pages must be added before the window registers, because the defaults
 * come from them.
 */
#include "InfoCenter.h"

#include <interfacekit/panels/PreferencesController.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>

namespace tessaline {

CORE_DEFINE_CLASS(InfoCenter, core::Object, "InfoCenter")
{
    c.classMethod("registerDefaults", &InfoCenter::registerDefaults);
}

InfoCenter *InfoCenter::sharedCenter()
{
    static const core::Ref<InfoCenter> shared = core::make<InfoCenter>();
    return shared.get();
}

void InfoCenter::registerDefaults()
{
    // The page classes come from several folders of the library and from Panelore: each is
    // made by its class operation "controller", by name.
    static const char *const pageClasses[] = {
        "GeneralPreferencesPageController",       "LaTeXPreferencesPageController",
        "HTMLPreferencesPageController",          "MacroPreferencesPageController",
        "DocumentClassPreferencesPageController", "BibStylePreferencesPageController",
        "FilterPreferencesPageController",        "MiscellaneousPreferencesPageController"};
    static bool pagesAdded = false;
    const core::Ref<panelore::PreferencesController> preferences =
        panelore::PreferencesController::sharedController();
    if (!pagesAdded) {
        // Set before the loop, so a page missing on the first call is not tried again later.
        pagesAdded = true;
        for (const char *name : pageClasses) {
            core::Class *pageClass = core::Class::named(QString::fromLatin1(name));
            if (!pageClass) {
                core::Log::warning(
                    QStringLiteral("No preference page %1").arg(QLatin1String(name)));
                continue;
            }
            preferences->addPage(pageClass->perform("controller").object());
        }
    }
    // Runs on each call, also when the pages are already in place.
    preferences->registerDefaults();
}

} // namespace tessaline
