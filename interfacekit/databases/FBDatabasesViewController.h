#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/values/Array.h>

#include <QString>

#include <functional>
#include <vector>

namespace core {
class Notification;
}

namespace ui {
class MenuItem;
}

namespace panelore {

class FBDatabaseController;

// Posted with the databases window controller as object when its window becomes key; the
// application follows the window the user worked in last.
inline const QString DatabasesViewControllerDidBecomeKeyNotification =
    QStringLiteral("DatabasesViewControllerDidBecomeKeyNotification");

// What the list and the icon window of the monitored databases share: the databases shown
// (refilled from the shared manager on every monitor notice, shown or not), the actions on
// the selected ones and the menu validation. Every action but deleteDatabase: runs inside
// one handler that shows a named exception in an alert, its text verbatim; the window
// stays as it was.
class PANELORE_EXPORT FBDatabasesViewController : public core::Object
{
    CORE_OBJECT(FBDatabasesViewController)
public:
    FBDatabasesViewController();
    ~FBDatabasesViewController() override;

    void updateDisplayedDatabases(const core::Ref<core::Notification> &notification);
    virtual void updateDisplayObjects();
    [[nodiscard]] virtual core::Ref<FBDatabaseController> selectedDatabaseController() const;
    [[nodiscard]] virtual std::vector<core::Ref<FBDatabaseController>>
    selectedDatabaseControllers() const;
    [[nodiscard]] virtual bool isVisible() const;
    virtual void showMainWin(const core::Id &sender);
    // The databases shown, in display order.
    [[nodiscard]] const core::Ref<core::MutableArray> &databaseControllers() const
    {
        return _databaseControllers;
    }

    void monitorDatabase(const core::Id &sender);
    void demonitorDatabase(const core::Id &sender);
    // The delete key: the databases leave the monitored set and stay on their hosts.
    void delete_(const core::Id &sender);
    void startDatabase(const core::Id &sender);
    void stopDatabase(const core::Id &sender);
    void newDatabase(const core::Id &sender);
    // Asks first ("No" is the default); "Yes" deletes every selected database.
    void deleteDatabase(const core::Id &sender);
    void connect(const core::Id &sender);
    void administer(const core::Id &sender);

    [[nodiscard]] virtual bool validateMenuItem(ui::MenuItem *item) const;
    void windowDidBecomeKey(const core::Ref<core::Notification> &notification);

protected:
    // Every monitored database, sorted by host, then by database.
    void refillSorted();
    // Runs the action; a named exception is shown with the "Ok" of the main bundle's
    // string table or of the kit's.
    enum class OkFrom
    {
        MainBundle,
        Panelore
    };
    static void runAction(OkFrom ok, const std::function<void()> &action);

    core::Ref<core::MutableArray> _databaseControllers;
};

} // namespace panelore
