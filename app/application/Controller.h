#pragma once

#include <app/QuillaryAppExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <QString>

namespace core {
class Notification;
}

namespace panelore {
class FBConnectionController;
class FBDatabasesContainerViewController;
class FBDatabasesTableViewController;
class FBDatabasesViewController;
} // namespace panelore

namespace quillary {

// The application's delegate, made by "MainMenu" and never freed. It starts the libraries,
// registers what the other layers create by name and sets up the launcher client; no
// database is opened at launch. Afterwards it answers the application's menu actions that
// no window takes, routes files opened from the file manager and decides whether the
// application may quit. The two databases windows are its outlets.
class QUILLARYAPP_EXPORT Controller : public core::Object
{
    CORE_OBJECT(Controller)
public:
    Controller();
    ~Controller() override;

    // The delegate of the application.
    void applicationDidFinishLaunching(const core::Id &notification);
    [[nodiscard]] int applicationShouldTerminate(const core::Id &sender);
    bool applicationOpenFile(const core::Id &application, const QString &path);

    // Menu actions.
    void openDocument(const core::Id &sender);
    void newBook(const core::Id &sender);
    void createDocument(const core::Id &sender);
    void newDatabase(const core::Id &sender);
    void showPreferences(const core::Id &sender);
    void showInspector(const core::Id &sender);
    void showAttributes(const core::Id &sender);
    void showConnections(const core::Id &sender);
    void showAboutPanel(const core::Id &sender);
    void showHelp(const core::Id &sender);

    // The default database "Veritome" on "localhost", made when missing, monitored, and a new
    // session on it with its window shown; nil when declined or failed.
    core::Ref<panelore::FBConnectionController> startDefaultDatabaseAndCreateSession();
    // A LaTeX filter run of the file in a Typerun window of its own.
    virtual void typerunWithPath(const QString &path);
    // An import of the archive file into the key session, or the one session; without one the
    // path waits for the next session to become active.
    void createInbringerControllerForPath(const QString &path);
    void sessionControllerActivated(const core::Ref<core::Notification> &notification);
    // Closes the plain windows when none is edited, else asks; whether to terminate.
    bool closeWindows();
    void databasesViewControllerDidBecomeKey(const core::Ref<core::Notification> &notification);

    [[nodiscard]] const QString &importPath() const { return _importPath; }
    // The class of the sessions the application opens, "SessionController"; tests may name
    // another.
    [[nodiscard]] static QString &sessionClassName();
    [[nodiscard]] panelore::FBDatabasesTableViewController *tableViewController() const
    {
        return _tableViewController.get();
    }
    void setTableViewController(const core::Ref<panelore::FBDatabasesTableViewController> &c);
    [[nodiscard]] panelore::FBDatabasesContainerViewController *containerViewController() const
    {
        return _containerViewController.get();
    }
    void
    setContainerViewController(const core::Ref<panelore::FBDatabasesContainerViewController> &c);
    [[nodiscard]] panelore::FBDatabasesViewController *presentationController() const
    {
        return _presentationController;
    }

private:
    void sendToNewSession(const char *action, const core::Id &sender);
    void takeImport(panelore::FBConnectionController *session);
    void waitForSession(const QString &messageKey);

    core::Ref<panelore::FBDatabasesTableViewController> _tableViewController;
    core::Ref<panelore::FBDatabasesContainerViewController> _containerViewController;
    // not owned: the outlets above own the databases windows; cleared never (they live on)
    panelore::FBDatabasesViewController *_presentationController = nullptr;
    QString _importPath;
};

} // namespace quillary
