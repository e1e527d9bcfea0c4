#pragma once

#include <interfacekit/session/FBConnectionController.h>

#include <platform/ui/app/Window.h>
#include <platform/ui/controls/TabView.h>

#include <vector>

namespace ui {
class TabViewItem;
} // namespace ui

namespace panelore {

class DBCPageController;

// The administration window of a database: a session that always logs in as the system
// user and shows the pages Users, Groups, Members and Privileges in a tab view. Every
// change goes through the session's meta controller.
class PANELORE_EXPORT DatabaseManager : public FBConnectionController
{
    CORE_OBJECT(DatabaseManager)
public:
    DatabaseManager();
    ~DatabaseManager() override;

    // The login forced to the system user; then the window and the four pages.
    bool initWithDatabaseController(FBDatabaseController *databaseController) override;
    void addPageViewController(const core::Ref<DBCPageController> &page);
    void createTabViewItems();
    void tabViewWillSelectTabViewItem(ui::TabView *tabView, ui::TabViewItem *item);
    void windowDidResignKey(const core::Ref<core::Notification> &notification) override;
    void showMainWin() override;
    // YES: the stored object model is always taken.
    bool downloadModelFromDatabase() override;

    [[nodiscard]] const std::vector<core::Ref<DBCPageController>> &pageViewControllers() const
    {
        return _pageViewControllers;
    }
    [[nodiscard]] DBCPageController *currentManager() const { return _currentManager; }

    // Outlets of the interface file.
    [[nodiscard]] ui::Window *mainWin() const { return _mainWin.get(); }
    void setMainWin(const core::Ref<ui::Window> &window) { _mainWin = window; }
    [[nodiscard]] ui::TabView *tabView() const { return _tabView.get(); }
    void setTabView(const core::Ref<ui::TabView> &tabView) { _tabView = tabView; }

private:
    core::Ref<ui::Window> _mainWin;
    core::Ref<ui::TabView> _tabView;
    std::vector<core::Ref<DBCPageController>> _pageViewControllers;
    DBCPageController *_currentManager = nullptr; // one of the pages
};

} // namespace panelore
