/*
 * Moves five texts between the settings and their text fields. fields() pairs the fields with
 * their setting keys, and both directions walk that list: the fields are filled when the
 * preferences window becomes key and stored when it resigns key. setDefaults() instead writes the
 * factory values into the settings at once and then refills the fields the same way.
 */
#include "LaTeXPreferencesPageController.h"

#include "PreferencesPages_p.h"
#include "ui_LaTeXPreferencesPage.h"

#include <document/model/TessalineBundle_p.h>
#include <document/settings/FBUserDefaults.h>
#include <document/settings/FactorySettings.h>

#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>
#include <platform/ui/app/NibLoading.h>

namespace tessaline {

CORE_DEFINE_CLASS(LaTeXPreferencesPageController, core::Object, "LaTeXPreferencesPageController")
{
    using Page = LaTeXPreferencesPageController;
    c.classMethod("controller", [] { return core::Id(Page::controller()); });
    PREFERENCES_PAGE_OUTLET(Page, "setView:", setView, ui::View);
    PREFERENCES_PAGE_OUTLET(Page, "setSectionLabelField:", setSectionLabelField, ui::TextField);
    PREFERENCES_PAGE_OUTLET(Page, "setFormulaLabelField:", setFormulaLabelField, ui::TextField);
    PREFERENCES_PAGE_OUTLET(Page, "setFigureLabelField:", setFigureLabelField, ui::TextField);
    PREFERENCES_PAGE_OUTLET(Page, "setFigurePlacementField:", setFigurePlacementField,
                            ui::TextField);
    PREFERENCES_PAGE_OUTLET(Page, "setFigureOptionsField:", setFigureOptionsField, ui::TextField);
    c.method("setDefaults:", &Page::setDefaults);
    c.method("title", [](Page &o) { return o.title(); });
}

namespace {
const ui::NibRegistrar latexPage("LaTeXPreferencesPage", "LaTeXPreferencesPageController",
                                 &ui::designerWidgets<Ui::LaTeXPreferencesPage>);
} // namespace

LaTeXPreferencesPageController::LaTeXPreferencesPageController() = default;

LaTeXPreferencesPageController::~LaTeXPreferencesPageController() = default;

core::Ref<LaTeXPreferencesPageController> LaTeXPreferencesPageController::controller()
{
    // The new page's fields are not filled from the settings here; that waits for
    // preferencesDidBecomeKey().
    auto page = core::make<LaTeXPreferencesPageController>();
    ui::loadNibNamed(QStringLiteral("LaTeXPreferencesPage"), page.get());
    return page;
}

QString LaTeXPreferencesPageController::title()
{
    return tessalineLocalizedString(QStringLiteral("LaTeX"));
}

ui::View *LaTeXPreferencesPageController::pageView()
{
    return _view.get();
}

std::vector<std::pair<ui::TextField *, QString>> LaTeXPreferencesPageController::fields() const
{
    // One more pair here is enough for a new field to be both shown and stored. The pointers are
    // borrowed from the outlets and are null for those not connected, so callers test them before
    // use. The list is built afresh on each call and follows a replaced outlet.
    return {{_sectionLabelField.get(), QStringLiteral("latex_sectionLabel")},
            {_formulaLabelField.get(), QStringLiteral("latex_formulaLabel")},
            {_figureLabelField.get(), QStringLiteral("latex_figureLabel")},
            {_figurePlacementField.get(), QStringLiteral("latex_figurePlacement")},
            {_figureOptionsField.get(), QStringLiteral("latex_figureOptions")}};
}

void LaTeXPreferencesPageController::preferencesDidBecomeKey()
{
    FBUserDefaults *settings = FBUserDefaults::standardUserDefaults();
    // Reading here again on each visit picks up settings changed elsewhere since the last one.
    for (const auto &[field, key] : fields())
        if (field)
            field->setStringValue(core::textOf(settings->objectForKey(key)));
}

void LaTeXPreferencesPageController::preferencesDidResignKey()
{
    FBUserDefaults *settings = FBUserDefaults::standardUserDefaults();
    // The text is stored unchecked, and an emptied field is stored as well, not skipped. A setting
    // whose field is not connected keeps its value.
    for (const auto &[field, key] : fields())
        if (field)
            settings->setObjectForKey(core::str(field->stringValue()), key);
}

void LaTeXPreferencesPageController::registerDefaults(core::MutableDictionary *defaults)
{
    defaults->addEntriesFromDictionary(latexPageFactoryValues());
}

void LaTeXPreferencesPageController::setDefaults(const core::Id &)
{
    // Collecting the values through registerDefaults() keeps the button and the registered
    // defaults on one source. The dictionary starts empty, so the loop writes this page's keys and
    // no others.
    auto defaults = core::MutableDictionary::with();
    registerDefaults(defaults.get());
    FBUserDefaults *settings = FBUserDefaults::standardUserDefaults();
    for (const auto &entry : *defaults)
        settings->setObjectForKey(entry.value, core::textOf(entry.key));
    // Must come after the loop. Without it the fields would keep their old texts, and
    // preferencesDidResignKey() would write those back over the factory values.
    preferencesDidBecomeKey();
}

} // namespace tessaline
