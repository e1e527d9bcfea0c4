// Presenting a stored object: the open window of its root is reused, else the window class
// the root names is made, registered and shown; links clicked in another window show their
// target; the registry forgets the windows that close.
#include "SessionController.h"

#include <app/application/AppStrings.h>
#include <app/windows/WindowController.h>

#include <document/model/Bookmark.h>
#include <document/model/PresentableRootObjectProtocol.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/objects/FBGlobalID.h>
#include <persistence/objects/FBObject.h>

#include <platform/ui/app/Alert.h>

#include <platform/core/events/Notification.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

namespace quillary {

namespace {

// Finds or makes the window for a stored object and selects the object in it. Double clicks and
// link notifications both reduce the object to its presentable root, look among the registered
// windows for one that represents this root, and build a new one through makeWindow only if there
// is none. The window is shown first and then told which object to select, which may be a part of
// the root. When a window closes, removeWindowController drops the session's bare pointers to it.
core::Ref<keelstone::FBObject> presentableRoot(const core::Ref<keelstone::FBObject> &object)
{
    auto *presentable = dynamic_cast<tessaline::PresentableRootObjectProtocol *>(object.get());
    return presentable ? presentable->presentableRootObject() : core::Ref<keelstone::FBObject>();
}

} // namespace

// Creates an instance by class and runs the named initializer on it. An initializer ending in a
// colon gets an argument even if that is empty: "initWithGlobalID:" with {} is called with one
// empty value, which is how new objects are started, while "init" with {} is called with none.
// Null comes back if the class is missing or cannot be instantiated, or if the initializer is
// unknown.
core::Ref<WindowController> SessionController::makeWindow(core::Class *windowClass,
                                                          const char *initializer,
                                                          const core::Id &argument)
{
    if (!windowClass || !windowClass->canCreateInstances())
        return {};
    const core::Id made = windowClass->createInstance();
    const core::Selector selector(initializer);
    if (!made || !made->respondsToSelector(selector))
        return {};
    const core::Id window = argument || QByteArray(initializer).endsWith(':')
                                ? made->perform(initializer, {argument}).object()
                                : made->perform(selector).object();
    // The initializer's own result is used, not the instance it was called on. Anything that is no
    // WindowController becomes null.
    return core::cast<WindowController>(window);
}

void SessionController::objectDoubleClicked()
{
    if (_displayGroup)
        presentObject(core::cast<keelstone::FBObject>(_displayGroup->selectedObject()));
}

void SessionController::bookmarkDoubleClicked()
{
    const auto bookmark =
        _bookmarkDisplayGroup
            ? core::cast<tessaline::Bookmark>(_bookmarkDisplayGroup->selectedObject())
            : core::Ref<tessaline::Bookmark>();
    // The bookmark itself has no window; the object it points to is presented.
    if (bookmark)
        presentObject(bookmark->destination());
}

void SessionController::categoryDoubleClicked()
{
    fetchItems(core::Id(this));
}

// An empty selection arrives here as null and ends quietly, so the double-click handlers need no
// check of their own.
void SessionController::presentObject(const core::Ref<keelstone::FBObject> &object)
{
    if (!object)
        return;
    // Asked before any window is looked up or made, so Cancel leaves everything as it was. A
    // failed save also stops the presenting.
    if (_editingContext && _editingContext->hasChanges()) {
        const int answer = ui::runAlertPanel(
            core::InstallPaths::processName(), localizedString(QStringLiteral("NotSavedMessage")),
            localizedString(QStringLiteral("Save")), localizedString(QStringLiteral("NoSave")),
            localizedString(QStringLiteral("Cancel")));
        if (answer == ui::AlertOtherReturn)
            return;
        // "NoSave" presents and leaves the session's own changes unsaved.
        if (answer == ui::AlertDefaultReturn && !save())
            return;
    }
    // The window belongs to the root, but the selection below uses the object itself. A section
    // found by a search thus opens its document and is selected there.
    const core::Ref<WindowController> window =
        windowControllerForPresentableRootObject(presentableRoot(object));
    if (!window)
        return;
    window->showMainWin();
    window->selectLinkTargetWithGlobalID(core::Id(object->globalID()));
}

// Unlike presentObject, this does not ask about unsaved changes. The target is resolved in the
// session's own editing context; an ID that yields no object gives no root and so no window, and
// the click has no effect.
void SessionController::linkClicked(const core::Ref<core::Notification> &notification)
{
    const core::Ref<core::Dictionary> info = notification ? notification->userInfo() : nullptr;
    const auto target =
        info ? core::cast<keelstone::FBGlobalID>(info->objectForKey(QStringLiteral("targetID")))
             : core::Ref<keelstone::FBGlobalID>();
    if (!target || !_editingContext)
        return;
    const core::Ref<WindowController> window = windowControllerForPresentableRootObject(
        presentableRoot(_editingContext->objectForGlobalID(target)));
    if (!window)
        return;
    window->showMainWin();
    window->selectLinkTargetWithGlobalID(core::Id(target));
}

// Registers a newly made window but does not show it; both callers do that. An empty root, or one
// without a global ID, gives null.
core::Ref<WindowController> SessionController::windowControllerForPresentableRootObject(
    const core::Ref<keelstone::FBObject> &root)
{
    const core::Ref<keelstone::FBGlobalID> globalID = root ? root->globalID() : nullptr;
    if (!globalID)
        return {};
    // The loop runs over its own list of the windows, and the first one that represents the root
    // is taken.
    const std::vector<core::Id> windows = _windowControllers->items();
    for (const core::Id &item : windows)
        if (const auto window = core::cast<WindowController>(item);
            window && window->representsPresentableRootObjectWithGlobalID(core::Id(globalID)))
            return window;
    const core::Ref<WindowController> window =
        makeWindow(windowClassForRoot(root.get()), "initWithGlobalID:", core::Id(globalID));
    if (window)
        addWindowController(window.get());
    return window;
}

// Adds a single object to the list without running the fetch again, so it appears even if the
// current switches or categories would leave it out.
void SessionController::listObjectWithGlobalID(const core::Id &globalID)
{
    const auto id = core::cast<keelstone::FBGlobalID>(globalID);
    if (!id || !_editingContext || !_displayGroup)
        return;
    _editingContext->removeFetchedObjectsEntries();
    const core::Ref<keelstone::FBObject> object = _editingContext->objectForGlobalID(id);
    // Compared by identity, so an object that is already displayed does not get a second row.
    if (object && _displayGroup->displayedObjects()->indexOfObjectIdenticalTo(core::Id(object)) < 0)
        _displayGroup->insertObject(object);
}

// The session's bare pointers are cleared before the base class lets go of the controller. A slot
// left set would make lazyWindow return a closed window instead of making a new one.
void SessionController::removeWindowController(panelore::FBWindowController *windowController)
{
    if (windowController && windowController == _markedTextViewController)
        _markedTextViewController = nullptr;
    else if (windowController && windowController == _bibliographiesController)
        _bibliographiesController = nullptr;
    else if (windowController && windowController == _outbringerController)
        _outbringerController = nullptr;
    else if (windowController && windowController == _categoryController)
        _categoryController = nullptr;
    FBConnectionController::removeWindowController(windowController);
}

} // namespace quillary
