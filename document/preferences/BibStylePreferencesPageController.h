#pragma once

#include "RecordListPage.h"

#include <formula/TessalineExport.h>

#include <interfacekit/panels/PreferencesPageProtocol.h>

#include <platform/core/runtime/Object.h>
#include <platform/ui/app/View.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/lists/TableView.h>

namespace tessaline {

// The Bibliography Styles page of the preferences window: the named combinations of BibTeX
// style, LaTeX package ("standard" for none) and package options that the LaTeX export
// offers, "bibstyles", listed in a table; the selected style's package and style are chosen
// in two pop-ups of the titles the records use and its options typed in a field, enabled
// unless the package is "standard". Stored records lacking "package" or "style" are dropped.
// A package or style file of the user's own is offered by its full path until the window
// next becomes key (not counting the key changes of the page's own open panel). The page is the
// table's data source and delegate. Its interface file is "BibStylePreferencesPage".
class TESSALINE_EXPORT BibStylePreferencesPageController : public core::Object,
                                                           public panelore::PreferencesPageProtocol,
                                                           public RecordListPage
{
    CORE_OBJECT(BibStylePreferencesPageController)
public:
    BibStylePreferencesPageController();
    ~BibStylePreferencesPageController() override;

    // A new page with its interface loaded; the caller keeps it.
    static core::Ref<BibStylePreferencesPageController> controller();

    QString title() override;
    ui::View *pageView() override;
    void preferencesDidBecomeKey() override;
    void preferencesDidResignKey() override;
    void registerDefaults(core::MutableDictionary *defaults) override;

    // Actions. add: appends "untitled" with "plain.bst" and no package and shows it; remove:
    // removes the selected styles and every style equal to one of them; the pop-ups and the
    // options field store into the selected style; customClicked: offers a ".sty" or ".bst"
    // file the user chooses in an open panel; defaultsClicked: writes the factory styles into
    // the setting and shows them.
    void add(const core::Id &sender);
    void remove(const core::Id &sender);
    void packagePopUpClicked(const core::Id &sender);
    void stylePopUpClicked(const core::Id &sender);
    void controlTextDidChange(const core::Id &notification);
    void customClicked(const core::Id &sender);
    void defaultsClicked(const core::Id &sender);
    void updateInfo() override;

    [[nodiscard]] const core::Ref<core::MutableArray> &styles() const { return records(); }

    // Outlets of the interface file.
    [[nodiscard]] ui::View *view() const { return _view.get(); }
    void setView(const core::Ref<ui::View> &view) { _view = view; }
    [[nodiscard]] ui::TableView *tableView() const { return _tableView.get(); }
    void setTableView(const core::Ref<ui::TableView> &tableView) { _tableView = tableView; }
    [[nodiscard]] ui::PopUpButton *packagePopUp() const { return _packagePopUp.get(); }
    void setPackagePopUp(const core::Ref<ui::PopUpButton> &popUp) { _packagePopUp = popUp; }
    [[nodiscard]] ui::PopUpButton *stylePopUp() const { return _stylePopUp.get(); }
    void setStylePopUp(const core::Ref<ui::PopUpButton> &popUp) { _stylePopUp = popUp; }
    [[nodiscard]] ui::TextField *optionsField() const { return _optionsField.get(); }
    void setOptionsField(const core::Ref<ui::TextField> &field) { _optionsField = field; }

protected:
    [[nodiscard]] ui::TableView *recordTable() const override { return _tableView.get(); }

private:
    // Stores the pop-up's chosen title under the key of the selected style.
    void storeChoice(const ui::PopUpButton *popUp, const QString &key);
    // The options field is for the selected style's package, unless it is none.
    void enableOptionsField();

    core::Ref<ui::View> _view;
    core::Ref<ui::TableView> _tableView;
    core::Ref<ui::PopUpButton> _packagePopUp;
    core::Ref<ui::PopUpButton> _stylePopUp;
    core::Ref<ui::TextField> _optionsField;
    // While the page's own open panel runs: the preferences window resigning key for the
    // panel and becoming key again after it is no new visit, and keeps the files registered.
    bool _choosingFile = false;
};

} // namespace tessaline
