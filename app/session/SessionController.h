#pragma once

#include <app/QuillaryAppExport.h>

#include <interfacekit/associations/TableCellManagerProtocol.h>
#include <interfacekit/session/FBConnectionController.h>
#include <interfacekit/views/FBContainerViewDropHandlerProtocol.h>
#include <interfacekit/views/FBTableViewProtocols.h>

#include <persistence/observation/FBDisplayGroup.h>

#include <functional>

namespace core {
class Class;
}

namespace keelstone {
class FBEditingContext;
class FBObject;
class FBQualifier;
class FBSQLQualifier;
} // namespace keelstone

namespace panelore {
class FBContainerView;
class FBTableView;
class FBWindowController;
} // namespace panelore

namespace tessaline {
class Author;
}

namespace ui {
class Button;
class Drawer;
class Matrix;
class TableView;
class TextField;
class Window;
} // namespace ui

namespace quillary {

class WindowController;

// A session: one login of one user on one database, with its window (the object list of
// the database's books, documents and folders, the user's bookmarks and the fetch pane) and
// the registry of every window opened in it. It is the one place where a stored object
// becomes a window: the window of the object's root is reused, or the class the root names
// is made by name. The session's own editing context holds the bookmarks, the categories
// and the object list; its window's edited mark follows that context.
//
// Made by the interface kit by class name ("SessionController"); the login runs in
// initWithDatabaseController:, readModel reads the application's object model and checks the
// stored schema against it. The database controller owns the session until it is shut
// down. Window classes are found by name through windowClassNamed(): a name that is not
// registered gives no window.
class QUILLARYAPP_EXPORT SessionController : public panelore::FBConnectionController,
                                             public panelore::TableCellManagerProtocol,
                                             public panelore::FBContainerViewDropHandlerProtocol,
                                             public panelore::FBTableViewDropHandlerProtocol,
                                             public keelstone::FBDisplayGroupDelegate
{
    CORE_OBJECT(SessionController)
public:
    SessionController();
    // Cancels the pending front-ordering, stops observing, lets the window go and shuts the
    // session's context down.
    ~SessionController() override;

    // The one look-up of window classes: by name for the session's actions, else the class
    // a presentable root names (its controllerClass). nil for a name that is not
    // registered. Tests may point it at recording classes.
    using WindowClassLookup =
        std::function<core::Class *(const QString &name, keelstone::FBObject *root)>;
    [[nodiscard]] static WindowClassLookup &windowClassLookup();
    [[nodiscard]] static core::Class *windowClassNamed(const QString &name);
    [[nodiscard]] static core::Class *windowClassForRoot(keelstone::FBObject *root);

    // Login (SessionController.cpp).
    bool initWithDatabaseController(panelore::FBDatabaseController *databaseController) override;
    // Reads the object-model resource ("<process>.lumenforms", key "obmodel") and checks
    // the schema. Raises the internal-inconsistency exception with "ModelCouldNotBeLoaded-
    // FromDisk" or (for a user other than the system user) "SchemaIsNotUptodate"; NO when
    // the system user declines the update.
    bool readModel() override;
    bool save();
    void save_(const core::Id &sender);
    void revert(const core::Id &sender);
    void setConnectionEdited(bool flag);
    // The base's shutdown, then the views and the object list let go of the session and its
    // window goes.
    void shutdown() override;
    void contextObjectsChanged(const core::Ref<core::Notification> &notification);
    void contextDidSaveChanges(const core::Ref<core::Notification> &notification);
    void contextDidInvalidateChanges(const core::Ref<core::Notification> &notification);
    // Built from the settings "authorName" (else the login's user), "authorOrganization",
    // "authorThanks" and "authorAddress".
    [[nodiscard]] core::Ref<tessaline::Author> currentAuthor() const;

    // Window and lists (SessionController_Window.cpp).
    void showMainWin() override;
    [[nodiscard]] ui::Window *mainWin() const { return _mainWin.get(); }
    void showFetchPane(const core::Id &sender);
    void tableViewWillDisplayCellForTableColumnObject(ui::TableView *tableView, ui::Cell *cell,
                                                      ui::TableColumn *tableColumn,
                                                      const core::Id &object) override;
    void windowDidResize(const core::Ref<core::Notification> &notification);
    void windowDidBecomeKey(const core::Ref<core::Notification> &notification) override;
    void windowWillClose(const core::Ref<core::Notification> &notification) override;
    [[nodiscard]] core::Id inspectorObject() const;
    void displayGroupDidChangeSelection(const core::Ref<core::Notification> &notification) override;
    void delete_(const core::Id &sender);

    // Fetching (SessionController_Fetching.cpp).
    void fetchItems(const core::Id &sender);
    void fetchItems();
    [[nodiscard]] bool fetchBooks() const;
    [[nodiscard]] bool fetchDocuments() const;
    [[nodiscard]] bool fetchFolders() const;
    [[nodiscard]] bool fetchHidden() const;
    [[nodiscard]] const core::Ref<keelstone::FBQualifier> &bookQualifier() const
    {
        return _bookQualifier;
    }
    [[nodiscard]] const core::Ref<keelstone::FBQualifier> &documentQualifier() const
    {
        return _documentQualifier;
    }
    [[nodiscard]] const core::Ref<keelstone::FBQualifier> &folderQualifier() const
    {
        return _folderQualifier;
    }
    void controlTextDidEndEditing(const core::Ref<core::Notification> &notification);
    void controlTextDidChange(const core::Ref<core::Notification> &notification);
    // The condition that leaves out the sections of a book's chapters.
    [[nodiscard]] static core::Ref<keelstone::FBSQLQualifier> notInChapterQualifier();

    // Presenting (SessionController_Presenting.cpp).
    void objectDoubleClicked();
    void bookmarkDoubleClicked();
    void categoryDoubleClicked();
    void presentObject(const core::Ref<keelstone::FBObject> &object);
    void linkClicked(const core::Ref<core::Notification> &notification);
    core::Ref<WindowController>
    windowControllerForPresentableRootObject(const core::Ref<keelstone::FBObject> &root);
    void listObjectWithGlobalID(const core::Id &globalID);
    void removeWindowController(panelore::FBWindowController *windowController) override;

    // Session actions (SessionController_Actions.cpp).
    void newBook(const core::Id &sender);
    void createDocument(const core::Id &sender);
    void newSection(const core::Id &sender);
    core::Ref<WindowController> newFolder();
    void newFolder_(const core::Id &sender);
    void showBibliographies(const core::Id &sender);
    WindowController *bibliographiesController();
    void editCategories(const core::Id &sender);
    WindowController *categoryController();
    WindowController *outbringerController();
    void outbringer(const core::Id &sender);
    void inbringer(const core::Id &sender);
    core::Ref<WindowController> inbringerControllerForPath(const QString &path);
    void setMarkedTextViewController(core::Object *controller);
    [[nodiscard]] core::Object *markedTextViewController() const
    {
        return _markedTextViewController;
    }
    void createLinkForTargetWithGlobalID(const core::Id &globalID);

    // Delayed performs: the window to the front, the dropped files to their folder window.
    void orderMainWinFront(const core::Id &);
    void addFilesLater(const core::Id &arguments);

    // Drops (SessionController_Drops.cpp).
    void concludeDragOperationContainerView(ui::DraggingInfo *info,
                                            panelore::FBContainerView *view) override;
    void concludeDragOperationTableView(ui::DraggingInfo *info,
                                        panelore::FBTableView *tableView) override;

    // The session's context and lists.
    [[nodiscard]] const core::Ref<keelstone::FBEditingContext> &editingContext() const
    {
        return _editingContext;
    }
    [[nodiscard]] const core::Ref<keelstone::FBDisplayGroup> &displayGroup() const
    {
        return _displayGroup;
    }
    [[nodiscard]] const core::Ref<keelstone::FBDisplayGroup> &bookmarkDisplayGroup() const
    {
        return _bookmarkDisplayGroup;
    }
    [[nodiscard]] const core::Ref<keelstone::FBDisplayGroup> &categoryDisplayGroup() const
    {
        return _categoryDisplayGroup;
    }

    // Outlets of the interface file "Session".
    core::Ref<ui::Window> _mainWin;
    core::Ref<panelore::FBContainerView> containerView;
    core::Ref<panelore::FBTableView> tableView;
    core::Ref<ui::TextField> colorField;
    core::Ref<ui::TextField> searchField;
    core::Ref<ui::Drawer> drawer;
    core::Ref<ui::TableView> categoryTableView;
    core::Ref<ui::Matrix> switchMatrix;
    core::Ref<ui::Matrix> radioMatrix;
    core::Ref<ui::Button> includeBookDocumentsButton;

private:
    // A window made by class name with the operation of its class ("init", "initWith-
    // GlobalID:", "initWithPath:"); nil when the class is missing or the operation fails.
    static core::Ref<WindowController> makeWindow(core::Class *windowClass, const char *initializer,
                                                  const core::Id &argument);
    // A new window of the class for a new object, registered and shown.
    void showNewWindow(const QString &className);
    // The window held in the slot, else a new one of the class, registered.
    WindowController *lazyWindow(WindowController *&slot, const QString &className);
    void activateInspector() const;
    void observeContext();

    core::Ref<keelstone::FBDisplayGroup> _displayGroup;
    core::Ref<keelstone::FBDisplayGroup> _bookmarkDisplayGroup;
    core::Ref<keelstone::FBDisplayGroup> _categoryDisplayGroup;
    core::Ref<keelstone::FBEditingContext> _editingContext;
    // not owned: the registry owns these windows; cleared in removeWindowController
    WindowController *_bibliographiesController = nullptr;
    WindowController *_outbringerController = nullptr;
    WindowController *_categoryController = nullptr;
    // not owned: the text-view controller clears it when it leaves (or its window does)
    core::Object *_markedTextViewController = nullptr;
    core::Ref<keelstone::FBQualifier> _bookQualifier;
    core::Ref<keelstone::FBQualifier> _documentQualifier;
    core::Ref<keelstone::FBQualifier> _folderQualifier;
};

} // namespace quillary
