/*
 * Runs one window of a session, from loading it to its orderly end. The window's delegate calls
 * drive it: becoming key starts a one-second wait before closing is allowed, a close request may
 * ask about unsaved edits, and closing schedules the shutdown. The editing context needs the
 * session's database model and meta controller, so the window must have joined a session before it
 * is created. Shutdown ends the context first and leaves the session last.
 */
#include "FBWindowController.h"

#include "FBConnectionController.h"

#include <interfacekit/base/Panelore.h>
#include <interfacekit/extensions/FBApplication.h>
#include <interfacekit/meta/FBMetaController.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBModel.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/Window.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>

namespace panelore {

CORE_DEFINE_CLASS(FBWindowController, core::Object, "FBWindowController")
{
    c.method("mainWin", [](FBWindowController &o) { return core::Id(o.mainWin()); });
    c.method("setMainWin:", [](FBWindowController &o, const core::Id &v) {
        o.setMainWin(core::cast<ui::Window>(v));
    });
    c.method("connectionController",
             [](FBWindowController &o) { return core::Id(o.connectionController()); });
    c.method("editingContext", &FBWindowController::editingContext);
    c.method("showMainWin", &FBWindowController::showMainWin);
    c.method("save", &FBWindowController::save);
    // The delayed calls below find shutdown and enableWindowClose by these names, so a rename has
    // to be made in both places.
    c.method("shutdown", &FBWindowController::shutdown);
    c.method("enableWindowClose", &FBWindowController::enableWindowClose);
    c.method("windowShouldClose:", &FBWindowController::windowShouldClose);
    c.method("windowWillClose:", &FBWindowController::windowWillClose);
    c.method("windowDidBecomeKey:", &FBWindowController::windowDidBecomeKey);
    c.method("windowDidResignKey:", &FBWindowController::windowDidResignKey);
}

FBWindowController::FBWindowController() = default;

FBWindowController::~FBWindowController()
{
    core::cancelPreviousPerformRequestsWithTarget(this);
    // The window goes with its controller: the application would keep it on screen.
    if (_mainWin) {
        // The delegate is cleared only if it is still this object, so that the window does not
        // call a destroyed controller and another delegate is left in place.
        if (_mainWin->delegate() == this)
            _mainWin->setDelegate(nullptr);
        _mainWin->orderOut(nullptr);
    }
    if (_editingContext)
        _editingContext->shutdown();
}

bool FBWindowController::initWithNibNamed(const QString &name)
{
    ui::loadNibNamed(name, this);
    // Loading has to set the main window on this object as owner; if it does not, the answer is
    // false and nothing is positioned.
    if (!_mainWin)
        return false;
    positionWindow();
    return true;
}

void FBWindowController::positionWindow()
{
    if (!_mainWin)
        return;
    // The delegate is off while the window is placed, so the move sends this object no delegate
    // calls. Afterwards this object is the delegate, whatever was set before.
    _mainWin->setDelegate(nullptr);
    FBApplication::positionNewWindow(_mainWin.get());
    _mainWin->setDelegate(this);
}

void FBWindowController::setConnectionController(FBConnectionController *connectionController)
{
    // Stores the pointer only. To join a session, call its addWindowController, which also lists
    // the window and ignores one that already has a session.
    _connectionController = connectionController;
}

void FBWindowController::createEditingContext()
{
    if (!_connectionController)
        return;
    const core::Ref<keelstone::FBModel> model = _connectionController->fbmodel();
    FBMetaController *meta = _connectionController->metaController();
    // Without a session, model or meta controller the method returns quietly and _editingContext
    // keeps its value, so callers must check it.
    if (!model || !meta)
        return;
    // The model gets its connection data before the context is created on it.
    model->setConnectionDictionary(meta->connectionDictionary());
    _editingContext = keelstone::FBEditingContext::createEditingContextForModel(model);
}

void FBWindowController::showMainWin()
{
    if (_mainWin)
        _mainWin->makeKeyAndOrderFront(nullptr);
}

void FBWindowController::setDocumentEdited(bool flag)
{
    if (_mainWin)
        _mainWin->setDocumentEdited(flag);
}

bool FBWindowController::isDocumentEdited() const
{
    // Without a window this is false, so the close question is not asked.
    return _mainWin && _mainWin->isDocumentEdited();
}

bool FBWindowController::save()
{
    // Nothing is written here. The close question takes the result as its answer, so false would
    // keep the window open.
    return true;
}

void FBWindowController::shutdown()
{
    // The session's list may hold the last reference.
    const core::Ref<FBWindowController> self(this);
    // Cancels a pending enableWindowClose as well as a delayed shutdown. As that timer is gone,
    // _closeEnabling is reset too, or becoming key could not start a new one.
    core::cancelPreviousPerformRequestsWithTarget(this);
    _closeEnabling = false;
    if (_editingContext) {
        _editingContext->shutdown();
        _editingContext = nullptr;
    }
    // Comes last because the session clears the pointer back to it and drops its reference here.
    if (_connectionController)
        _connectionController->removeWindowController(this);
}

void FBWindowController::windowDidBecomeKey(const core::Ref<core::Notification> &)
{
    // Starts the wait once: a window that becomes key at 0 s and again at 0.4 s can still be
    // closed from 1 s on.
    if (_windowCloseEnabled || _closeEnabling)
        return;
    _closeEnabling = true;
    core::performSelectorWithObjectAfterDelay(core::Id(this), core::Selector("enableWindowClose"),
                                              nullptr, 1.0);
}

void FBWindowController::windowDidResignKey(const core::Ref<core::Notification> &) {}

void FBWindowController::windowWillClose(const core::Ref<core::Notification> &)
{
    // Delayed until the current event is over, since the shutdown may release this controller
    // while its window is still closing.
    core::performSelectorWithObjectAfterDelay(core::Id(this), core::Selector("shutdown"), nullptr,
                                              0.0);
}

void FBWindowController::enableWindowClose()
{
    _windowCloseEnabled = true;
    _closeEnabling = false;
}

bool FBWindowController::windowShouldClose(const core::Id &)
{
    // Until the wait is over a close is refused without a question. The session asks its windows
    // through this method too, so one new window also holds back closing the whole session.
    if (!_windowCloseEnabled)
        return false;
    // The edit in progress is written back first, so that the question below sees it and
    // a save keeps all of the typing.
    if (_mainWin && !_mainWin->makeFirstResponder(nullptr))
        return false;
    if (!isDocumentEdited())
        return true;
    // The first button closes only if the save succeeds, the second closes without saving, and any
    // other answer keeps the window open.
    switch (ui::runAlertPanel(QString(), Panelore::messageForErrorCode(8),
                              Panelore::messageForErrorCode(9), Panelore::messageForErrorCode(10),
                              Panelore::messageForErrorCode(11))) {
    case ui::AlertDefaultReturn:
        return save();
    case ui::AlertAlternateReturn:
        return true;
    default:
        return false;
    }
}

} // namespace panelore
