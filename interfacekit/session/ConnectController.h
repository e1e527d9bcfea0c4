#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Object.h>

#include <QString>
#include <QStringList>

namespace ui {
class ComboBox;
class Panel;
class PopUpButton;
class TextField;
} // namespace ui

namespace panelore {

// The login panel, one per process, made on first use from the interface file "Connect"
// with the controller as owner and reused by every login. It asks for the user, the user's
// and the database's passwords (in secure fields) and how to reach the database: a
// database name (pop-up item tagged 0) or a port (any other tag). It remembers the users
// who logged into each database, most recent first, in a user list file; passwords are
// never written there.
class PANELORE_EXPORT ConnectController : public core::Object
{
    CORE_OBJECT(ConnectController)
public:
    ConnectController();
    ~ConnectController() override;

    static core::Ref<ConnectController> controller();

    // Fills the host; a database text that reads as a positive integer counts as the port
    // when no port is given. With a database the pop-up shows "Database name:" and the
    // name, otherwise "Port:" and the port's number.
    void setHostDatabasePort(const QString &host, const QString &database, const QString &port);
    // With YES the user is "_SYSTEM" and cannot be changed.
    void forceSystem(bool flag);
    [[nodiscard]] bool isSystemForced() const { return _forceSystem; }

    // Offers the users of the database's list (and "_SYSTEM"), empties the passwords and
    // runs the panel: YES when confirmed, and then the typed user heads the list.
    bool runModal();

    [[nodiscard]] bool usesDatabaseName() const;
    // The pop-up's action: the label follows it and the field is emptied.
    void usePopUpClicked(const core::Id &sender);
    void updateLabel();

    // The user box's text upper-cased; the passwords as typed (never null).
    [[nodiscard]] QString username() const;
    [[nodiscard]] QString password() const;
    [[nodiscard]] QString databasePassword() const;

    // The panel's buttons: order the panel out, then stop or abort the modal run.
    void stopModal(const core::Id &sender);
    void abortModal(const core::Id &sender);

    // The user list file of a database (its name or port) on a host: "FrontBase/D_H.users"
    // in the user's data folder, each part escaped so that the file lies in that folder
    // whatever was typed.
    [[nodiscard]] static QString userListPath(const QString &databaseOrPort, const QString &host);
    // The user list (the empty list when the file is missing or unreadable).
    [[nodiscard]] static QStringList readUserList(const QString &path);

    // Outlets of the interface file.
    [[nodiscard]] ui::Panel *panel() const { return _panel.get(); }
    void setPanel(const core::Ref<ui::Panel> &panel);
    [[nodiscard]] ui::TextField *hostNameField() const { return _hostNameField.get(); }
    void setHostNameField(const core::Ref<ui::TextField> &field);
    [[nodiscard]] ui::TextField *databaseNamePortField() const
    {
        return _databaseNamePortField.get();
    }
    void setDatabaseNamePortField(const core::Ref<ui::TextField> &field);
    [[nodiscard]] ui::PopUpButton *usePopUp() const { return _usePopUp.get(); }
    void setUsePopUp(const core::Ref<ui::PopUpButton> &popUp);
    [[nodiscard]] ui::TextField *useLabel() const { return _useLabel.get(); }
    void setUseLabel(const core::Ref<ui::TextField> &label);
    [[nodiscard]] ui::ComboBox *userNameComboBox() const { return _userNameComboBox.get(); }
    void setUserNameComboBox(const core::Ref<ui::ComboBox> &box);
    [[nodiscard]] ui::TextField *userPasswordField() const { return _userPasswordField.get(); }
    void setUserPasswordField(const core::Ref<ui::TextField> &field);
    [[nodiscard]] ui::TextField *databasePasswordField() const
    {
        return _databasePasswordField.get();
    }
    void setDatabasePasswordField(const core::Ref<ui::TextField> &field);

private:
    void end(int code);
    [[nodiscard]] QString currentUserListPath() const;

    core::Ref<ui::Panel> _panel;
    core::Ref<ui::TextField> _hostNameField;
    core::Ref<ui::TextField> _databaseNamePortField;
    core::Ref<ui::PopUpButton> _usePopUp;
    core::Ref<ui::TextField> _useLabel;
    core::Ref<ui::ComboBox> _userNameComboBox;
    core::Ref<ui::TextField> _userPasswordField;
    core::Ref<ui::TextField> _databasePasswordField;
    bool _forceSystem = false;
};

} // namespace panelore
