/*
 * Carries out the commands on monitored databases and keeps the sorted array that the windows
 * display. Two monitor notices, for a changed set and a changed status, lead to
 * updateDisplayObjects, which a subclass overrides to refill the array and redraw. Commands on
 * existing databases get their targets from the subclass, either the whole selection or a single
 * controller, and runAction turns a core exception thrown inside it into an alert. The display and
 * selection methods here are empty defaults, so the class shows something only through a subclass.
 */
#include "FBDatabasesViewController.h"

#include "FBCreateDatabaseController.h"
#include "FBSelectDatabaseController.h"

#include <interfacekit/base/Panelore.h>
#include <interfacekit/monitor/FBDatabaseController.h>
#include <interfacekit/monitor/FBDatabasesManager.h>
#include <interfacekit/session/FBConnectionController.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/Panel.h>
#include <platform/ui/controls/Browser.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/ComboBox.h>
#include <platform/ui/controls/TextField.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/system/Bundle.h>

#include <algorithm>

namespace panelore {

CORE_DEFINE_CLASS(FBDatabasesViewController, core::Object, "FBDatabasesViewController")
{
    // This name must match the selector that the constructor gives to the notification center.
    c.method("updateDisplayedDatabases:", &FBDatabasesViewController::updateDisplayedDatabases);
    c.method("updateDisplayObjects", &FBDatabasesViewController::updateDisplayObjects);
    c.method("selectedDatabaseController",
             [](FBDatabasesViewController &o) { return core::Id(o.selectedDatabaseController()); });
    c.method("isVisible", &FBDatabasesViewController::isVisible);
    c.method("showMainWin:", &FBDatabasesViewController::showMainWin);
    c.method("monitorDatabase:", &FBDatabasesViewController::monitorDatabase);
    c.method("demonitorDatabase:", &FBDatabasesViewController::demonitorDatabase);
    c.method("delete:", &FBDatabasesViewController::delete_);
    c.method("startDatabase:", &FBDatabasesViewController::startDatabase);
    c.method("stopDatabase:", &FBDatabasesViewController::stopDatabase);
    c.method("newDatabase:", &FBDatabasesViewController::newDatabase);
    c.method("deleteDatabase:", &FBDatabasesViewController::deleteDatabase);
    c.method("connect:", &FBDatabasesViewController::connect);
    c.method("administer:", &FBDatabasesViewController::administer);
    // An object that is no ui::MenuItem arrives as null, which validateMenuItem refuses.
    c.method("validateMenuItem:", [](FBDatabasesViewController &o, const core::Id &item) {
        return o.validateMenuItem(dynamic_cast<ui::MenuItem *>(item.get()));
    });
    c.method("windowDidBecomeKey:", &FBDatabasesViewController::windowDidBecomeKey);
}

// The array is made here and afterwards only emptied and refilled, so the subclasses read it
// without a null test.
FBDatabasesViewController::FBDatabasesViewController()
    : _databaseControllers(core::MutableArray::with())
{
    core::NotificationCenter *center = core::NotificationCenter::defaultCenter();
    const core::Selector update("updateDisplayedDatabases:");
    // No sender is named, so the notice counts whoever posts it. Both notices share one selector
    // because either one leads to a full rebuild.
    center->addObserverSelectorNameObject(this, update, FBMMonitoredDatabasesChangedNotification,
                                          nullptr);
    center->addObserverSelectorNameObject(this, update, FBMDatabaseStatusChangedNotification,
                                          nullptr);
}

FBDatabasesViewController::~FBDatabasesViewController()
{
    // Both registrations end here, so that no notice is sent to an object that is gone.
    core::NotificationCenter::defaultCenter()->removeObserver(this);
}

void FBDatabasesViewController::updateDisplayedDatabases(const core::Ref<core::Notification> &)
{
    updateDisplayObjects();
}

void FBDatabasesViewController::updateDisplayObjects() {}

core::Ref<FBDatabaseController> FBDatabasesViewController::selectedDatabaseController() const
{
    return nullptr;
}

std::vector<core::Ref<FBDatabaseController>>
FBDatabasesViewController::selectedDatabaseControllers() const
{
    return {};
}

bool FBDatabasesViewController::isVisible() const
{
    return false;
}

void FBDatabasesViewController::showMainWin(const core::Id &) {}

void FBDatabasesViewController::refillSorted()
{
    const core::Ref<core::Array> all = FBDatabasesManager::sharedManager()->databaseControllers();
    // Sorting works on a copy, so the manager's own order is untouched; a null list counts as
    // empty.
    std::vector<core::Id> items = all ? all->items() : std::vector<core::Id>();
    std::stable_sort(items.begin(), items.end(), [](const core::Id &a, const core::Id &b) {
        // The static_cast relies on the manager listing nothing but FBDatabaseController objects.
        const auto *x = static_cast<const FBDatabaseController *>(a.get());
        const auto *y = static_cast<const FBDatabaseController *>(b.get());
        // The database name decides only between equal hosts: "zoo" on host "alpha" comes before
        // "ant" on host "beta". The comparison is case-sensitive, so "Beta" comes before "alpha".
        if (const int byHost = x->host().compare(y->host()))
            return byHost < 0;
        return x->database().compare(y->database()) < 0;
    });
    // The same array object is kept, so a reference handed out earlier by databaseControllers()
    // sees the new order.
    _databaseControllers->removeAllObjects();
    for (const core::Id &item : items)
        _databaseControllers->addObject(item);
}

void FBDatabasesViewController::runAction(OkFrom ok, const std::function<void()> &action)
{
    try {
        // Only core::Exception is caught below; an exception of another type goes on to the
        // caller.
        action();
    } catch (const core::Exception &e) {
        const QString button = ok == OkFrom::MainBundle
                                   ? core::Bundle::mainBundle()->localizedStringForKeyValueTable(
                                         QStringLiteral("Ok"), QString(), QString())
                                   : Panelore::localizedString(QStringLiteral("Ok"));
        // The description is shown as it stands: it may hold "%" signs of its own.
        ui::runAlertPanel(core::Log::processName(), e.description(), button, QString(), QString());
    }
}

void FBDatabasesViewController::monitorDatabase(const core::Id &)
{
    runAction(OkFrom::MainBundle, [] { FBSelectDatabaseController::controller()->runModal(); });
}

void FBDatabasesViewController::demonitorDatabase(const core::Id &)
{
    runAction(OkFrom::MainBundle, [this] {
        const core::Ref<FBDatabasesManager> manager = FBDatabasesManager::sharedManager();
        // The loop walks a list of its own, so a notice that refills the array meanwhile does not
        // disturb it. An exception ends the loop: databases already removed stay removed, the
        // later ones stay monitored.
        for (const auto &controller : selectedDatabaseControllers())
            manager->removeMonitoredDatabaseFromHost(controller->database(), controller->host());
    });
}

void FBDatabasesViewController::delete_(const core::Id &sender)
{
    demonitorDatabase(sender);
}

void FBDatabasesViewController::startDatabase(const core::Id &)
{
    runAction(OkFrom::MainBundle, [this] {
        for (const auto &controller : selectedDatabaseControllers()) {
            // Set before each start, in place of options the controller was given earlier.
            controller->setOptions(QStringLiteral(""));
            // The databases are started one after the other; an exception leaves the later ones
            // untouched.
            controller->startDatabaseAndWait();
        }
    });
}

void FBDatabasesViewController::stopDatabase(const core::Id &)
{
    runAction(OkFrom::MainBundle, [this] {
        for (const auto &controller : selectedDatabaseControllers())
            controller->stopDatabase();
    });
}

void FBDatabasesViewController::newDatabase(const core::Id &)
{
    runAction(OkFrom::Panelore,
              [] { FBCreateDatabaseController::controller()->runModalAdvanced(false); });
}

void FBDatabasesViewController::deleteDatabase(const core::Id &)
{
    const int answer =
        ui::runAlertPanel(Panelore::localizedString(QStringLiteral("DeleteDatabase")),
                          Panelore::localizedString(QStringLiteral("DeleteDatabaseMessage")),
                          Panelore::localizedString(QStringLiteral("No")),
                          Panelore::localizedString(QStringLiteral("Yes")), QString());
    // "Yes" is the alternate button; every other answer leaves the databases alone.
    if (answer != ui::AlertAlternateReturn)
        return;
    // Read after the alert has closed, so the selection at that moment is the one that counts.
    for (const auto &controller : selectedDatabaseControllers())
        controller->deleteDatabase();
}

void FBDatabasesViewController::connect(const core::Id &)
{
    runAction(OkFrom::Panelore, [this] {
        // Opens a single database even when several are selected; without a selection nothing
        // happens.
        if (const auto controller = selectedDatabaseController())
            controller->newConnectionController();
    });
}

void FBDatabasesViewController::administer(const core::Id &)
{
    runAction(OkFrom::Panelore, [this] {
        const auto controller = selectedDatabaseController();
        if (!controller)
            return;
        // None when the login was cancelled or refused: then nothing more happens.
        const core::Ref<FBConnectionController> manager =
            controller->newConnectionControllerOfClassNamed(QStringLiteral("DatabaseManager"));
        if (!manager)
            return;
        // Asked first, as not every controller class need have this method, and called before the
        // window is shown so that its tabs are there when it appears.
        if (manager->respondsToSelector(core::Selector("createTabViewItems")))
            manager->perform("createTabViewItems");
        manager->showMainWin();
    });
}

bool FBDatabasesViewController::validateMenuItem(ui::MenuItem *item) const
{
    if (!item)
        return false;
    const core::Selector action = item->action();
    // The rules below look at this one database, whereas the table's buttons test every selected
    // one.
    const auto selected = selectedDatabaseController();
    // As in the table's status images, 0 is stopped and 2 is running; 1 and 3, starting and
    // stopping, allow neither start nor stop nor connect.
    if (action == core::Selector("startDatabase:"))
        return selected && selected->status() == 0;
    if (action == core::Selector("stopDatabase:") || action == core::Selector("connect:"))
        return selected && selected->status() == 2;
    // Actions without a rule, such as newDatabase:, stay enabled; the subclasses test their own
    // rule before they call this.
    return true;
}

void FBDatabasesViewController::windowDidBecomeKey(const core::Ref<core::Notification> &)
{
    // Both windows share this method; the posted object tells an observer which of them became
    // key.
    core::NotificationCenter::defaultCenter()->postNotificationNameObject(
        DatabasesViewControllerDidBecomeKeyNotification, core::Id(this));
}

} // namespace panelore
