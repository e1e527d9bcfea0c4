/*
 * Shows two independent settings, how movies appear and the default document scale, and saves them
 * from the state of the controls. There is no working copy: the radio matrix and the pop-up hold
 * the edits between becoming key, when they are filled from the settings, and resigning key, when
 * they are written back. The order matters at the start, since the interface must be loaded and
 * the pop-up given its titles before a stored scale can be selected by title.
 */
#include "MiscellaneousPreferencesPageController.h"

#include "PreferencesPages_p.h"
#include "ui_MiscellaneousPreferencesPage.h"

#include <document/model/TessalineBundle_p.h>
#include <document/settings/FBUserDefaults.h>
#include <document/settings/FactorySettings.h>
#include <document/views/ScalingScrollView.h>

#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/controls/ButtonCell.h>

namespace tessaline {

// Registers the outlet setters under the names by which they can be called, together with the
// factory method and the title.
CORE_DEFINE_CLASS(MiscellaneousPreferencesPageController, core::Object,
                  "MiscellaneousPreferencesPageController")
{
    using Page = MiscellaneousPreferencesPageController;
    c.classMethod("controller", [] { return core::Id(Page::controller()); });
    PREFERENCES_PAGE_OUTLET(Page, "setView:", setView, ui::View);
    PREFERENCES_PAGE_OUTLET(Page, "setMoviePresentationMatrix:", setMoviePresentationMatrix,
                            ui::Matrix);
    PREFERENCES_PAGE_OUTLET(Page, "setScalePopUp:", setScalePopUp, ui::PopUpButton);
    c.method("title", [](Page &o) { return o.title(); });
}

namespace {

// Registers the interface under the name that controller() loads; the two strings must agree.
const ui::NibRegistrar miscellaneousPage("MiscellaneousPreferencesPage",
                                         "MiscellaneousPreferencesPageController",
                                         &ui::designerWidgets<Ui::MiscellaneousPreferencesPage>);

const QString moviePresentationKey = QStringLiteral("moviePresentation");
const QString documentScaleKey = QStringLiteral("documentScale");

} // namespace

MiscellaneousPreferencesPageController::MiscellaneousPreferencesPageController() = default;

MiscellaneousPreferencesPageController::~MiscellaneousPreferencesPageController() = default;

core::Ref<MiscellaneousPreferencesPageController>
MiscellaneousPreferencesPageController::controller()
{
    auto page = core::make<MiscellaneousPreferencesPageController>();
    ui::loadNibNamed(QStringLiteral("MiscellaneousPreferencesPage"), page.get());
    // The outlet is set only by the loading above. The items that came with the interface are
    // cleared first, so that the list holds just the titles of ScalingScrollView, and it has to be
    // complete before preferencesDidBecomeKey() looks for one of them.
    if (page->_scalePopUp) {
        page->_scalePopUp->removeAllItems();
        page->_scalePopUp->addItemsWithTitles(ScalingScrollView::scalePopUpTitles());
    }
    return page;
}

void MiscellaneousPreferencesPageController::setMoviePresentationMatrix(
    const core::Ref<ui::Matrix> &matrix)
{
    _moviePresentationMatrix = matrix;
    // Runs as soon as the outlet is connected, so the cells exist before the page first selects
    // one by tag. The titles are passed on as plain English texts.
    setUpRadioMatrix(matrix.get(),
                     {QStringLiteral("In place in the text"), QStringLiteral("As file icons")});
}

QString MiscellaneousPreferencesPageController::title()
{
    return tessalineLocalizedString(QStringLiteral("Miscellaneous"));
}

ui::View *MiscellaneousPreferencesPageController::pageView()
{
    return _view.get();
}

void MiscellaneousPreferencesPageController::preferencesDidBecomeKey()
{
    FBUserDefaults *settings = FBUserDefaults::standardUserDefaults();
    // The movie setting is an integer matched against the cells' tags, so changing the titles does
    // not affect stored values.
    if (_moviePresentationMatrix)
        _moviePresentationMatrix->selectCellWithTag(
            long(settings->integerForKey(moviePresentationKey)));
    // The scale is stored as the title text itself, not as an index: reordering the pop-up keeps
    // old settings valid, while renaming a title means that a stored one no longer matches.
    if (_scalePopUp)
        _scalePopUp->selectItemWithTitle(core::textOf(settings->objectForKey(documentScaleKey)));
}

void MiscellaneousPreferencesPageController::preferencesDidResignKey()
{
    FBUserDefaults *settings = FBUserDefaults::standardUserDefaults();
    if (_moviePresentationMatrix)
        if (const ui::ButtonCell *cell = _moviePresentationMatrix->selectedCell())
            settings->setIntegerForKey(cell->tag(), moviePresentationKey);
    // Written each time the window resigns key, even if the user changed nothing, so the scale
    // shown becomes the user's own setting.
    if (_scalePopUp)
        settings->setObjectForKey(core::str(_scalePopUp->titleOfSelectedItem()), documentScaleKey);
}

void MiscellaneousPreferencesPageController::registerDefaults(core::MutableDictionary *defaults)
{
    // Merges the page's factory values into the shared dictionary; entries under other keys are
    // kept.
    defaults->addEntriesFromDictionary(miscellaneousPageFactoryValues());
}

} // namespace tessaline
