/*
 * Lets the user pick the program file of the selected filter entry; the list itself is handled by
 * the base class. controller() loads the interface, labels the two kinds and shows the selection.
 * A file chosen in setPath() must pass the executable check before takePath() receives it, and
 * updateInfo() brings the kind and path of the selected entry back into the controls.
 */
#include "FilterPreferencesPageController.h"

#include "ListFactoryValues.h"
#include "ui_FilterPreferencesPage.h"

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/TextField.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/values/String.h>

namespace tessaline {

CORE_DEFINE_CLASS(FilterPreferencesPageController, ListPreferencesPageController,
                  "FilterPreferencesPageController")
{
    c.classMethod("controller",
                  [] { return core::Id(FilterPreferencesPageController::controller()); });
    c.method("setMatrix:", [](FilterPreferencesPageController &o, const core::Id &v) {
        o.setMatrix(core::cast<ui::Matrix>(v));
    });
    c.method("setPath:", &FilterPreferencesPageController::setPath);
}

namespace {

// Ties the interface name to its generated widgets and owner class. The first name must equal the
// one controller() passes to loadNibNamed().
const ui::NibRegistrar filterPage("FilterPreferencesPage", "FilterPreferencesPageController",
                                  &ui::designerWidgets<Ui::FilterPreferencesPage>);

} // namespace

FilterPreferencesPageController::FilterPreferencesPageController() = default;

FilterPreferencesPageController::~FilterPreferencesPageController() = default;

core::Ref<FilterPreferencesPageController> FilterPreferencesPageController::controller()
{
    auto page = core::make<FilterPreferencesPageController>();
    ui::loadNibNamed(QStringLiteral("FilterPreferencesPage"), page.get());
    // Needs the matrix that loading has just connected. "PDF" comes first because it is kind 0,
    // and "PostScript" is kind 1.
    page->setUpKindChoice(page->_matrix.get(), QStringLiteral("PDF"), QStringLiteral("PostScript"));
    page->updateInfo();
    return page;
}

QString FilterPreferencesPageController::settingKey() const
{
    return QStringLiteral("filters");
}

QString FilterPreferencesPageController::titleKey() const
{
    return QStringLiteral("Filters");
}

core::Ref<core::Array> FilterPreferencesPageController::factoryValue() const
{
    return filtersFactoryValue(*core::Bundle::mainBundle());
}

core::Ref<core::Array> FilterPreferencesPageController::checkedFilters(const core::Array &filters)
{
    // The qualification is essential: a bare checkedFilters would find this member first and call
    // itself without end.
    return tessaline::checkedFilters(filters);
}

void FilterPreferencesPageController::setPath(const core::Id &)
{
    const QString path =
        choosePath(QStringLiteral("File"), QStringLiteral("Select a filter"), false);
    // Nothing was chosen, so this ends quietly, without the alert below.
    if (path.isEmpty())
        return;
    // The check comes before takePath(), so a refused file leaves the entry with its former path.
    // The alert offers a single button, the other two titles being empty.
    if (!isExecutableFile(path)) {
        ui::runAlertPanel(core::InstallPaths::processName(),
                          localized(QStringLiteral("FileMustBeExecutable")),
                          localized(QStringLiteral("OK")), QString(), QString());
        return;
    }
    takePath(path);
}

void FilterPreferencesPageController::updateInfo()
{
    // The entry is null when nothing is selected; the helpers below are given that null pointer as
    // it is.
    const auto entry = selectedEntry();
    showKindOf(entry.get());
    if (pathField())
        pathField()->setStringValue(textOf(entry.get(), QStringLiteral("path")));
}

} // namespace tessaline
