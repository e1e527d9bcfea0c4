#include "BibStylePreferencesPageController.h"

#include "PreferencesPages_p.h"
#include "ui_BibStylePreferencesPage.h"

#include <document/model/TessalineBundle_p.h>
#include <document/settings/FBUserDefaults.h>
#include <document/settings/FactorySettings.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/OpenPanel.h>

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace tessaline {

CORE_DEFINE_CLASS(BibStylePreferencesPageController, core::Object,
                  "BibStylePreferencesPageController")
{
    using Page = BibStylePreferencesPageController;
    c.classMethod("controller", [] { return core::Id(Page::controller()); });
    PREFERENCES_PAGE_OUTLET(Page, "setView:", setView, ui::View);
    PREFERENCES_PAGE_OUTLET(Page, "setTableView:", setTableView, ui::TableView);
    PREFERENCES_PAGE_OUTLET(Page, "setPackagePopUp:", setPackagePopUp, ui::PopUpButton);
    PREFERENCES_PAGE_OUTLET(Page, "setStylePopUp:", setStylePopUp, ui::PopUpButton);
    PREFERENCES_PAGE_OUTLET(Page, "setOptionsField:", setOptionsField, ui::TextField);
    c.method("add:", &Page::add);
    c.method("remove:", &Page::remove);
    c.method("packagePopUpClicked:", &Page::packagePopUpClicked);
    c.method("stylePopUpClicked:", &Page::stylePopUpClicked);
    c.method("controlTextDidChange:", &Page::controlTextDidChange);
    c.method("customClicked:", &Page::customClicked);
    c.method("defaultsClicked:", &Page::defaultsClicked);
    c.method("title", [](Page &o) { return o.title(); });
}

namespace {

const ui::NibRegistrar bibStylePage("BibStylePreferencesPage", "BibStylePreferencesPageController",
                                    &ui::designerWidgets<Ui::BibStylePreferencesPage>);

const QString stylesKey = QStringLiteral("bibstyles");
const QString packageKey = QStringLiteral("package");
const QString styleKey = QStringLiteral("style");
const QString optionsKey = QStringLiteral("options");
const QString noPackage = QStringLiteral("standard");

} // namespace

BibStylePreferencesPageController::BibStylePreferencesPageController() = default;

BibStylePreferencesPageController::~BibStylePreferencesPageController() = default;

core::Ref<BibStylePreferencesPageController> BibStylePreferencesPageController::controller()
{
    auto page = core::make<BibStylePreferencesPageController>();
    ui::loadNibNamed(QStringLiteral("BibStylePreferencesPage"), page.get());
    page->updateInfo();
    return page;
}

QString BibStylePreferencesPageController::title()
{
    return tessalineLocalizedString(QStringLiteral("Bibliography Styles"));
}

ui::View *BibStylePreferencesPageController::pageView()
{
    return _view.get();
}

void BibStylePreferencesPageController::preferencesDidBecomeKey()
{
    if (_choosingFile)
        return;
    takeRecords(FBUserDefaults::standardUserDefaults()->objectForKey(stylesKey),
                [](const core::Dictionary &record) {
                    return record.objectForKey(packageKey) && record.objectForKey(styleKey);
                });
    QStringList packages, styles;
    for (const core::Id &entry : *records()) {
        const auto record = core::cast<core::Dictionary>(entry);
        const QString package = core::textOf(record->objectForKey(packageKey));
        const QString style = core::textOf(record->objectForKey(styleKey));
        if (!packages.contains(package))
            packages << package;
        if (!styles.contains(style))
            styles << style;
    }
    if (_packagePopUp) {
        _packagePopUp->removeAllItems();
        _packagePopUp->addItemsWithTitles(packages);
    }
    if (_stylePopUp) {
        _stylePopUp->removeAllItems();
        _stylePopUp->addItemsWithTitles(styles);
    }
    if (_tableView)
        _tableView->reloadData();
    updateInfo();
}

void BibStylePreferencesPageController::preferencesDidResignKey()
{
    FBUserDefaults::standardUserDefaults()->setObjectForKey(storedRecords(), stylesKey);
}

void BibStylePreferencesPageController::registerDefaults(core::MutableDictionary *defaults)
{
    defaults->addEntriesFromDictionary(bibStylePageFactoryValues());
}

void BibStylePreferencesPageController::add(const core::Id &)
{
    appendRecord(core::MutableDictionary::with(
        {{QStringLiteral("name"), core::str(QStringLiteral("untitled"))},
         {styleKey, core::str(QStringLiteral("plain.bst"))},
         {packageKey, core::str(noPackage)}}));
    if (_tableView)
        _tableView->scrollRowToVisible(long(records()->count() - 1));
}

void BibStylePreferencesPageController::remove(const core::Id &)
{
    removeSelectedRecords();
    updateInfo();
}

void BibStylePreferencesPageController::storeChoice(const ui::PopUpButton *popUp,
                                                    const QString &key)
{
    if (core::MutableDictionary *record = selectedRecord(); record && popUp)
        record->setObjectForKey(core::str(popUp->titleOfSelectedItem()), key);
}

void BibStylePreferencesPageController::packagePopUpClicked(const core::Id &)
{
    storeChoice(_packagePopUp.get(), packageKey);
    enableOptionsField();
}

void BibStylePreferencesPageController::stylePopUpClicked(const core::Id &)
{
    storeChoice(_stylePopUp.get(), styleKey);
}

void BibStylePreferencesPageController::controlTextDidChange(const core::Id &)
{
    if (core::MutableDictionary *record = selectedRecord(); record && _optionsField)
        record->setObjectForKey(core::str(_optionsField->stringValue()), optionsKey);
}

void BibStylePreferencesPageController::customClicked(const core::Id &)
{
    auto panel = ui::OpenPanel::openPanel();
    panel->setPrompt(tessalineLocalizedString(QStringLiteral("File")));
    panel->setTitle(tessalineLocalizedString(QStringLiteral("Register custom sty or bst file")));
    panel->setAllowsMultipleSelection(false);
    panel->setCanChooseDirectories(false);
    panel->setCanChooseFiles(true);
    _choosingFile = true;
    const int answer = [&] {
        const auto restore = qScopeGuard([this] { _choosingFile = false; });
        return panel->runModalForDirectoryFileTypes(QDir::homePath(), QString(),
                                                    {QStringLiteral("sty"), QStringLiteral("bst")});
    }();
    if (answer != ui::OKButton)
        return;
    const core::Ref<core::Array> chosenFiles = panel->filenames();
    for (const core::Id &chosen : *chosenFiles) {
        const QString path = core::textOf(chosen);
        const QString extension = QFileInfo(path).suffix().toUpper();
        if (extension == QLatin1String("STY") && _packagePopUp)
            _packagePopUp->addItemWithTitle(path);
        else if (extension == QLatin1String("BST") && _stylePopUp)
            _stylePopUp->addItemWithTitle(path);
    }
}

void BibStylePreferencesPageController::defaultsClicked(const core::Id &)
{
    auto defaults = core::MutableDictionary::with();
    registerDefaults(defaults.get());
    FBUserDefaults::standardUserDefaults()->setObjectForKey(defaults->objectForKey(stylesKey),
                                                            stylesKey);
    preferencesDidBecomeKey();
}

void BibStylePreferencesPageController::updateInfo()
{
    const core::MutableDictionary *record = selectedRecord();
    if (record) {
        if (_packagePopUp)
            _packagePopUp->selectItemWithTitle(core::textOf(record->objectForKey(packageKey)));
        if (_stylePopUp)
            _stylePopUp->selectItemWithTitle(core::textOf(record->objectForKey(styleKey)));
        if (_optionsField)
            _optionsField->setStringValue(core::textOf(record->objectForKey(optionsKey)));
    }
    if (_packagePopUp)
        _packagePopUp->setEnabled(record != nullptr);
    if (_stylePopUp)
        _stylePopUp->setEnabled(record != nullptr);
    enableOptionsField();
}

void BibStylePreferencesPageController::enableOptionsField()
{
    if (_optionsField && _packagePopUp)
        _optionsField->setEnabled(selectedRecord() &&
                                  _packagePopUp->titleOfSelectedItem() != noPackage);
}

} // namespace tessaline
