/*
 * Sets up the administration window for a session and switches between its pages. Initialisation
 * connects the session, loads the window and creates the pages; createTabViewItems then makes one
 * tab for each page, and the tab view's notice before a selection swaps in the page's view and
 * activates it. Tabs and pages are matched by position alone, so the order of _pageViewControllers
 * must be the order of the tabs.
 */
#include "DatabaseManager.h"

#include "DBCGroupController.h"
#include "DBCMemberController.h"
#include "DBCRowPrivilegesController.h"
#include "DBCUserController.h"

#include "ui_DatabaseManager.h"

#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/TabView.h>
#include <platform/ui/controls/TabViewItem.h>

#include <platform/core/events/Notification.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

namespace panelore {

CORE_DEFINE_CLASS(DatabaseManager, FBConnectionController, "DatabaseManager")
{
    c.method("setMainWin:", [](DatabaseManager &o, const core::Id &v) {
        o.setMainWin(core::cast<ui::Window>(v));
    });
    c.method("setTabView:", [](DatabaseManager &o, const core::Id &v) {
        o.setTabView(core::cast<ui::TabView>(v));
    });
    c.method("createTabViewItems", &DatabaseManager::createTabViewItems);
    c.method("tabView:willSelectTabViewItem:",
             [](DatabaseManager &o, const core::Id &tabView, const core::Id &item) {
                 o.tabViewWillSelectTabViewItem(dynamic_cast<ui::TabView *>(tabView.get()),
                                                dynamic_cast<ui::TabViewItem *>(item.get()));
             });
}

namespace {

const ui::NibRegistrar databaseManagerFile("DatabaseManager", "DatabaseManager",
                                           &ui::designerWidgets<Ui::DatabaseManager>);

} // namespace

DatabaseManager::DatabaseManager() = default;

// The window and the tab view may outlive the session, so neither may keep it as delegate. A
// delegate set by someone else stays.
DatabaseManager::~DatabaseManager()
{
    if (_tabView && _tabView->delegate() == this)
        _tabView->setDelegate(nullptr);
    if (_mainWin && _mainWin->delegate() == this)
        _mainWin->setDelegate(nullptr);
}

// Returns false before any window or page exists if the session cannot be set up. The pages are
// added in the order of their tabs, and each keeps a plain pointer to this object.
bool DatabaseManager::initWithDatabaseController(FBDatabaseController *databaseController)
{
    if (!initWithDatabaseControllerForceSystem(databaseController, true))
        return false;
    ui::loadNibNamed(QStringLiteral("DatabaseManager"), this);
    if (_mainWin) {
        _mainWin->setTitle(_database);
        _mainWin->setDelegate(this);
    }
    if (_tabView)
        _tabView->setDelegate(this);
    auto users = core::make<DBCUserController>();
    users->initWithConnectionController(this);
    addPageViewController(users);
    auto groups = core::make<DBCGroupController>();
    groups->initWithConnectionController(this);
    addPageViewController(groups);
    auto members = core::make<DBCMemberController>();
    members->initWithConnectionController(this);
    addPageViewController(members);
    auto privileges = core::make<DBCRowPrivilegesController>();
    privileges->initWithConnectionController(this);
    addPageViewController(privileges);
    return true;
}

void DatabaseManager::addPageViewController(const core::Ref<DBCPageController> &page)
{
    if (page)
        _pageViewControllers.push_back(page);
}

void DatabaseManager::createTabViewItems()
{
    if (!_tabView)
        return;
    // Forgotten before the old tabs go, so that the next selection finds no earlier page to
    // deactivate.
    _currentManager = nullptr;
    while (_tabView->numberOfTabViewItems() > 0)
        _tabView->removeTabViewItem(_tabView->tabViewItemAtIndex(0));
    // The first item added is selected, which activates the users page.
    for (const auto &page : _pageViewControllers) {
        auto item = ui::TabViewItem::initWithIdentifier(core::str(page->title()));
        item->setLabel(page->title());
        _tabView->addTabViewItem(item);
    }
}

// An item that is not in the tab view gives index -1 and is ignored. Otherwise the old page is
// left before the new one is activated, and the new view is in place by the time its page fetches
// data.
void DatabaseManager::tabViewWillSelectTabViewItem(ui::TabView *tabView, ui::TabViewItem *item)
{
    const long index = tabView && item ? tabView->indexOfTabViewItem(item) : -1;
    if (index < 0 || index >= long(_pageViewControllers.size()))
        return;
    if (_currentManager)
        _currentManager->deactivate();
    DBCPageController *page = _pageViewControllers[size_t(index)].get();
    _currentManager = page;
    item->setView(core::Ref<ui::View>(page->pageView()));
    page->activate();
}

// The page stays the current one, so a later change of tab deactivates it again; deactivate must
// bear repeated calls.
void DatabaseManager::windowDidResignKey(const core::Ref<core::Notification> &)
{
    if (_currentManager)
        _currentManager->deactivate();
}

void DatabaseManager::showMainWin()
{
    if (_mainWin)
        _mainWin->makeKeyAndOrderFront(nullptr);
}

// Loads nothing and reports success; the privileges page reads the stored model itself when it
// fetches.
bool DatabaseManager::downloadModelFromDatabase()
{
    return true;
}

} // namespace panelore
