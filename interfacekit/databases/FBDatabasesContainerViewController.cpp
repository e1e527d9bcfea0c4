/*
 * Shows the monitored databases as icons in a container view that the first showMainWin: builds
 * and puts in place of the loaded window's content. Monitor notices reach updateDisplayObjects
 * through the base class, which also sorts the array that containerItems hands to the view as its
 * data source. Selection runs the other way, from the item views back to the controllers they
 * show, and the base class's actions work on the result. A delete: from the view comes in through
 * a relay whose pointer to the controller is cleared in the destructor.
 */
#include "FBDatabasesContainerViewController.h"

#include <interfacekit/monitor/FBDatabaseController.h>
#include <interfacekit/views/FBContainerView.h>
#include <interfacekit/views/FBItemView.h>

#include "ui_DatabasesContainerView.h"

#include <platform/ui/app/MenuItem.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ScrollView.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/graphics/Color.h>

#include <platform/core/runtime/Class.h>

namespace panelore {

CORE_DEFINE_CLASS(FBDatabasesContainerViewController, FBDatabasesViewController,
                  "FBDatabasesContainerViewController")
{
    c.method("setMainWin:", [](FBDatabasesContainerViewController &o, const core::Id &v) {
        o.setMainWin(core::cast<ui::Window>(v));
    });
    c.method("setBgColorTextField:", [](FBDatabasesContainerViewController &o, const core::Id &v) {
        o.setBgColorTextField(core::cast<ui::TextField>(v));
    });
    c.method("setContainerView:", [](FBDatabasesContainerViewController &o, const core::Id &v) {
        o.setContainerView(core::cast<FBContainerView>(v));
    });
    c.method("containerItems", &FBDatabasesContainerViewController::containerItems);
    c.method("sizeToFit:", &FBDatabasesContainerViewController::sizeToFit);
}

namespace {

// The name must equal the one showMainWin passes to loadNibNamed.
const ui::NibRegistrar databasesIconFile("DatabasesContainerView",
                                         "FBDatabasesContainerViewController",
                                         &ui::designerWidgets<Ui::DatabasesContainerView>);

// The container view's delegate for its delete: (a delegate it retains): passes it to the
// controller while that lives.
class DeleteRelay : public core::Object
{
    CORE_OBJECT(DeleteRelay)
public:
    FBDatabasesContainerViewController *controller = nullptr;
};

} // namespace

CORE_DEFINE_CLASS(DeleteRelay, core::Object, "FBDatabasesContainerDeleteRelay")
{
    c.method("delete:", [](DeleteRelay &o, const core::Id &sender) {
        // Null once the controller has gone while the view still holds the relay; the delete: is
        // then dropped.
        if (o.controller)
            o.controller->delete_(sender);
    });
}

FBDatabasesContainerViewController::FBDatabasesContainerViewController() = default;

FBDatabasesContainerViewController::~FBDatabasesContainerViewController()
{
    // The view may outlive this object and still hold the relay, so the way back is cut here. The
    // static_cast holds because showMainWin alone sets _deleteRelay, and to a DeleteRelay.
    if (auto *relay = static_cast<DeleteRelay *>(_deleteRelay.get()))
        relay->controller = nullptr;
    if (_containerView)
        _containerView->setDataSource(nullptr);
    if (_mainWin && _mainWin->delegate() == this)
        _mainWin->setDelegate(nullptr);
}

void FBDatabasesContainerViewController::showMainWin(const core::Id &)
{
    if (!_mainWin) {
        ui::loadNibNamed(QStringLiteral("DatabasesContainerView"), this);
        // Without a window nothing is shown, and the next call tries the load again.
        if (!_mainWin)
            return;
        ui::View *content = _mainWin->contentView();
        // The new view takes the size of the content it replaces, or 400 by 300 when the window
        // has none.
        const core::Ref<ui::ScrollView> scroll = FBContainerView::scrollViewWithRect(
            content ? content->bounds() : core::Rect(0, 0, 400, 300));
        _containerView = core::cast<FBContainerView>(core::Id(scroll->documentView()));
        if (_containerView) {
            _containerView->setDataSource(this);
            if (_bgColorTextField)
                _containerView->setBackgroundColor(_bgColorTextField->backgroundColor());
            auto relay = core::make<DeleteRelay>();
            relay->controller = this;
            _deleteRelay = relay;
            _containerView->setDelegate(core::Id(relay));
            _containerView->setAllowsDeletion(true);
            // A delete: ends in demonitorDatabase, which leaves the databases on their hosts, so
            // the view asks nothing first.
            _containerView->setConfirmDeletion(false);
            _containerView->setAllowsMultipleSelection(true);
        }
        _mainWin->setContentView(scroll);
    }
    _mainWin->makeKeyAndOrderFront(nullptr);
    // Needed on the first call too: notices that came before the load found no view to reload.
    updateDisplayObjects();
}

void FBDatabasesContainerViewController::updateDisplayObjects()
{
    refillSorted();
    if (_containerView)
        _containerView->reloadData();
}

core::Ref<core::Array> FBDatabasesContainerViewController::containerItems()
{
    // The live array, not a copy: refillSorted empties and refills it in place, so a reload has to
    // follow each refill.
    return _databaseControllers;
}

std::vector<core::Ref<FBDatabaseController>>
FBDatabasesContainerViewController::selectedDatabaseControllers() const
{
    std::vector<core::Ref<FBDatabaseController>> selected;
    if (!_containerView)
        return selected;
    for (FBItemView *itemView : _containerView->selectedItemViews())
        if (auto controller = core::cast<FBDatabaseController>(itemView->item()))
            selected.push_back(controller);
    return selected;
}

core::Ref<FBDatabaseController>
FBDatabasesContainerViewController::selectedDatabaseController() const
{
    const auto selected = selectedDatabaseControllers();
    return selected.empty() ? nullptr : selected.front();
}

bool FBDatabasesContainerViewController::isVisible() const
{
    return _mainWin && _mainWin->isVisible();
}

bool FBDatabasesContainerViewController::validateMenuItem(ui::MenuItem *item) const
{
    // The base class has no rule for this action and would allow it with nothing selected.
    if (item && item->action() == core::Selector("demonitorDatabase:"))
        return bool(selectedDatabaseController());
    return FBDatabasesViewController::validateMenuItem(item);
}

void FBDatabasesContainerViewController::sizeToFit(const core::Id &)
{
    if (_containerView)
        _containerView->reloadData();
}

} // namespace panelore
