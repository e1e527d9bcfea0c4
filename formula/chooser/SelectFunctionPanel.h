#pragma once

#include <formula/TessalineExport.h>

#include <platform/ui/app/Panel.h>

namespace ui {
class TableView;
}

namespace tessaline {

// The chooser's panel: the up and down arrows move the selection of its list through its
// delegate (the SelectFunctionController), which beeps at either end; every other key is
// the panel's own.
class TESSALINE_EXPORT SelectFunctionPanel : public ui::Panel
{
    CORE_OBJECT(SelectFunctionPanel)
public:
    SelectFunctionPanel();
    ~SelectFunctionPanel() override;

    [[nodiscard]] ui::TableView *tableView() const { return _tableView; }
    void setTableView(ui::TableView *tableView) { _tableView = tableView; }

    void keyDown(const core::Ref<ui::Event> &event) override;
    // The arrows reach keyDown before any view of the panel: a focused button or the list
    // itself would otherwise take them (the list moves without the beep at its ends).
    void sendEvent(const core::Ref<ui::Event> &event) override;

private:
    ui::TableView *_tableView = nullptr; // not owned: a view of the panel
};

} // namespace tessaline
