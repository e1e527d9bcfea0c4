/*
 * Drives the application from launch to quit. Launch initializes the libraries, registers class
 * names and settings, and then shows the databases windows the user's settings ask for. Later
 * actions go to shared panels or to a session, which is either found through the window list or
 * started on the default database. An import path is parked in _importPath before a session is
 * chosen, so that a notification can take it up later when no session can be picked. Quitting goes
 * through closeWindows, whose answer decides between terminating and cancelling.
 */
#include "Controller.h"

#include "AboutController.h"
#include "AppStrings.h"

#include <app/jobs/TyperunController.h>

#include <document/model/Tessaline.h>
#include <document/settings/FBUserDefaults.h>
#include <document/settings/InfoCenter.h>

#include <interfacekit/base/Panelore.h>
#include <interfacekit/databases/FBCreateDatabaseController.h>
#include <interfacekit/databases/FBDatabasesContainerViewController.h>
#include <interfacekit/databases/FBDatabasesTableViewController.h>
#include <interfacekit/monitor/FBDatabaseController.h>
#include <interfacekit/monitor/FBDatabasesManager.h>
#include <interfacekit/panels/InfoPanelController.h>
#include <interfacekit/panels/PreferencesController.h>
#include <interfacekit/session/FBConnectionController.h>

#include <objectmodel/model/Modelry.h>

#include <persistence/foundation/Keelstone.h>

#include <platform/dbclient/client/FBExecHandler.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Application.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/files/Workspace.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <QFileInfo>

