/*
 * Ties a session window to an editing context and lets the window answer for its session.
 * Attaching a session creates the context and subscribes to its notifications, which set or clear
 * the edited mark. Action lookup, signatures and forwarding all ask targetForAction, so they agree
 * on who takes a selector.
 */
#include "WindowController.h"

#include <app/application/AppStrings.h>

#include <interfacekit/panels/InfoPanelController.h>
#include <interfacekit/session/FBConnectionController.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/foundation/FBErrorManager.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Responder.h>
#include <platform/ui/app/Window.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>

namespace quillary {

CORE_DEFINE_CLASS(WindowController, panelore::FBWindowController, "WindowController")
{
    c.method("globalID", &WindowController::globalID);
    c.method("representsPresentableRootObjectWithGlobalID:",
             &WindowController::representsPresentableRootObjectWithGlobalID);
    c.method("selectLinkTargetWithGlobalID:", &WindowController::selectLinkTargetWithGlobalID);
    c.method("save:", &WindowController::save_);
    c.method("revert:", &WindowController::revert);
    // observeContext names these three handlers by selector string, so a name changed here must
    // change there too.
    c.method("contextObjectsChanged:", &WindowController::contextObjectsChanged);
    c.method("contextDidSaveChanges:", &WindowController::contextDidSaveChanges);
    c.method("contextDidInvalidateChanges:", &WindowController::contextDidInvalidateChanges);
    c.method("sessionController",
             [](WindowController &o) { return core::Id(o.sessionController()); });
}

WindowController::WindowController() = default;

WindowController::~WindowController()
{
    // Ends the subscriptions made in observeContext, so that no notification is sent to a
    // destroyed controller.
    core::NotificationCenter::defaultCenter()->removeObserver(this);
}

core::Id WindowController::globalID() const
{
    return {};
}

bool WindowController::representsPresentableRootObjectWithGlobalID(const core::Id &)
{
    return false;
}

void WindowController::selectLinkTargetWithGlobalID(const core::Id &)
{
    core::Log::info(
        QStringLiteral("Please implement selectLinkTargetWithGlobalID: in %1").arg(className()));
}

void WindowController::setConnectionController(panelore::FBConnectionController *session)
{
    // Old subscriptions go first, or a second call would leave the controller observing twice or
    // still following an earlier context. This drops every observation made for this object, so a
    // subclass that adds its own must do so after this call.
    core::NotificationCenter::defaultCenter()->removeObserver(this);
    panelore::FBWindowController::setConnectionController(session);
    // Comes after the base class call, which has to know the session before a context is made for
    // it.
    if (session)
        createEditingContext();
    if (_editingContext)
        observeContext();
}

void WindowController::observeContext()
{
    core::NotificationCenter *center = core::NotificationCenter::defaultCenter();
    const std::pair<const char *, const char *> observed[] = {
        {"ModelryChangedInStoreNotification", "contextObjectsChanged:"},
        {"FBEditingContextDidSaveChangesNotification", "contextDidSaveChanges:"},
        {"FBInvalidatedAllObjectsInStoreNotification", "contextDidInvalidateChanges:"},
    };
    // Passing the context as the object restricts delivery to this window's own context. Otherwise
    // a save in another window would clear the edited mark here. The caller makes sure that the
    // context exists.
    for (const auto &[name, selector] : observed)
        center->addObserverSelectorNameObject(this, core::Selector(selector),
                                              QString::fromLatin1(name), _editingContext.get());
}

void WindowController::contextObjectsChanged(const core::Ref<core::Notification> &)
{
    setDocumentEdited(true);
}

void WindowController::contextDidSaveChanges(const core::Ref<core::Notification> &)
{
    setDocumentEdited(false);
}

void WindowController::contextDidInvalidateChanges(const core::Ref<core::Notification> &)
{
    setDocumentEdited(false);
}

bool WindowController::save()
{
    // Typing still in a field is written back first, or the save would miss it.
    core::Ref<ui::Responder> editing(_mainWin ? _mainWin->firstResponder() : nullptr);
    // The first responder was noted above because this call takes the focus away. When the field
    // refuses to end its edit, the focus has not moved and there is nothing to restore.
    if (_mainWin && !_mainWin->makeFirstResponder(nullptr))
        return false;
    // Every exit from here on calls this, after failures too, so the user can go on typing in the
    // same place.
    const auto restoreEditing = [&] {
        if (_mainWin && editing)
            _mainWin->makeFirstResponder(editing.get());
    };
    if (!_editingContext) {
        restoreEditing();
        return false;
    }
    try {
        _editingContext->saveChanges();
    } catch (const core::Exception &exception) {
        // The persistence layer's message is preferred, and the exception's own description stands
        // in when there is none.
        QString message = keelstone::FBErrorManager::errorMessage();
        if (message.isEmpty())
            message = exception.description();
        // Shown as it stands: the server's text is no format.
        ui::runAlertPanel(core::InstallPaths::processName(), message,
                          localizedString(QStringLiteral("OK")), QString(), QString());
        // Cleared once shown, or a later failure without a message of its own could show this one
        // again.
        keelstone::FBErrorManager::clear();
        restoreEditing();
        return false;
    }
    restoreEditing();
    return true;
}

void WindowController::save_(const core::Id &)
{
    save();
}

void WindowController::revert(const core::Id &)
{
    if (_editingContext)
        _editingContext->refetch();
}

void WindowController::windowWillClose(const core::Ref<core::Notification> &notification)
{
    // Detaches the inspector from its current client before the base class handles the close.
    panelore::InspectorController::controller()->activateClient(nullptr);
    panelore::FBWindowController::windowWillClose(notification);
}

core::Object *WindowController::targetForAction(core::Selector action) const
{
    // Asks the class and not respondsToSelector, which itself calls targetForAction and would
    // recurse without end.
    if (classObject()->instancesRespondToSelector(action))
        return const_cast<WindowController *>(this);
    panelore::FBConnectionController *session = connectionController();
    if (session && session->respondsToSelector(action))
        return session;
    return nullptr;
}

bool WindowController::respondsToSelector(core::Selector sel) const
{
    // Also true for actions that only the session implements. Such a call then reaches the session
    // through methodSignatureForSelector and forwardInvocation.
    return targetForAction(sel) != nullptr;
}

QByteArray WindowController::methodSignatureForSelector(core::Selector sel) const
{
    const core::Object *target = targetForAction(sel);
    // When the target is this controller, asking it again would come straight back here, so the
    // base class answers. It also answers for selectors that nobody takes.
    if (!target || target == this)
        return panelore::FBWindowController::methodSignatureForSelector(sel);
    return target->methodSignatureForSelector(sel);
}

void WindowController::forwardInvocation(core::Invocation &invocation)
{
    // Only the session can be the target here, since the controller itself is excluded. With no
    // target the invocation ends without effect.
    if (core::Object *target = targetForAction(invocation.selector()); target && target != this)
        invocation.invokeWithTarget(target);
}

} // namespace quillary
