/*
 * Edits the text macros on top of RecordListPage, which holds the records and the selection that
 * this page reads through selectedRecord(). Selecting a macro leads to updateInfo(), which fills
 * the text view and the switch; typing comes back through the text storage's delegate call and is
 * written straight into the selected record. Because both directions pass through the same
 * storage, updateInfo() takes the delegate away while it fills the view. The setting is read when
 * the window becomes key and written when it resigns key.
 */
#include "MacroPreferencesPageController.h"

#include "PreferencesPages_p.h"
#include "ui_MacroPreferencesPage.h"

#include <document/model/TessalineBundle_p.h>
#include <document/settings/FBUserDefaults.h>
#include <document/settings/FactorySettings.h>

#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/text/TextStorage.h>

namespace tessaline {

CORE_DEFINE_CLASS(MacroPreferencesPageController, core::Object, "MacroPreferencesPageController")
{
    using Page = MacroPreferencesPageController;
    c.classMethod("controller", [] { return core::Id(Page::controller()); });
    PREFERENCES_PAGE_OUTLET(Page, "setView:", setView, ui::View);
    PREFERENCES_PAGE_OUTLET(Page, "setTextView:", setTextView, ui::TextView);
    PREFERENCES_PAGE_OUTLET(Page, "setTableView:", setTableView, ui::TableView);
    PREFERENCES_PAGE_OUTLET(Page, "setLatexSwitch:", setLatexSwitch, ui::Button);
    c.method("add:", &Page::add);
    c.method("remove:", &Page::remove);
    c.method("switchClicked:", &Page::switchClicked);
    // The storage calls its delegate by name, and only what the class registers.
    c.method("textStorageDidProcessEditing:", &Page::textStorageDidProcessEditing);
    c.method("title", [](Page &o) { return o.title(); });
}

namespace {

// Ties the interface's name to its owner class and its widgets during static initialization. The
// name must match the one controller() loads.
const ui::NibRegistrar macroPage("MacroPreferencesPage", "MacroPreferencesPageController",
                                 &ui::designerWidgets<Ui::MacroPreferencesPage>);

const QString macrosKey = QStringLiteral("latex_macros");
const QString textKey = QStringLiteral("text");
const QString latexKey = QStringLiteral("latex");

} // namespace

MacroPreferencesPageController::MacroPreferencesPageController() = default;

MacroPreferencesPageController::~MacroPreferencesPageController()
{
    // The storage may outlive the page and does not own its delegate, so the pointer has to be
    // cleared here. The comparison leaves a delegate set by someone else alone.
    if (_textView && _textView->textStorage()->delegate() == this)
        _textView->textStorage()->setDelegate(nullptr);
}

core::Ref<MacroPreferencesPageController> MacroPreferencesPageController::controller()
{
    auto page = core::make<MacroPreferencesPageController>();
    // Loading fills the outlets through the registered setters, so the controls can be set up only
    // afterwards. The updateInfo() call then puts them into the state for the current selection,
    // which is blank and disabled without one.
    ui::loadNibNamed(QStringLiteral("MacroPreferencesPage"), page.get());
    page->updateInfo();
    return page;
}

void MacroPreferencesPageController::setTextView(const core::Ref<ui::TextView> &textView)
{
    // A view being replaced must stop reporting its edits, or typing in it would still change the
    // selected macro.
    if (_textView && _textView->textStorage()->delegate() == this)
        _textView->textStorage()->setDelegate(nullptr);
    _textView = textView;
    if (_textView) {
        // A record keeps only a plain string, so formatting would be lost on storing.
        _textView->setRichText(false);
        _textView->textStorage()->setDelegate(this);
    }
}

QString MacroPreferencesPageController::title()
{
    return tessalineLocalizedString(QStringLiteral("Macros"));
}

ui::View *MacroPreferencesPageController::pageView()
{
    return _view.get();
}

void MacroPreferencesPageController::preferencesDidBecomeKey()
{
    // The test passes every dictionary, so no macro is left out on account of its content.
    takeRecords(FBUserDefaults::standardUserDefaults()->objectForKey(macrosKey),
                [](const core::Dictionary &) { return true; });
    if (_tableView)
        _tableView->reloadData();
    updateInfo();
}

void MacroPreferencesPageController::preferencesDidResignKey()
{
    FBUserDefaults::standardUserDefaults()->setObjectForKey(storedRecords(), macrosKey);
}

void MacroPreferencesPageController::registerDefaults(core::MutableDictionary *defaults)
{
    defaults->addEntriesFromDictionary(macroPageFactoryValues());
}

void MacroPreferencesPageController::add(const core::Id &)
{
    // The flag starts as the string "0", whereas switchClicked() stores a number; code reading
    // "latex" must accept both, as updateInfo() does with integerValueOfSetting().
    appendRecord(core::MutableDictionary::with({{textKey, core::str(QString())},
                                                {QStringLiteral("key"), core::str(QString())},
                                                {latexKey, core::str(QStringLiteral("0"))}}));
}

void MacroPreferencesPageController::remove(const core::Id &)
{
    removeSelectedRecords();
}

void MacroPreferencesPageController::switchClicked(const core::Id &)
{
    // Any state other than 0 is stored as 1. Without a selected macro the click changes nothing.
    if (core::MutableDictionary *record = selectedRecord(); record && _latexSwitch)
        record->setObjectForKey(core::Number::withInt(_latexSwitch->state() ? 1 : 0), latexKey);
}

void MacroPreferencesPageController::textStorageDidProcessEditing(const core::Id &)
{
    // Runs for each edit, so the record is current whenever the window resigns key. Without a
    // selection the text has nowhere to go and is dropped.
    if (core::MutableDictionary *record = selectedRecord(); record && _textView)
        record->setObjectForKey(core::str(_textView->string()), textKey);
}

void MacroPreferencesPageController::updateInfo()
{
    if (!_textView)
        return;
    // Filling the view is no edit of the record.
    ui::TextStorage *storage = _textView->textStorage();
    // From here to the last line there must be no early return: the delegate would stay unset and
    // later typing would no longer reach the record.
    storage->setDelegate(nullptr);
    const core::MutableDictionary *record = selectedRecord();
    _textView->setString(record ? core::textOf(record->objectForKey(textKey)) : QString());
    // Without a record typed text could not be stored, so the view is locked as well as emptied.
    _textView->setEditable(record != nullptr);
    if (_latexSwitch) {
        // Converts either form of the flag: "1" as a string and 1 as a number both turn the switch
        // on.
        _latexSwitch->setState(record ? int(integerValueOfSetting(record->objectForKey(latexKey)))
                                      : 0);
        _latexSwitch->setEnabled(record != nullptr);
    }
    storage->setDelegate(this);
}

} // namespace tessaline
