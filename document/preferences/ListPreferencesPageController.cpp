/*
 * Runs the editing cycle shared by preference pages that hold a list of dictionaries; subclasses
 * supply the setting key, the factory value, the kind matrix and updateInfo(). Gaining key status
 * loads the setting into _list, the table and the controls edit that list by row, and losing key
 * status writes it back. Reading goes through selectedEntry(), while writing goes through
 * mutableDicAtIndex(), which puts a mutable copy into the list first. Any change of the list's
 * length must be followed by a table reload before the selection is used again, which is why
 * reload() refreshes the table before the controls.
 */
#include "ListPreferencesPageController.h"

#include <document/model/TessalineBundle_p.h>
#include <document/settings/FBUserDefaults.h>

#include <platform/ui/app/OpenPanel.h>
#include <platform/ui/app/SavePanel.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QDir>

namespace tessaline {

// Makes the outlets and actions callable by name. The setters cast what they receive, so an object
// of another class arrives as null, and "matrixClicked:" must stay spelled as in
// setUpKindChoice().
CORE_DEFINE_CLASS(ListPreferencesPageController, core::Object, "ListPreferencesPageController")
{
    c.method("setView:", [](ListPreferencesPageController &o, const core::Id &v) {
        o.setView(core::cast<ui::View>(v));
    });
    c.method("setTableview:", [](ListPreferencesPageController &o, const core::Id &v) {
        o.setTableview(core::cast<ui::TableView>(v));
    });
    c.method("setRemoveButton:", [](ListPreferencesPageController &o, const core::Id &v) {
        o.setRemoveButton(core::cast<ui::Button>(v));
    });
    c.method("setPathField:", [](ListPreferencesPageController &o, const core::Id &v) {
        o.setPathField(core::cast<ui::TextField>(v));
    });
    c.method("title", [](ListPreferencesPageController &o) { return o.title(); });
    c.method("add:", &ListPreferencesPageController::add);
    c.method("remove:", &ListPreferencesPageController::remove);
    c.method("defaults:", &ListPreferencesPageController::defaults);
    c.method("matrixClicked:", &ListPreferencesPageController::matrixClicked);
}

ListPreferencesPageController::ListPreferencesPageController() : _list(core::MutableArray::with())
{
}

ListPreferencesPageController::~ListPreferencesPageController()
{
    // The delegate goes first: dropping the data source reloads the table, which would tell
    // the page, half destroyed by now, that the selection changed.
    if (_tableview) {
        _tableview->setDelegate(nullptr);
        _tableview->setDataSource(nullptr);
    }
}

void ListPreferencesPageController::setTableview(const core::Ref<ui::TableView> &tableView)
{
    _tableview = tableView;
    // A null table only clears the outlet; the other methods test _tableview and work without one.
    if (!tableView)
        return;
    tableView->setAllowsMultipleSelection(false);
    // The one column of names fills the table.
    const auto columns = tableView->tableColumns();
    if (columns->count() == 1)
        core::cast<ui::TableColumn>(columns->objectAtIndex(0))
            ->setWidth(tableView->frame().width() - 4);
    // The data source is set before the delegate, the reverse of the teardown in the destructor,
    // so that a reload caused by this call does not yet reach this page as a selection change.
    tableView->setDataSource(this);
    tableView->setDelegate(this);
}

QString ListPreferencesPageController::localized(const QString &key)
{
    const auto bundle = tessalineBundle();
    // Without the library's bundle the key itself is shown, so a label is untranslated rather than
    // blank.
    return bundle ? bundle->localizedStringForKeyValueTable(key, QString(), QString()) : key;
}

QString ListPreferencesPageController::title()
{
    return localized(titleKey());
}

ui::View *ListPreferencesPageController::pageView()
{
    return _view.get();
}

void ListPreferencesPageController::registerDefaults(core::MutableDictionary *defaults)
{
    // Adds just this page's one key to the dictionary passed in, leaving the entries of other
    // pages in place.
    defaults->setObjectForKey(factoryValue(), settingKey());
}

void ListPreferencesPageController::preferencesDidBecomeKey()
{
    const auto stored =
        core::cast<core::Array>(FBUserDefaults::standardUserDefaults()->objectForKey(settingKey()));
    // A setting that is absent or is not an array gives an empty working list, so _list is not
    // null afterwards. The mutable copy keeps additions and removals away from the stored array
    // until the window resigns key.
    _list =
        stored ? core::cast<core::MutableArray>(stored->mutableCopy()) : core::MutableArray::with();
    reload();
}

void ListPreferencesPageController::preferencesDidResignKey()
{
    // Written also when nothing was edited: the factory entries then become the user's own.
    FBUserDefaults::standardUserDefaults()->setObjectForKey(_list->copy(), settingKey());
}

void ListPreferencesPageController::reload()
{
    // The table must know the new rows before updateInfo() runs, since that depends on the
    // selected row.
    if (_tableview)
        _tableview->reloadData();
    updateInfo();
}

long ListPreferencesPageController::numberOfRowsInTableView(ui::TableView *)
{
    return long(_list->count());
}

core::Id ListPreferencesPageController::tableViewObjectValueForTableColumnRow(
    ui::TableView *, ui::TableColumn *column, long row)
{
    // Rows outside the list are answered with an empty text, which covers a table that asks while
    // its row count is out of date.
    if (row < 0 || row >= _list->count())
        return core::str(QString());
    const auto entry = core::cast<core::Dictionary>(_list->objectAtIndex(row));
    // The column's identifier is the dictionary key: a column identified as "name" shows each
    // entry's "name". A missing value is shown as empty text instead of null.
    core::Id value = entry && column && column->identifier()
                         ? entry->objectForKey(column->identifier())
                         : core::Id();
    return value ? value : core::Id(core::str(QString()));
}

void ListPreferencesPageController::tableViewSetObjectValueForTableColumnRow(
    ui::TableView *, const core::Id &object, ui::TableColumn *column, long row)
{
    // The edit is written into the mutable copy that has just taken the entry's place in the list.
    // Clearing a cell to null stores an empty string, so the key stays present.
    const auto entry = mutableDicAtIndex(row);
    if (!entry || !column || !column->identifier())
        return;
    entry->setObjectForKey(object ? object : core::Id(core::str(QString())),
                           column->identifier()->description());
}

void ListPreferencesPageController::tableViewSelectionDidChange(core::Notification *)
{
    updateInfo();
}

// Replaces the entry at every call, even when it is mutable already. A dictionary obtained earlier
// for the same row is then no longer in the list, and writing to it changes nothing there, so use
// the result at once and do not keep it.
core::Ref<core::MutableDictionary> ListPreferencesPageController::mutableDicAtIndex(long row)
{
    if (row < 0 || row >= _list->count())
        return {};
    const auto entry = core::cast<core::Dictionary>(_list->objectAtIndex(row));
    // An item that is no dictionary is replaced by an empty one, which makes the row editable but
    // discards the old value.
    auto copy = entry ? core::cast<core::MutableDictionary>(entry->mutableCopy())
                      : core::MutableDictionary::with();
    _list->replaceObjectAtIndexWithObject(row, copy);
    return copy;
}

core::Ref<core::MutableDictionary> ListPreferencesPageController::selectedDic()
{
    return _tableview ? mutableDicAtIndex(_tableview->selectedRow())
                      : core::Ref<core::MutableDictionary>();
}

core::Ref<core::Dictionary> ListPreferencesPageController::selectedEntry() const
{
    // Without a table the row is -1 and fails the range test below. Unlike selectedDic(), this
    // leaves the list untouched, which suits code that only displays the entry.
    const long row = _tableview ? _tableview->selectedRow() : -1;
    return row >= 0 && row < _list->count()
               ? core::cast<core::Dictionary>(_list->objectAtIndex(row))
               : core::Ref<core::Dictionary>();
}

void ListPreferencesPageController::add(const core::Id &)
{
    // The new entry has neither "kind" nor "path", so showKindOf() leaves both radio cells off
    // until the user picks one.
    _list->addObject(
        core::MutableDictionary::with({{QStringLiteral("name"), core::str("Untitled")}}));
    if (!_tableview)
        return;
    // The reload has to come first, or the table would not know the row about to be selected. With
    // three entries before the call, the count is now 4 and the new row is 3.
    _tableview->reloadData();
    const long row = long(_list->count()) - 1;
    _tableview->selectRowByExtendingSelection(row, false);
    _tableview->scrollRowToVisible(row);
    updateInfo();
}

void ListPreferencesPageController::remove(const core::Id &)
{
    const long row = _tableview ? _tableview->selectedRow() : -1;
    if (row < 0 || row >= _list->count())
        return;
    const core::Id entry = _list->objectAtIndex(row);
    // Removal goes by equality, not by row: with the names A, Untitled, Untitled and no other
    // keys, removing row 1 leaves only A.
    _list->removeObject(entry);
    reload();
}

void ListPreferencesPageController::defaults(const core::Id &)
{
    // Unsaved edits are discarded here. The copy is needed because the factory value is a plain
    // array, while the page edits in place.
    _list = core::cast<core::MutableArray>(factoryValue()->mutableCopy());
    reload();
}

void ListPreferencesPageController::matrixClicked(const core::Id &)
{
    ui::Matrix *matrix = kindChoice();
    const auto entry = selectedDic();
    if (!matrix || !entry || !matrix->selectedCell())
        return;
    // The tag is stored as it stands, so the tags given in setUpKindChoice() are the values that
    // end up in the settings.
    entry->setObjectForKey(core::Number::withInt(int(matrix->selectedCell()->tag())),
                           QStringLiteral("kind"));
}

void ListPreferencesPageController::setUpKindChoice(ui::Matrix *matrix, const QString &first,
                                                    const QString &second)
{
    if (!matrix)
        return;
    auto prototype = core::make<ui::ButtonCell>();
    prototype->setButtonType(ui::ButtonType::Radio);
    // The prototype must be in place before the cells are renewed, because new cells are made from
    // it.
    matrix->setPrototype(prototype);
    matrix->setMode(ui::MatrixMode::Radio);
    matrix->renewRowsColumns(2, 1);
    const QString titles[] = {first, second};
    for (long row = 0; row < 2; ++row) {
        ui::ButtonCell *cell = matrix->cellAtRowColumn(row, 0);
        cell->setTitle(titles[row]);
        // The row doubles as the kind: the first title stands for 0, the second for 1.
        // showKindOf() finds the cell again by this tag.
        cell->setTag(row);
    }
    // Sizing waits until the titles are set, since the cells' size depends on them.
    matrix->sizeToCells();
    matrix->setTarget(this);
    matrix->setAction(core::Selector("matrixClicked:"));
}

void ListPreferencesPageController::showKindOf(const core::Dictionary *entry)
{
    ui::Matrix *matrix = kindChoice();
    if (matrix) {
        matrix->setEnabled(entry != nullptr);
        // The settings file keeps numbers as text: a stored kind may come back as "1".
        const core::Id kind = entry ? entry->objectForKey("kind") : core::Id();
        long tag = -1;
        if (const auto number = core::cast<core::Number>(kind))
            tag = number->intValue();
        else if (const auto string = core::cast<core::String>(kind))
            tag = string->intValue();
        // -1 means that no kind was found. A stored "1" becomes tag 1 and selects the second cell;
        // a kind of 5 matches no cell, and the choice is cleared so that it does not keep showing
        // the previous entry's kind.
        if (tag < 0 || !matrix->selectCellWithTag(tag))
            matrix->deselectAllCells();
    }
    if (_removeButton)
        _removeButton->setEnabled(entry != nullptr);
}

QString ListPreferencesPageController::choosePath(const QString &promptKey, const QString &titleKey,
                                                  bool folder)
{
    auto panel = ui::OpenPanel::openPanel();
    panel->setPrompt(localized(promptKey));
    panel->setTitle(localized(titleKey));
    // Files and folders exclude each other: the one flag decides which of them can be chosen.
    panel->setCanChooseFiles(!folder);
    panel->setCanChooseDirectories(folder);
    panel->setAllowsMultipleSelection(false);
    if (panel->runModalForDirectoryFileTypes(QDir::homePath(), QString(), {}) != ui::OKButton)
        return {};
    const core::Id chosen = panel->filenames()->firstObject();
    return chosen ? chosen->description() : QString();
}

// Stores whatever it is given, even an empty text, so a caller has to test the null result of a
// cancelled choosePath() before passing it on.
void ListPreferencesPageController::takePath(const QString &path)
{
    if (const auto entry = selectedDic())
        entry->setObjectForKey(core::str(path), QStringLiteral("path"));
    if (_pathField)
        _pathField->setStringValue(path);
}

QString ListPreferencesPageController::textOf(const core::Dictionary *entry, const QString &key)
{
    const core::Id value = entry ? entry->objectForKey(key) : core::Id();
    // description() gives text for values that are not strings too, such as a number.
    return value ? value->description() : QString();
}

} // namespace tessaline
