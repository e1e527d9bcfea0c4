/*
 * Asks for a login in a modal panel and remembers the user names entered for a pair of database or
 * port and host. A caller sets the fields with setHostDatabasePort, may call forceSystem, and then
 * calls runModal, which loads the matching user list and blocks until stopModal or abortModal ends
 * the session through end. After a true answer the caller reads the name and the passwords from
 * the getters, which take them straight from the controls. The controller is shared, so field
 * contents and the forceSystem flag carry over from one use to the next unless they are set again.
 */
#include "ConnectController.h"

#include "ui_Connect.h"

#include <platform/ui/app/Application.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/controls/ComboBox.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/controls/TextField.h>

#include <platform/core/io/FileManager.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/String.h>

namespace panelore {

CORE_DEFINE_CLASS(ConnectController, core::Object, "ConnectController")
{
    c.classMethod("controller", [] { return core::Id(ConnectController::controller()); });
    c.method("setPanel:",
             [](ConnectController &o, const core::Id &v) { o.setPanel(core::cast<ui::Panel>(v)); });
    c.method("setHostNameField:", [](ConnectController &o, const core::Id &v) {
        o.setHostNameField(core::cast<ui::TextField>(v));
    });
    c.method("setDatabaseNamePortField:", [](ConnectController &o, const core::Id &v) {
        o.setDatabaseNamePortField(core::cast<ui::TextField>(v));
    });
    c.method("setUsePopUp:", [](ConnectController &o, const core::Id &v) {
        o.setUsePopUp(core::cast<ui::PopUpButton>(v));
    });
    c.method("setUseLabel:", [](ConnectController &o, const core::Id &v) {
        o.setUseLabel(core::cast<ui::TextField>(v));
    });
    c.method("setUserNameComboBox:", [](ConnectController &o, const core::Id &v) {
        o.setUserNameComboBox(core::cast<ui::ComboBox>(v));
    });
    c.method("setUserPasswordField:", [](ConnectController &o, const core::Id &v) {
        o.setUserPasswordField(core::cast<ui::TextField>(v));
    });
    c.method("setDatabasePasswordField:", [](ConnectController &o, const core::Id &v) {
        o.setDatabasePasswordField(core::cast<ui::TextField>(v));
    });
    c.method("usePopUpClicked:", &ConnectController::usePopUpClicked);
    c.method("stopModal:", &ConnectController::stopModal);
    c.method("abortModal:", &ConnectController::abortModal);
    c.method("runModal", &ConnectController::runModal);
    c.method("usesDatabaseName", &ConnectController::usesDatabaseName);
    c.method("username", &ConnectController::username);
}

namespace {

const ui::NibRegistrar connectFile("Connect", "ConnectController",
                                   &ui::designerWidgets<Ui::Connect>);

const QString SystemUser = QStringLiteral("_SYSTEM");

// Never freed: its panel must not outlive the application object.
core::Ref<ConnectController> &shared()
{
    static auto *controller = new core::Ref<ConnectController>();
    return *controller;
}

// One part of a file name made of typed text: letters, digits, ".", "_", ":" and "-" stay,
// every other character becomes %XX per UTF-8 byte, and "." and ".." are escaped whole, so
// that no part can leave the folder or name another file's part.
QString safeNamePart(const QString &text)
{
    QString out;
    for (const char byte : text.toUtf8()) {
        // Read as unsigned because a plain char may be negative for bytes above 127, which would
        // spoil the comparisons and the hex digits. "ü" is the two bytes C3 BC and becomes
        // "%C3%BC"; "/" becomes "%2F".
        const auto c = static_cast<unsigned char>(byte);
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == ':' || c == '-';
        // The percent sign is not among the kept characters and becomes "%25", so a typed "%2E"
        // cannot be mistaken for an escaped dot.
        if (kept)
            out += QLatin1Char(char(c));
        else
            out +=
                QLatin1Char('%') + QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        out.replace(QLatin1Char('.'), QLatin1String("%2E"));
    return out;
}

// Qt tells a null string from an empty one; the login getters use this to answer a non-null text
// even when their control is missing.
QString nonNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

ConnectController::ConnectController() = default;

ConnectController::~ConnectController() = default;

core::Ref<ConnectController> ConnectController::controller()
{
    if (!shared()) {
        auto made = core::make<ConnectController>();
        // Stored before loading, so that a call to controller during loading finds this object
        // instead of making another.
        shared() = made;
        ui::loadNibNamed(QStringLiteral("Connect"), made.get());
        // The file's pop-up items carry no tags: the second one stands for the port.
        if (made->_usePopUp && made->_usePopUp->numberOfItems() > 1)
            made->_usePopUp->itemAtIndex(1)->setTag(1);
    }
    return shared();
}

void ConnectController::setPanel(const core::Ref<ui::Panel> &panel)
{
    _panel = panel;
}

void ConnectController::setHostNameField(const core::Ref<ui::TextField> &field)
{
    _hostNameField = field;
}

void ConnectController::setDatabaseNamePortField(const core::Ref<ui::TextField> &field)
{
    _databaseNamePortField = field;
}

void ConnectController::setUsePopUp(const core::Ref<ui::PopUpButton> &popUp)
{
    _usePopUp = popUp;
}

void ConnectController::setUseLabel(const core::Ref<ui::TextField> &label)
{
    _useLabel = label;
}

void ConnectController::setUserNameComboBox(const core::Ref<ui::ComboBox> &box)
{
    _userNameComboBox = box;
}

void ConnectController::setUserPasswordField(const core::Ref<ui::TextField> &field)
{
    _userPasswordField = field;
}

void ConnectController::setDatabasePasswordField(const core::Ref<ui::TextField> &field)
{
    _databasePasswordField = field;
}

void ConnectController::setHostDatabasePort(const QString &host, const QString &database,
                                            const QString &port)
{
    QString name = database;
    QString number = port;
    bool isNumber = false;
    // The database argument may carry a port. "20020" with an empty port moves to number and
    // clears name, so the port item is chosen below. "0", "-5" and "12a" stay database names, and
    // so does "20020" when a port is given as well.
    const int value = database.toInt(&isNumber);
    if (isNumber && value > 0 && port.isEmpty()) {
        number = database;
        name.clear();
    }
    if (_hostNameField)
        _hostNameField->setStringValue(host);
    // Item 0 stands for the database name and item 1 for the port, matching the tag that
    // controller sets and usesDatabaseName reads. A database name wins: with "sales" and port
    // "20020" the field shows "sales" and the port is not used.
    if (_usePopUp)
        _usePopUp->selectItemAtIndex(name.isEmpty() ? 1 : 0);
    // The port goes through toInt, so "020020" is shown as "20020", and a port that is empty or no
    // number is shown as "0".
    if (_databaseNamePortField)
        _databaseNamePortField->setStringValue(name.isEmpty() ? QString::number(number.toInt())
                                                              : name);
    // Called directly rather than through usePopUpClicked, which would also clear the field just
    // filled.
    updateLabel();
}

void ConnectController::forceSystem(bool flag)
{
    // Takes effect at the next runModal and stays in force until it is set again.
    _forceSystem = flag;
}

bool ConnectController::usesDatabaseName() const
{
    // A missing pop-up or selection counts as the database name, as does an item with tag 0.
    const ui::MenuItem *item = _usePopUp ? _usePopUp->selectedItem() : nullptr;
    return !item || item->tag() == 0;
}

void ConnectController::usePopUpClicked(const core::Id &)
{
    updateLabel();
    // The old text belonged to the other meaning, and a database name is of no use as a port, so
    // the user starts with an empty field.
    if (_databaseNamePortField)
        _databaseNamePortField->setStringValue(QString());
}

void ConnectController::updateLabel()
{
    if (_useLabel)
        _useLabel->setStringValue(usesDatabaseName() ? QStringLiteral("Database name:")
                                                     : QStringLiteral("Port:"));
}

QString ConnectController::username() const
{
    // Only the answer is in upper case. runModal stores the name as typed, so "ops" is listed as
    // "ops" but returned as "OPS".
    return _userNameComboBox ? nonNull(_userNameComboBox->stringValue()).toUpper()
                             : QStringLiteral("");
}

QString ConnectController::password() const
{
    return nonNull(_userPasswordField ? _userPasswordField->stringValue() : QString());
}

QString ConnectController::databasePassword() const
{
    return nonNull(_databasePasswordField ? _databasePasswordField->stringValue() : QString());
}

QString ConnectController::userListPath(const QString &databaseOrPort, const QString &host)
{
    // "sales" on host "alpha" gives "sales_alpha.users"; a host typed as "a/b" gives
    // "sales_a%2Fb.users", which stays one file in this folder.
    return core::InstallPaths::userDataFolder() + QStringLiteral("/FrontBase/") +
           safeNamePart(databaseOrPort) + QLatin1Char('_') + safeNamePart(host) +
           QStringLiteral(".users");
}

// A missing file, one that cannot be parsed and one that holds no array all give an empty list,
// which runModal can work with. Entries that are not strings are skipped.
QStringList ConnectController::readUserList(const QString &path)
{
    QStringList users;
    const core::Ref<core::Data> contents =
        core::FileManager::defaultManager()->contentsAtPath(path);
    if (!contents)
        return users;
    auto read = core::readPropertyList(contents->bytes());
    if (!read)
        return users;
    if (const auto list = core::cast<core::Array>(*read))
        for (const core::Id &entry : *list)
            if (core::cast<core::String>(entry))
                users << core::textOf(entry);
    return users;
}

QString ConnectController::currentUserListPath() const
{
    return userListPath(_databaseNamePortField ? _databaseNamePortField->stringValue() : QString(),
                        _hostNameField ? _hostNameField->stringValue() : QString());
}

bool ConnectController::runModal()
{
    if (!_panel)
        return false;
    // Worked out from the fields before the panel opens and used for both reading and writing, so
    // setHostDatabasePort has to be called before runModal.
    const QString path = currentUserListPath();
    QStringList users = readUserList(path);
    // This also guarantees that the list is not empty, which the access to users.at(selected)
    // below depends on.
    if (!users.contains(SystemUser))
        users << SystemUser;
    if (_userNameComboBox) {
        _userNameComboBox->removeAllItems();
        for (const QString &user : users)
            _userNameComboBox->addItemWithObjectValue(core::str(user));
        // Entry 0 is the name confirmed last, since a confirmed run moves it to the front. For the
        // list "OPS", "_SYSTEM" the index is 1 when the system user is forced and 0 otherwise;
        // indexOf finds the name because it was added above if absent.
        const qsizetype selected = _forceSystem ? users.indexOf(SystemUser) : 0;
        _userNameComboBox->selectItemAtIndex(long(selected));
        _userNameComboBox->setStringValue(users.at(selected));
        // While the system user is forced the box is disabled, so the name cannot be changed; a
        // later run without the flag enables it again.
        _userNameComboBox->setEnabled(!_forceSystem);
    }
    // The panel is reused, so passwords of an earlier run would otherwise still be in the fields.
    if (_userPasswordField)
        _userPasswordField->setStringValue(QString());
    if (_databasePasswordField)
        _databasePasswordField->setStringValue(QString());
    // Any response but the confirming one returns here, before the user list is changed or
    // written.
    if (ui::Application::sharedApplication()->runModalForWindow(_panel.get()) !=
        ui::RunStoppedResponse)
        return false;
    const QString typed = nonNull(_userNameComboBox ? _userNameComboBox->stringValue() : QString());
    // Removing before prepending keeps the name in the list once: "OPS", "_SYSTEM" with "_SYSTEM"
    // entered becomes "_SYSTEM", "OPS". The comparison is case-sensitive, so "ops" and "OPS" are
    // two entries.
    users.removeAll(typed);
    users.prepend(typed);
    std::vector<core::Id> entries;
    for (const QString &user : users)
        entries.push_back(core::str(user));
    // A list that cannot be written leaves the login as it is.
    core::FileManager *files = core::FileManager::defaultManager();
    // section with 0 and -2 drops the last path component, turning "/a/b/c.users" into "/a/b".
    // Folder and file get modes 0700 and 0600, which admit the owner alone.
    if (files->createDirectoryAtPath(path.section(QLatin1Char('/'), 0, -2), true, 0700))
        files->createFileAtPathContents(
            path,
            core::Data::with(core::writePropertyList(core::Array::with(std::move(entries)),
                                                     core::PlistLayout::Indented)),
            0600);
    return true;
}

void ConnectController::stopModal(const core::Id &)
{
    end(ui::RunStoppedResponse);
}

void ConnectController::abortModal(const core::Id &)
{
    end(ui::RunAbortedResponse);
}

void ConnectController::end(int code)
{
    // The panel is hidden before the session is stopped. The code given to stopModalWithCode is
    // what runModalForWindow returns in runModal, where it decides between true and false.
    if (_panel)
        _panel->orderOut(nullptr);
    ui::Application::sharedApplication()->stopModalWithCode(code);
}

} // namespace panelore
