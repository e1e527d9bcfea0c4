#pragma once

#include <platform/ui/app/Panel.h>
#include <platform/ui/controls/Browser.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/TextField.h>

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Object.h>

#include <QString>
#include <QStringList>

namespace core {
class Notification;
}

namespace ui {
class Browser;
class BrowserCell;
class Button;
class Panel;
class TextField;
} // namespace ui

namespace panelore {

// The panel that adds databases to the monitored set: a browser of the monitored hosts and
// their databases, and a field that monitors the host typed into it. One per process, made
// on first use from the interface file "FBSelectDatabase".
class PANELORE_EXPORT FBSelectDatabaseController : public core::Object
{
    CORE_OBJECT(FBSelectDatabaseController)
public:
    FBSelectDatabaseController();
    ~FBSelectDatabaseController() override;

    static core::Ref<FBSelectDatabaseController> controller();

    // YES when a host and at least one database were chosen; the chosen databases are
    // monitored then.
    bool runModal();
    [[nodiscard]] const QString &host() const { return _host; }
    [[nodiscard]] const QString &database() const { return _database; }
    // NO (when made): only the databases not monitored yet are offered.
    void setShowAll(bool flag) { _showAll = flag; }

    void stopModal(const core::Id &sender);
    void abortModal(const core::Id &sender);
    void controlTextDidEndEditing(const core::Ref<core::Notification> &notification);
    void addHost(const core::Id &sender);

    long browserNumberOfRowsInColumn(ui::Browser *browser, long column);
    void browserWillDisplayCellAtRowColumn(ui::Browser *browser, ui::BrowserCell *cell, long row,
                                           long column);
    void browserHit(const core::Id &sender);
    void browserDoubleClicked(const core::Id &sender);

    // Outlets of the interface file.
    [[nodiscard]] ui::Panel *panel() const { return _panel.get(); }
    void setPanel(const core::Ref<ui::Panel> &panel) { _panel = panel; }
    [[nodiscard]] ui::TextField *hostNameField() const { return _hostNameField.get(); }
    void setHostNameField(const core::Ref<ui::TextField> &field) { _hostNameField = field; }
    [[nodiscard]] ui::Browser *browser() const { return _browser.get(); }
    void setBrowser(const core::Ref<ui::Browser> &browser);
    [[nodiscard]] ui::Button *selectButton() const { return _selectButton.get(); }
    void setSelectButton(const core::Ref<ui::Button> &button) { _selectButton = button; }

private:
    // The host shown at the selected row of column 0; empty when none.
    [[nodiscard]] QString selectedHost() const;

    core::Ref<ui::Panel> _panel;
    core::Ref<ui::TextField> _hostNameField;
    core::Ref<ui::Browser> _browser;
    core::Ref<ui::Button> _selectButton;
    QString _host;
    QString _database;
    bool _showAll = false;
    // The hosts and the databases the browser showed last, asked once per column fill.
    QStringList _hosts;
    QStringList _databases;
};

} // namespace panelore
