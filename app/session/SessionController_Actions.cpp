// The session-wide actions every window of the session forwards here: new objects, the
// bibliographies, category and export windows, the import, and the link-creation relay.
#include "SessionController.h"

#include <app/application/AppStrings.h>
#include <app/windows/WindowController.h>

#include <persistence/objects/FBObject.h>
#include <persistence/objects/FBObjectID.h>
#include <persistence/observation/FBDisplayGroup.h>

#include <platform/ui/app/OpenPanel.h>
#include <platform/ui/app/SavePanel.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <QDir>

namespace quillary {

// Makes and registers the session's other windows, and passes finished links on to the text
// controller that is waiting for one. Window classes are looked up by name and built through
// makeWindow; a window goes to addWindowController before it is shown, and a failed build leaves
// nothing registered. New-object windows are made afresh on every call, while the bibliography,
// category and export windows are made once and kept in bare pointers that removeWindowController
// clears when they close.
void SessionController::showNewWindow(const QString &className)
{
    const core::Ref<WindowController> window =
        makeWindow(windowClassNamed(className), "initWithGlobalID:", {});
    if (!window)
        return;
    addWindowController(window.get());
    window->showMainWin();
}

void SessionController::newBook(const core::Id &)
{
    showNewWindow(QStringLiteral("BookController"));
}

void SessionController::createDocument(const core::Id &)
{
    showNewWindow(QStringLiteral("DocumentController"));
}

void SessionController::newSection(const core::Id &)
{
    showNewWindow(QStringLiteral("SectionController"));
}

// Returns the registered window without showing it, or null if it could not be made. The file drop
// relies on this: it schedules the files for the new folder first and shows the window itself.
core::Ref<WindowController> SessionController::newFolder()
{
    const core::Ref<WindowController> window =
        makeWindow(windowClassNamed(QStringLiteral("FolderController")), "initWithGlobalID:", {});
    if (window)
        addWindowController(window.get());
    return window;
}

void SessionController::newFolder_(const core::Id &)
{
    if (const core::Ref<WindowController> window = newFolder())
        window->showMainWin();
}

// The slot is passed by reference so that one routine serves all three shared windows. It is
// filled only after the window was made, so a failed attempt is tried again on the next call. The
// slot holds no reference of its own, which is why removeWindowController must null it.
WindowController *SessionController::lazyWindow(WindowController *&slot, const QString &className)
{
    if (!slot) {
        const core::Ref<WindowController> window =
            makeWindow(windowClassNamed(className), "init", {});
        if (!window)
            return nullptr;
        addWindowController(window.get());
        slot = window.get();
    }
    return slot;
}

WindowController *SessionController::bibliographiesController()
{
    return lazyWindow(_bibliographiesController, QStringLiteral("BibliographiesController"));
}

WindowController *SessionController::categoryController()
{
    return lazyWindow(_categoryController, QStringLiteral("CategoryController"));
}

WindowController *SessionController::outbringerController()
{
    return lazyWindow(_outbringerController, QStringLiteral("OutbringerController"));
}

void SessionController::showBibliographies(const core::Id &)
{
    if (WindowController *window = bibliographiesController())
        window->showMainWin();
}

void SessionController::editCategories(const core::Id &)
{
    if (WindowController *window = categoryController())
        window->showMainWin();
}

void SessionController::outbringer(const core::Id &)
{
    WindowController *window = outbringerController();
    if (!window)
        return;
    // Selected items that are no stored objects, or have no object ID, are left out. Without a
    // selection the array stays empty, and the window is still shown.
    auto ids = core::MutableArray::with();
    if (_displayGroup) {
        const core::Ref<core::Array> selected = _displayGroup->selectedObjects();
        for (const core::Id &item : *selected)
            if (const auto object = core::cast<keelstone::FBObject>(item))
                if (const core::Ref<keelstone::FBObjectID> id = object->objectID())
                    ids->addObject(id);
    }
    // The window is known here only by its base class, so the method is looked up by selector
    // before it is called.
    if (window->respondsToSelector(core::Selector("addObjectIDs:")))
        window->perform("addObjectIDs:", {core::Id(ids)});
    window->showMainWin();
}

void SessionController::inbringer(const core::Id &)
{
    const core::Ref<ui::OpenPanel> panel = ui::OpenPanel::openPanel();
    panel->setPrompt(localizedString(QStringLiteral("File")));
    panel->setTitle(localizedString(QStringLiteral("ImportFile")));
    panel->setAllowsMultipleSelection(false);
    panel->setCanChooseDirectories(false);
    if (panel->runModalForDirectoryFileTypes(QDir::homePath(), QString(),
                                             {QStringLiteral("qypkg")}) != ui::OKButton)
        return;
    const core::Ref<core::Array> files = panel->filenames();
    // The panel allows one file, so the first name is the whole choice. An empty answer ends the
    // import like a cancelled panel.
    if (!files || files->isEmpty())
        return;
    if (const core::Ref<WindowController> window =
            inbringerControllerForPath(core::textOf(files->firstObject())))
        window->showMainWin();
}

// Registers the import window but leaves showing it to the caller. The path goes to the
// initializer, so a window class without "initWithPath:" gives null.
core::Ref<WindowController> SessionController::inbringerControllerForPath(const QString &path)
{
    const core::Ref<WindowController> window = makeWindow(
        windowClassNamed(QStringLiteral("InbringerController")), "initWithPath:", core::str(path));
    if (window)
        addWindowController(window.get());
    return window;
}

// A bare pointer: the last controller set here receives the next link. It is forgotten in
// removeWindowController when that controller closes.
void SessionController::setMarkedTextViewController(core::Object *controller)
{
    _markedTextViewController = controller;
}

void SessionController::createLinkForTargetWithGlobalID(const core::Id &globalID)
{
    const core::Selector complete("completeLinkCreationForTargetWithGlobalID:");
    // Without a waiting controller, or with one that cannot complete a link, the request is
    // dropped silently.
    if (_markedTextViewController && _markedTextViewController->respondsToSelector(complete))
        _markedTextViewController->perform("completeLinkCreationForTargetWithGlobalID:",
                                           {globalID});
}

} // namespace quillary
