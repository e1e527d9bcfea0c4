/*
 * Keeps one setting, the image type of exported figures, in step with a radio matrix. The stored
 * number is turned into a cell when the preferences window becomes key, and the selected cell is
 * turned back into a number when it resigns key, so a click by itself stores nothing. Both
 * directions use the table fileTypeOfTag, whose index is the cell tag.
 */
#include "HTMLPreferencesPageController.h"

#include "PreferencesPages_p.h"
#include "ui_HTMLPreferencesPage.h"

#include <document/model/TessalineBundle_p.h>
#include <document/settings/FBUserDefaults.h>
#include <document/settings/FactorySettings.h>

#include <platform/core/values/Dictionary.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/controls/ButtonCell.h>

#include <array>

namespace tessaline {

CORE_DEFINE_CLASS(HTMLPreferencesPageController, core::Object, "HTMLPreferencesPageController")
{
    using Page = HTMLPreferencesPageController;
    c.classMethod("controller", [] { return core::Id(Page::controller()); });
    PREFERENCES_PAGE_OUTLET(Page, "setView:", setView, ui::View);
    PREFERENCES_PAGE_OUTLET(Page, "setWeakField:", setWeakField, ui::TextField);
    PREFERENCES_PAGE_OUTLET(Page, "setStrongField:", setStrongField, ui::TextField);
    PREFERENCES_PAGE_OUTLET(Page, "setFileTypeMatrix:", setFileTypeMatrix, ui::Matrix);
    c.method("title", [](Page &o) { return o.title(); });
}

namespace {

const ui::NibRegistrar htmlPage("HTMLPreferencesPage", "HTMLPreferencesPageController",
                                &ui::designerWidgets<Ui::HTMLPreferencesPage>);

const QString fileTypeKey = QStringLiteral("html_fileType");

// The stored "html_fileType" of each cell tag: PNG, JPEG, GIF.
constexpr std::array<long long, 3> fileTypeOfTag{4, 3, 2};

} // namespace

HTMLPreferencesPageController::HTMLPreferencesPageController() = default;

HTMLPreferencesPageController::~HTMLPreferencesPageController() = default;

core::Ref<HTMLPreferencesPageController> HTMLPreferencesPageController::controller()
{
    auto page = core::make<HTMLPreferencesPageController>();
    ui::loadNibNamed(QStringLiteral("HTMLPreferencesPage"), page.get());
    return page;
}

void HTMLPreferencesPageController::setFileTypeMatrix(const core::Ref<ui::Matrix> &matrix)
{
    _fileTypeMatrix = matrix;
    // The order of these titles must match fileTypeOfTag, since a cell's tag is its index there.
    // Swapping two titles here alone would store the wrong type.
    setUpRadioMatrix(matrix.get(),
                     {QStringLiteral("PNG"), QStringLiteral("JPEG"), QStringLiteral("GIF")});
}

QString HTMLPreferencesPageController::title()
{
    return tessalineLocalizedString(QStringLiteral("HTML"));
}

ui::View *HTMLPreferencesPageController::pageView()
{
    return _view.get();
}

void HTMLPreferencesPageController::preferencesDidBecomeKey()
{
    if (!_fileTypeMatrix)
        return;
    const long long stored = FBUserDefaults::standardUserDefaults()->integerForKey(fileTypeKey);
    // Searches the table backwards, from value to tag: a stored 3 is found at index 1 and selects
    // "JPEG". A stored 7 matches no element and the selection stays as it was. The values are
    // distinct, so at most one cell is selected.
    for (size_t tag = 0; tag < fileTypeOfTag.size(); ++tag)
        if (fileTypeOfTag[tag] == stored)
            _fileTypeMatrix->selectCellWithTag(long(tag));
}

void HTMLPreferencesPageController::preferencesDidResignKey()
{
    const ui::ButtonCell *cell = _fileTypeMatrix ? _fileTypeMatrix->selectedCell() : nullptr;
    // The tag becomes an array index below, so it must be 0 to 2; a negative one would turn into a
    // huge size_t. No matrix or no selected cell also leaves the setting untouched.
    if (!cell || cell->tag() < 0 || cell->tag() >= long(fileTypeOfTag.size()))
        return;
    // Tag 0 stores 4 and tag 2 stores 2, so the tag itself must not be written in place of the
    // table's value.
    FBUserDefaults::standardUserDefaults()->setIntegerForKey(fileTypeOfTag[size_t(cell->tag())],
                                                             fileTypeKey);
}

void HTMLPreferencesPageController::registerDefaults(core::MutableDictionary *defaults)
{
    // Adds to the caller's dictionary and leaves the settings themselves alone.
    defaults->addEntriesFromDictionary(htmlPageFactoryValues());
}

} // namespace tessaline
