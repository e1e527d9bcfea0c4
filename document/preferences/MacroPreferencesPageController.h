#pragma once

#include "RecordListPage.h"

#include <formula/TessalineExport.h>

#include <interfacekit/panels/PreferencesPageProtocol.h>

#include <platform/core/runtime/Object.h>
#include <platform/ui/app/View.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/lists/TableView.h>
#include <platform/ui/text/TextView.h>

namespace tessaline {

// The Macros page of the preferences window: the text macros "latex_macros", records of
// "text" (inserted on the key), "key" and "latex" (a flag, the string "0" or "1" or a number),
// listed in a table; the selected macro's text is edited in a text view and its flag with a
// switch. Edits go to the working copy at once and to the setting when the window resigns
// key. The page is the delegate of the text view's storage (not owned; cleared when the page
// goes) and the table's data source and delegate. Its interface file is
// "MacroPreferencesPage".
class TESSALINE_EXPORT MacroPreferencesPageController : public core::Object,
                                                        public panelore::PreferencesPageProtocol,
                                                        public RecordListPage
{
    CORE_OBJECT(MacroPreferencesPageController)
public:
    MacroPreferencesPageController();
    ~MacroPreferencesPageController() override;

    // A new page with its interface loaded; the caller keeps it.
    static core::Ref<MacroPreferencesPageController> controller();

    QString title() override;
    ui::View *pageView() override;
    void preferencesDidBecomeKey() override;
    void preferencesDidResignKey() override;
    void registerDefaults(core::MutableDictionary *defaults) override;

    // Actions. add: appends an empty macro with the flag "0" and selects it; remove: removes
    // the selected macros and every macro equal to one of them; switchClicked: stores the
    // switch's state as a number under "latex" of the selected macro.
    void add(const core::Id &sender);
    void remove(const core::Id &sender);
    void switchClicked(const core::Id &sender);
    // The storage's call after each edit: a copy of the whole text becomes the selected
    // macro's "text".
    void textStorageDidProcessEditing(const core::Id &notification);
    void updateInfo() override;

    [[nodiscard]] const core::Ref<core::MutableArray> &macros() const { return records(); }

    // Outlets of the interface file.
    [[nodiscard]] ui::View *view() const { return _view.get(); }
    void setView(const core::Ref<ui::View> &view) { _view = view; }
    [[nodiscard]] ui::TextView *textView() const { return _textView.get(); }
    void setTextView(const core::Ref<ui::TextView> &textView);
    [[nodiscard]] ui::TableView *tableView() const { return _tableView.get(); }
    void setTableView(const core::Ref<ui::TableView> &tableView) { _tableView = tableView; }
    [[nodiscard]] ui::Button *latexSwitch() const { return _latexSwitch.get(); }
    void setLatexSwitch(const core::Ref<ui::Button> &button) { _latexSwitch = button; }

protected:
    [[nodiscard]] ui::TableView *recordTable() const override { return _tableView.get(); }

private:
    core::Ref<ui::View> _view;
    core::Ref<ui::TextView> _textView;
    core::Ref<ui::TableView> _tableView;
    core::Ref<ui::Button> _latexSwitch;
};

} // namespace tessaline
