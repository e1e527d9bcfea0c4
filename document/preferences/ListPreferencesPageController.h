#pragma once

#include <formula/TessalineExport.h>

#include <interfacekit/panels/PreferencesPageProtocol.h>

#include <platform/ui/app/View.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/lists/TableViewDataSource.h>
#include <platform/ui/lists/TableViewDelegate.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

#include <QString>

namespace tessaline {

// A preference page that edits one setting holding a list of dictionaries: a table of the
// entries by "name", a kind choice (cell tags 0 and 1) and a path. The page edits a working
// list, loaded when the preferences window becomes key and written back when it resigns key;
// an entry being edited is first replaced by a mutable copy of itself.
class TESSALINE_EXPORT ListPreferencesPageController : public core::Object,
                                                       public panelore::PreferencesPageProtocol,
                                                       public ui::TableViewDataSource,
                                                       public ui::TableViewDelegate
{
    CORE_OBJECT(ListPreferencesPageController)
public:
    ~ListPreferencesPageController() override;

    QString title() override;
    ui::View *pageView() override;
    void preferencesDidBecomeKey() override;
    void preferencesDidResignKey() override;
    void registerDefaults(core::MutableDictionary *defaults) override;

    long numberOfRowsInTableView(ui::TableView *tableView) override;
    core::Id tableViewObjectValueForTableColumnRow(ui::TableView *tableView,
                                                   ui::TableColumn *column, long row) override;
    void tableViewSetObjectValueForTableColumnRow(ui::TableView *tableView, const core::Id &object,
                                                  ui::TableColumn *column, long row) override;
    void tableViewSelectionDidChange(core::Notification *notification) override;

    // The entry at the row, replaced by a mutable copy of itself; nil outside the list.
    core::Ref<core::MutableDictionary> mutableDicAtIndex(long row);
    // That for the selected row.
    core::Ref<core::MutableDictionary> selectedDic();

    // Appends and selects {"name": "Untitled"}.
    void add(const core::Id &sender);
    // Removes the selected entry and every entry equal to it.
    void remove(const core::Id &sender);
    // The working list becomes the factory value again; the setting changes on resigning key.
    void defaults(const core::Id &sender);
    // The selected kind cell's tag becomes the selected entry's "kind".
    void matrixClicked(const core::Id &sender);
    // The controls show the selected entry.
    virtual void updateInfo() = 0;

    // The working list.
    [[nodiscard]] core::MutableArray *list() const { return _list.get(); }

    // Outlets of the interface file.
    [[nodiscard]] ui::View *view() const { return _view.get(); }
    void setView(const core::Ref<ui::View> &view) { _view = view; }
    [[nodiscard]] ui::TableView *tableview() const { return _tableview.get(); }
    void setTableview(const core::Ref<ui::TableView> &tableView);
    [[nodiscard]] ui::Button *removeButton() const { return _removeButton.get(); }
    void setRemoveButton(const core::Ref<ui::Button> &button) { _removeButton = button; }
    [[nodiscard]] ui::TextField *pathField() const { return _pathField.get(); }
    void setPathField(const core::Ref<ui::TextField> &field) { _pathField = field; }

protected:
    ListPreferencesPageController();

    // The setting, the key of the page's title, and the setting's factory value.
    [[nodiscard]] virtual QString settingKey() const = 0;
    [[nodiscard]] virtual QString titleKey() const = 0;
    [[nodiscard]] virtual core::Ref<core::Array> factoryValue() const = 0;
    // The kind choice of the page.
    [[nodiscard]] virtual ui::Matrix *kindChoice() const = 0;
    // Two radio cells with the titles, tags 0 and 1, sending matrixClicked: to the page.
    void setUpKindChoice(ui::Matrix *matrix, const QString &first, const QString &second);
    // Selects the entry's kind cell (none without a kind), or disables the choice without an
    // entry; enables the remove button with one.
    void showKindOf(const core::Dictionary *entry);
    // Asks with an open panel, starting in the home folder, for one file or one folder (the
    // keys are localized); null when cancelled.
    [[nodiscard]] static QString choosePath(const QString &promptKey, const QString &titleKey,
                                            bool folder);
    // Shows the path and stores it as the selected entry's "path" (with no entry it is only
    // shown).
    void takePath(const QString &path);
    // The entry's text under the key, empty without one.
    [[nodiscard]] static QString textOf(const core::Dictionary *entry, const QString &key);
    // The selected entry as it stands (no copy); nil without a selection.
    [[nodiscard]] core::Ref<core::Dictionary> selectedEntry() const;
    // The localized text of the library's string table.
    [[nodiscard]] static QString localized(const QString &key);
    void reload();

private:
    core::Ref<ui::View> _view;
    core::Ref<ui::TableView> _tableview;
    core::Ref<ui::Button> _removeButton;
    core::Ref<ui::TextField> _pathField;
    core::Ref<core::MutableArray> _list;
};

} // namespace tessaline