namespace quillary {

namespace {

const QString defaultDatabase = QStringLiteral("Veritome");
const QString defaultHost = QStringLiteral("localhost");
// Used both to add and to remove the observer of a waiting import; with two different names the
// wait would not end after the first activation.
const QString activatedNotification = QStringLiteral("ConnectionControllerActivatedNotification");
constexpr int launcherClientType = 16;
constexpr core::Size inspectorMinSize{314.0, 277.0};

// An alert of the application: its texts are keys of the application's string table.
int alert(const QString &messageKey, const QString &defaultKey, const QString &alternateKey = {},
          const QString &otherKey = {})
{
    // An empty key is passed on without a lookup, so that a button the caller leaves out keeps an
    // empty title.
    const auto text = [](const QString &key) { return key.isEmpty() ? key : localizedString(key); };
    return ui::runAlertPanel(core::InstallPaths::processName(), localizedString(messageKey),
                             text(defaultKey), text(alternateKey), text(otherKey));
}

// The sessions of the application, in the order of its windows: the delegates of windows
// whose class is exactly the session class.
std::vector<core::Ref<panelore::FBConnectionController>> openSessions()
{
    std::vector<core::Ref<panelore::FBConnectionController>> sessions;
    // The class is looked up on each call because its name can be changed. A name that no class
    // has gives an empty list, which callers treat like having no session.
    const core::Class *sessionClass = core::Class::named(Controller::sessionClassName());
    if (!sessionClass)
        return sessions;
    const core::Ref<core::Array> windows = ui::Application::sharedApplication()->windows();
    for (const core::Id &item : *windows) {
        const auto window = core::cast<ui::Window>(item);
        core::Object *delegate = window ? window->delegate() : nullptr;
        // The match is exact, so a delegate of a derived class is passed over. The static_cast is
        // unchecked: whatever class sessionClassName names must derive from
        // FBConnectionController.
        if (delegate && delegate->isMemberOfClass(sessionClass))
            sessions.emplace_back(static_cast<panelore::FBConnectionController *>(delegate));
    }
    return sessions;
}

} // namespace

CORE_DEFINE_CLASS(Controller, core::Object, "Controller")
{
    // These names are the only link to callers that work by string: the menu rows, the delayed
    // calls of applicationOpenFile and the two observers. Renaming one here means renaming it
    // there, and the compiler reports no mismatch.
    c.method("applicationDidFinishLaunching:", &Controller::applicationDidFinishLaunching);
    c.method("applicationShouldTerminate:", &Controller::applicationShouldTerminate);
    c.method("application:openFile:", &Controller::applicationOpenFile);
    c.method("openDocument:", &Controller::openDocument);
    c.method("newBook:", &Controller::newBook);
    c.method("createDocument:", &Controller::createDocument);
    c.method("newDatabase:", &Controller::newDatabase);
    c.method("showPreferences:", &Controller::showPreferences);
    c.method("showInspector:", &Controller::showInspector);
    c.method("showAttributes:", &Controller::showAttributes);
    c.method("showConnections:", &Controller::showConnections);
    c.method("showAboutPanel:", &Controller::showAboutPanel);
    c.method("showHelp:", &Controller::showHelp);
    c.method("startDefaultDatabaseAndCreateSession",
             [](Controller &o) { return core::Id(o.startDefaultDatabaseAndCreateSession()); });
    c.method("typerunWithPath:", &Controller::typerunWithPath);
    c.method("createInbringerControllerForPath:", &Controller::createInbringerControllerForPath);
    c.method("sessionControllerActivated:", &Controller::sessionControllerActivated);
    c.method("closeWindows", &Controller::closeWindows);
    c.method("databasesViewControllerDidBecomeKey:",
             &Controller::databasesViewControllerDidBecomeKey);
    c.method("setTableViewController:", [](Controller &o, const core::Id &v) {
        o.setTableViewController(core::cast<panelore::FBDatabasesTableViewController>(v));
    });
    c.method("setContainerViewController:", [](Controller &o, const core::Id &v) {
        o.setContainerViewController(core::cast<panelore::FBDatabasesContainerViewController>(v));
    });
}

Controller::Controller() = default;

Controller::~Controller()
{
    // Withdraws the calls still aimed at this object: the notifications it observes and the
    // delayed performs that applicationOpenFile queues.
    core::NotificationCenter::defaultCenter()->removeObserver(this);
    core::cancelPreviousPerformRequestsWithTarget(this);
}

QString &Controller::sessionClassName()
{
    // Returned by reference, so an assignment changes the class used by later calls. Launch passes
    // the name to FBDatabaseController once, so another name has to be set before launch finishes.
    static QString name = QStringLiteral("SessionController");
    return name;
}

void Controller::setTableViewController(
    const core::Ref<panelore::FBDatabasesTableViewController> &c)
{
    _tableViewController = c;
}

void Controller::setContainerViewController(
    const core::Ref<panelore::FBDatabasesContainerViewController> &c)
{
    _containerViewController = c;
}

void Controller::applicationDidFinishLaunching(const core::Id &)
{
    // The libraries are initialized first because the steps below look up classes by name and use
    // the libraries' shared controllers.
    keelstone::Keelstone::initialize_Keelstone();
    modelry::Modelry::initialize_Modelry();
    panelore::Panelore::initialize_Panelore();
    tessaline::Tessaline::initialize_Tessaline();
    // The defaults are registered before the showContainerView and showListView settings are read
    // at the end of this method.
    tessaline::InfoCenter::registerDefaults();
    // The sessions' Author page follows the eight pages of the document model; it is made
    // by name, as those are.
    if (core::Class *author = core::Class::named(QStringLiteral("AuthorPreferencesPageController")))
        panelore::PreferencesController::sharedController()->addPage(
            author->perform("controller").object());

    const core::Ref<panelore::InspectorController> inspector =
        panelore::InspectorController::controller();
    inspector->setMinSize(inspectorMinSize);
    // In each pair the inspector's class comes first and the inspected class second. Both are
    // plain strings, so a misspelt name compiles. The figure inspector is the odd one: it is
    // registered for FigureCarrier, not for a class named Figure.
    inspector->registerInspectorControllerClassForClass(QStringLiteral("DocumentInspector"),
                                                        QStringLiteral("Document"));
    inspector->registerInspectorControllerClassForClass(QStringLiteral("BookInspector"),
                                                        QStringLiteral("Book"));
    inspector->registerInspectorControllerClassForClass(QStringLiteral("FolderInspector"),
                                                        QStringLiteral("Folder"));
    inspector->registerInspectorControllerClassForClass(QStringLiteral("FigureInspector"),
                                                        QStringLiteral("FigureCarrier"));

    // The client type and the broadcast setting are made before this method asks for its first
    // handler below.
    dbclient::FBExecHandler::setClientType(launcherClientType);
    dbclient::FBExecHandler::setIgnoreBroadcasts(false);
    panelore::FBDatabaseController::setConnectionControllerClassName(sessionClassName());
    // Without a handler for the local host nothing is monitored, and launch goes on.
    if (dbclient::FBExecHandler::handlerForHost(defaultHost))
        panelore::FBDatabasesManager::sharedManager()->addMonitoredHost(defaultHost);

    // Observed before either window is shown below, so that a databases window that becomes key
    // during launch is already recorded in _presentationController.
    core::NotificationCenter::defaultCenter()->addObserverSelectorNameObject(
        this, core::Selector("databasesViewControllerDidBecomeKey:"),
        panelore::DatabasesViewControllerDidBecomeKeyNotification, nullptr);

    tessaline::FBUserDefaults *settings = tessaline::FBUserDefaults::standardUserDefaults();
    // Each window needs both a nonzero setting and a connected outlet; a null outlet is skipped.
    // When both qualify, the table window is shown last.
    if (settings->integerForKey(QStringLiteral("showContainerView")) && _containerViewController)
        _containerViewController->showMainWin(core::Id(this));
    if (settings->integerForKey(QStringLiteral("showListView")) && _tableViewController)
        _tableViewController->showMainWin(core::Id(this));
}

int Controller::applicationShouldTerminate(const core::Id &)
{
    // The settings are written before the windows are asked, so they are saved even when the user
    // then cancels the quit.
    tessaline::FBUserDefaults::standardUserDefaults()->synchronize();
    return closeWindows() ? ui::TerminateNow : ui::TerminateCancel;
}

bool Controller::applicationOpenFile(const core::Id &, const QString &path)
{
    // The extension as it stands: "TEX" is not "tex".
    const QString extension = QFileInfo(path).suffix();
    // Only what follows the last dot counts: "paper.v2.tex" gives "tex" and starts a filter run,
    // while a name without a dot gives no action and the file is refused.
    const char *action = extension == QLatin1String("qypkg") ? "createInbringerControllerForPath:"
                         : extension == QLatin1String("tex") ? "typerunWithPath:"
                                                             : nullptr;
    if (!action)
        return false;
    // The work is queued with no delay and runs from the run loop after this method has returned.
    // The true below therefore means that the extension was accepted, not that the import or the
    // run succeeded.
    core::performSelectorWithObjectAfterDelay(core::Id(this), core::Selector(action),
                                              core::str(path), 0.0);
    return true;
}

core::Ref<panelore::FBConnectionController> Controller::startDefaultDatabaseAndCreateSession()
{
    const core::Ref<panelore::FBDatabasesManager> manager =
        panelore::FBDatabasesManager::sharedManager();
    // The outcome of the creation is not read here. The lookup that follows decides: when it finds
    // no controller for the database, the caller gets an empty Ref.
    manager->createDatabaseOnHost(defaultDatabase, defaultHost);
    const core::Ref<panelore::FBDatabaseController> database =
        manager->databaseControllerForDatabaseHost(defaultDatabase, defaultHost);
    if (!database)
        return {};
    core::Ref<panelore::FBConnectionController> session =
        database->newConnectionControllerOfClassNamed(sessionClassName());
    // The window is shown before the session is handed back, so callers send their action to a
    // session that is already on screen. A session that could not be made is returned as null, and
    // callers must test for it.
    if (session)
        session->showMainWin();
    return session;
}

void Controller::sendToNewSession(const char *action, const core::Id &sender)
{
    const core::Ref<panelore::FBConnectionController> session =
        startDefaultDatabaseAndCreateSession();
    const core::Selector selector(action);
    // The session class is chosen by name, so its methods are checked at run time. When the action
    // is unknown it is dropped, but the new session and its window stay open.
    if (!session || !session->respondsToSelector(selector))
        return;
    // The span points at this local, which has to live until perform returns.
    const core::Argument argument{sender};
    session->perform(selector, std::span<const core::Argument>(&argument, 1));
}

void Controller::openDocument(const core::Id &sender)
{
    const core::Ref<panelore::FBConnectionController> session =
        startDefaultDatabaseAndCreateSession();
    const core::Selector showFetchPane("showFetchPane:");
    // Unlike sendToNewSession, this queues the action with a delay of 1.0 instead of performing it
    // at once, so openDocument returns before the fetch pane is asked for.
    if (session && session->respondsToSelector(showFetchPane))
        core::performSelectorWithObjectAfterDelay(core::Id(session), showFetchPane, sender, 1.0);
}

void Controller::newBook(const core::Id &sender)
{
    sendToNewSession("newBook:", sender);
}

void Controller::createDocument(const core::Id &sender)
{
    sendToNewSession("createDocument:", sender);
}

void Controller::newDatabase(const core::Id &)
{
    try {
        // The table window is brought up unless the databases window that last became key is still
        // visible. Before any has become key the pointer is null, so the first call shows the
        // table window if its outlet is set.
        if ((!_presentationController || !_presentationController->isVisible()) &&
            _tableViewController)
            _tableViewController->showMainWin(core::Id(this));
        // Runs inside the try block, so a core::Exception from the dialog or from showing the
        // window ends in an alert; exceptions of other types pass through.
        panelore::FBCreateDatabaseController::controller()->runModalAdvanced(false);
    } catch (const core::Exception &exception) {
        // The description as it stands: it is no format.
        ui::runAlertPanel(core::InstallPaths::processName(), exception.description(),
                          localizedString(QStringLiteral("OK")), QString(), QString());
    }
}

void Controller::showPreferences(const core::Id &sender)
{
    panelore::PreferencesController::sharedController()->showMainWin(sender);
}

void Controller::showInspector(const core::Id &)
{
    panelore::InspectorController::controller()->show();
}

void Controller::showAttributes(const core::Id &)
{
    panelore::InspectorController::controller()->showFirstPage();
}

void Controller::showConnections(const core::Id &)
{
    panelore::InspectorController::controller()->showSecondPage();
}

void Controller::showAboutPanel(const core::Id &)
{
    AboutController::sharedController()->show();
}

void Controller::showHelp(const core::Id &)
{
    // The resource "Help.qyhtml" is treated as a folder, with "/index.html" appended to its path.
    // When the bundle has no such resource, the action does nothing.
    const QString help = core::Bundle::mainBundle()->pathForResourceOfType(
        QStringLiteral("Help"), QStringLiteral("qyhtml"));
    if (help.isEmpty())
        return;
    ui::Workspace::sharedWorkspace()->openFile(help + QStringLiteral("/index.html"));
}

void Controller::typerunWithPath(const QString &path)
{
    // The window keeps itself until it closes; it joins no session.
    const auto job = core::make<TyperunController>();
    // A failure is only logged, without an alert, and the job goes away with this local Ref.
    if (!job->initWithPath(path)) {
        core::Log::warning(
            QStringLiteral("No filter run for %1: the job window is missing").arg(path));
        return;
    }
    core::Log::info(QStringLiteral("A filter run of %1").arg(path));
    job->showMainWin();
}

// Hands _importPath to the session, so the caller has to store the path first. The path is left in
// place afterwards, and importPath still answers it.
void Controller::takeImport(panelore::FBConnectionController *session)
{
    const core::Selector create("inbringerControllerForPath:");
    // A session that cannot import is passed over without a message.
    if (!session->respondsToSelector(create))
        return;
    const core::Argument argument{core::Id(core::str(_importPath))};
    const core::Id job =
        session->perform(create, std::span<const core::Argument>(&argument, 1)).object();
    // The import job is known only as an object, so it too is asked for the method before its
    // window is shown. A null job means that the session made none.
    if (job && job->respondsToSelector(core::Selector("showMainWin")))
        job->perform(core::Selector("showMainWin"));
}

void Controller::waitForSession(const QString &messageKey)
{
    // The observer is added before the alert is run, so an activation that comes while the alert
    // is open is not missed. Only one path can wait: a second import asked for meanwhile replaces
    // the first in _importPath.
    core::NotificationCenter::defaultCenter()->addObserverSelectorNameObject(
        this, core::Selector("sessionControllerActivated:"), activatedNotification, nullptr);
    alert(messageKey, QStringLiteral("OK"));
}

void Controller::createInbringerControllerForPath(const QString &path)
{
    const auto sessions = openSessions();
    // Stored before the branches, since both takeImport and the later notification read it from
    // here.
    _importPath = path;
    if (sessions.empty()) {
        waitForSession(QStringLiteral("ConnectionRequired"));
        return;
    }
    // A single session takes the import even when its window is not key. With three sessions the
    // one with the key window gets it; when none of the three is key, the user is asked to choose
    // and the import waits for the next activation.
    if (sessions.size() == 1) {
        takeImport(sessions.front().get());
        return;
    }
    for (const auto &session : sessions) {
        // The window is fetched by key. A session that answers no window cannot be the key one,
        // and the loop moves on.
        const core::Id window = session->valueForKey(QStringLiteral("mainWin"));
        const auto mainWin = core::cast<ui::Window>(window);
        if (mainWin && mainWin->isKeyWindow()) {
            takeImport(session.get());
            return;
        }
    }
    waitForSession(QStringLiteral("ConnectionSelectionRequired"));
}

void Controller::sessionControllerActivated(const core::Ref<core::Notification> &notification)
{
    // The observer is removed before the import starts, so one wait leads to one import at most
    // and later activations do not repeat it. The wait also ends when the notification's object is
    // no session.
    core::NotificationCenter::defaultCenter()->removeObserverNameObject(this, activatedNotification,
                                                                        nullptr);
    const auto session = core::cast<panelore::FBConnectionController>(notification->object());
    if (session)
        takeImport(session.get());
}

bool Controller::closeWindows()
{
    // Holding Refs here keeps the windows alive while they are closed, and the closing happens
    // after the walk over the application's window list has ended.
    std::vector<core::Ref<ui::Window>> kept;
    ui::Window *edited = nullptr;
    const core::Ref<core::Array> windows = ui::Application::sharedApplication()->windows();
    for (const core::Id &item : *windows) {
        const auto window = core::cast<ui::Window>(item);
        // Only visible windows of exactly the class ui::Window take part; panels of derived
        // classes neither block the quit nor are closed here.
        if (!window || !window->isMemberOfClass(ui::Window::staticClass()) || !window->isVisible())
            continue;
        // The walk stops at the first window with unsaved changes. With three plain windows and
        // none edited, all three are collected and then closed without a question.
        kept.push_back(window);
        // The edit in progress is written back first, so that the mark tells of it; a window
        // that keeps its edit has unsaved changes.
        if (!window->makeFirstResponder(nullptr) || window->isDocumentEdited()) {
            edited = window.get();
            break;
        }
    }
    if (!edited) {
        for (const auto &window : kept)
            window->close();
        return true;
    }
    switch (alert(QStringLiteral("UnsavedDocuments"), QStringLiteral("ReviewUnsaved"),
                  QStringLiteral("Discard"), QStringLiteral("Cancel"))) {
    case ui::AlertDefaultReturn:
        // Review brings that one window forward and cancels the quit. The next attempt walks the
        // windows again from the start, so further edited windows turn up one at a time.
        edited->makeKeyAndOrderFront(nullptr);
        return false;
    case ui::AlertAlternateReturn:
        for (const auto &window : kept)
            window->close();
        return true;
    // Cancel, or any other answer of the alert, leaves the windows open and the application
    // running.
    default:
        return false;
    }
}

void Controller::databasesViewControllerDidBecomeKey(
    const core::Ref<core::Notification> &notification)
{
    // The cast is checked: a notification from any other object sets the pointer to null, after
    // which newDatabase shows the table window again.
    _presentationController =
        dynamic_cast<panelore::FBDatabasesViewController *>(notification->object().get());
}

} // namespace quillary
