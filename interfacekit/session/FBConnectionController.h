#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/values/Array.h>

#include <QString>

namespace core {
class Notification;
}

namespace keelstone {
class FBModel;
}

namespace modelry {
class OBModel;
}

namespace panelore {

class FBDatabaseController;
class FBMetaController;
class FBWindowController;

// A session: one login of one user on one database. It logs in through the login panel,
// starts the database when needed, owns its meta controller, holds the object model and
// the database model converted from it, and owns the window controllers working in it.
// The application subclasses it (registered by name; the database controller makes it
// with initWithDatabaseController:) and keeps a session only when readModel answers YES.
//
// It is the delegate of its session window: closing that window asks every registered
// window first, and shuts the session down after the current event: the windows shut
// down, the list is emptied and the database controller lets go of the session. The
// database controller holds the session and the session its database controller until
// then. The passwords are kept in memory for the meta controller; they are never logged
// or shown.
class PANELORE_EXPORT FBConnectionController : public core::Object
{
    CORE_OBJECT(FBConnectionController)
public:
    FBConnectionController();
    // Cancels a pending shutdown.
    ~FBConnectionController() override;

    // A new logged-in session; nil when the login did not happen.
    static core::Ref<FBConnectionController>
    connectionWithDatabaseController(FBDatabaseController *databaseController);
    // The login: YES for a session that is logged in. NO (and nothing shown by the session)
    // when the user cancels, when a port login meets a stopped database, or when the
    // database does not start; NO after an alert when no meta controller can be made.
    virtual bool initWithDatabaseController(FBDatabaseController *databaseController);
    virtual bool initWithDatabaseControllerForceSystem(FBDatabaseController *databaseController,
                                                       bool forceSystem);

    [[nodiscard]] FBDatabaseController *databaseController() const
    {
        return _databaseController.get();
    }
    // Only nil is taken (the database controller is let go); anything else raises the
    // internal-inconsistency exception "DatabaseController cannot altered!".
    void setDatabaseController(FBDatabaseController *databaseController);
    [[nodiscard]] FBMetaController *metaController() const { return _metaController.get(); }
    // A new meta controller on the session's login; NO when none could be made.
    bool createMetaController();

    // A window controller without a session joins (and gets this session); one that has a
    // session already is left alone.
    void addWindowController(FBWindowController *windowController);
    virtual void removeWindowController(FBWindowController *windowController);
    void removeAllWindowControllers();
    [[nodiscard]] const core::Ref<core::MutableArray> &windowControllers() const
    {
        return _windowControllers;
    }

    // The object model from the stored one or the model cache file (see the .cpp).
    virtual bool readModel();
    // The entry "obmodel" of a property-list dictionary file; NO without it.
    bool readFromFile(const QString &path);
    // Stores the object model through the meta controller; an exception is shown in an
    // alert (Panelore message 12 as its button) and answers NO.
    virtual bool writeModel();
    // NO: a stored model newer than the cache is not fetched. Subclasses may answer YES.
    virtual bool downloadModelFromDatabase();
    [[nodiscard]] const core::Ref<modelry::OBModel> &obmodel() const { return _obmodel; }
    // Converted on first request; nil when the conversion fails (shown through the error
    // manager), and the next request tries again.
    core::Ref<keelstone::FBModel> fbmodel();
    void invalidateFBModel();
    [[nodiscard]] bool isSystemSession() const;

    virtual void shutdown();

    // The session window's delegate.
    virtual bool windowShouldClose(const core::Id &sender);
    virtual void windowWillClose(const core::Ref<core::Notification> &notification);
    virtual void windowDidBecomeKey(const core::Ref<core::Notification> &notification);
    virtual void windowDidResignKey(const core::Ref<core::Notification> &notification);
    virtual void showMainWin();

    // The login.
    [[nodiscard]] const QString &hostname() const { return _hostname; }
    [[nodiscard]] const QString &database() const { return _database; }
    [[nodiscard]] const QString &port() const { return _port; }
    [[nodiscard]] const QString &username() const { return _username; }

protected:
    core::Ref<FBDatabaseController> _databaseController;
    core::Ref<FBMetaController> _metaController;
    core::Ref<core::MutableArray> _windowControllers;
    core::Ref<modelry::OBModel> _obmodel;
    core::Ref<keelstone::FBModel> _fbmodel;
    QString _hostname;
    QString _database;
    QString _port;
    QString _username;
    QString _password;
    QString _databasePassword;
};

} // namespace panelore
