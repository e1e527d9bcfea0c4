// The session window: its interface file "Session" (a C++ builder: the drawer, the object
// list with its image-text column, the bookmark pane and the matrices are made in code),
// showing it, the fetch pane, and what the window tells its delegate.
#include "SessionController.h"

#include <app/application/AppStrings.h>
#include <app/windows/RadioChoices.h>
#include <app/windows/SessionTableView.h>

#include <document/model/Section.h>

#include <interfacekit/associations/AssociationExtensions.h>
#include <interfacekit/associations/FBContainerViewAssociation.h>
#include <interfacekit/associations/FBTableViewAssociation.h>
#include <interfacekit/extensions/FBImageTextCell.h>
#include <interfacekit/meta/FBMetaController.h>
#include <interfacekit/panels/InfoPanelController.h>
#include <interfacekit/views/FBContainerView.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBModel.h>
#include <persistence/objects/FBObject.h>

#include <platform/ui/app/Drawer.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/ButtonCell.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/ScrollView.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Image.h>
#include <platform/ui/lists/TableColumn.h>
#include <platform/ui/lists/TableView.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/String.h>

namespace quillary {

namespace {

// Builds the session window and its drawer in code, connects them to the display groups, and
// answers the events they send. The registrar ties buildSession to the interface name, and the
// first showMainWin loads it, which fills the controller's outlets; only then are titles,
// bindings, targets and drop handlers set. Later calls merely bring the window forward through the
// run loop. Window and selection events keep the categories and the inspector up to date.
const QString activatedNotification = QStringLiteral("ConnectionControllerActivatedNotification");

// The window: the bookmark pane above the object list; the colour field that carries the
// pane's colour sits hidden behind it. The drawer holds the search field, the kind switches,
// the chapter-section switch, the category list and how selected categories combine.
void buildSession(ui::NibLoader &loader)
{
    // The cast is unchecked. It holds because the registrar below names SessionController as the
    // owner class and showMainWin passes the controller itself as owner.
    auto *session = static_cast<SessionController *>(loader.owner());
    auto window = core::make<ui::Window>(core::Rect(160, 260, 460, 420), ui::StandardWindowMask);
    ui::View *content = window->contentView();

    // Never seen by the user. showMainWin copies its background colour to the bookmark pane, so
    // the pane's colour is changed here.
    auto colorField = core::make<ui::TextField>(core::Rect(0, 330, 460, 90));
    colorField->setEditable(false);
    colorField->setBackgroundColor(ui::Color::colorWithCalibratedWhiteAlpha(0.93, 1.0));
    colorField->setHidden(true);
    content->addSubview(colorField);

    // The pane takes the top 90 points of the 420 high content, from 330 upwards. Its lower margin
    // is the flexible one, so it keeps its height and stays at the top while the object list below
    // takes up a change of the window's height.
    const core::Ref<ui::ScrollView> bookmarks =
        panelore::FBContainerView::scrollViewWithRect(core::Rect(0, 330, 460, 90));
    bookmarks->setAutoresizingMask(ui::ViewWidthSizable | ui::ViewMinYMargin);
    content->addSubview(bookmarks);
    // The container sits inside the scroll view as its document view. The outlet must point to the
    // container, since bindings and drop handling are set on that and not on the scroll view.
    const core::Ref<panelore::FBContainerView> container(
        dynamic_cast<panelore::FBContainerView *>(bookmarks->documentView()));

    // Ends at 326, four points below the bookmark pane. Its single column is the one that
    // showMainWin later gives the image-text cell, by index 0.
    auto table = core::make<SessionTableView>(core::Rect(0, 0, 460, 326));
    table->setAutoresizingMask(ui::ViewWidthSizable | ui::ViewHeightSizable);
    auto titles = core::make<ui::TableColumn>(core::str(QStringLiteral("string")));
    titles->setWidth(440);
    table->addTableColumn(titles);
    table->setAllowsMultipleSelection(true);
    content->addSubview(table);

    // The drawer hangs on the window's right edge and is opened and closed by showFetchPane.
    auto drawer = core::make<ui::Drawer>(core::Size(220, 420), ui::MaxXEdge);
    drawer->setParentWindow(window.get());
    auto pane = core::make<ui::View>(core::Rect(0, 0, 220, 420));
    auto search = core::make<ui::TextField>(core::Rect(10, 386, 200, 24));
    search->setAutoresizingMask(ui::ViewWidthSizable | ui::ViewMinYMargin);
    pane->addSubview(search);

    auto switchPrototype = core::make<ui::ButtonCell>();
    switchPrototype->setButtonType(ui::ButtonType::Switch);
    auto switches = core::make<ui::Matrix>(core::Rect(10, 304, 200, 72), ui::MatrixMode::Highlight,
                                           switchPrototype, 3);
    const QStringList kinds{localizedString(QStringLiteral("Books")),
                            localizedString(QStringLiteral("Documents")),
                            localizedString(QStringLiteral("Folders"))};
    // The row number becomes the tag that fetchBooks, fetchDocuments and fetchFolders look up: row
    // 0 is books, 1 documents, 2 folders. All three start switched on, so a first fetch without a
    // search covers every kind.
    for (long row = 0; row < 3; ++row) {
        ui::ButtonCell *cell = switches->cellAtRowColumn(row, 0);
        cell->setTitle(kinds.at(row));
        cell->setTag(row);
        cell->setState(1);
    }
    switches->setAutoresizingMask(ui::ViewMinYMargin);
    pane->addSubview(switches);

    // Read by fetchHidden. While it is off, the document fetch and the section search leave out
    // sections that belong to a chapter.
    auto includeButton = core::make<ui::Button>(core::Rect(10, 276, 200, 22));
    includeButton->setButtonType(ui::ButtonType::Switch);
    includeButton->setTitle(localizedString(QStringLiteral("IncludeBookDocuments")));
    includeButton->setAutoresizingMask(ui::ViewMinYMargin);
    pane->addSubview(includeButton);

    auto categories = core::make<ui::TableView>(core::Rect(10, 56, 200, 212));
    auto names = core::make<ui::TableColumn>(core::str(QStringLiteral("denotation")));
    names->setWidth(196);
    categories->addTableColumn(names);
    categories->setAllowsMultipleSelection(true);
    categories->setAutoresizingMask(ui::ViewWidthSizable | ui::ViewHeightSizable);
    pane->addSubview(categories);

    // fetchItems reads the tag of the selected choice to decide whether an object needs all
    // selected categories.
    auto radios = core::make<ui::Matrix>();
    radios->setFrame(core::Rect(10, 6, 200, 44));
    fillRadioChoices(*radios,
                     {localizedString(QStringLiteral("AllCategories")),
                      localizedString(QStringLiteral("AnyCategory"))},
                     200);
    pane->addSubview(radios);
    drawer->setContentView(pane);

    // Makes the session receive the window's resize, key and close notifications handled below.
    window->setDelegate(session);
    loader.addObject(window);
    loader.addObject(drawer);
    // Setting _mainWin is what tells showMainWin that loading succeeded. The table, container,
    // colour, search and category outlets are then used there without a check, so each of them
    // must be set here too.
    session->_mainWin = window;
    session->containerView = container;
    session->tableView = table;
    session->colorField = colorField;
    session->searchField = search;
    session->drawer = drawer;
    session->categoryTableView = categories;
    session->switchMatrix = switches;
    session->radioMatrix = radios;
    session->includeBookDocumentsButton = includeButton;
}

// Constructed during static initialization, so the interface is registered before a session asks
// for it. The first name must equal the one given to loadNibNamed.
const ui::NibRegistrar sessionInterface("Session", "SessionController", &buildSession);

} // namespace

// The whole setup runs once, while _mainWin is still empty. If loading fails, the method returns
// without scheduling anything, and the next call tries again.
void SessionController::showMainWin()
{
    if (!_mainWin) {
        ui::loadNibNamed(QStringLiteral("Session"), this);
        if (!_mainWin)
            return;
        const keelstone::FBEditingContext *meta =
            _metaController ? _metaController->editingContext().get() : nullptr;
        // The meta controller's model supplies the user name if there is one; otherwise the
        // session's own is used.
        const QString user =
            meta && meta->model() ? meta->model()->username() : QString(username());
        // For a database "library" and a user "guest" the title is "library(guest)". It also
        // serves as the autosave name, so the window's frame is stored separately for each
        // database and user.
        const QString title = core::format(QStringLiteral("%@(%@)"), database(), user);
        _mainWin->setTitle(title);
        _mainWin->setFrameAutosaveName(title);

        tableView->setTarget(this);
        tableView->setDoubleAction(core::Selector("objectDoubleClicked"));
        tableView->setDataCellForColumnAtIndex(panelore::FBImageTextCell::cell(), 0);
        // The binding comes before the delegate is examined, because the cast below looks for the
        // association that serves as the table's delegate. Once it is found, the session becomes
        // its cell manager and supplies the row images.
        panelore::bindToDisplayGroupEditable(*tableView, _displayGroup, false);
        if (auto *association =
                dynamic_cast<panelore::FBTableViewAssociation *>(tableView->delegate())) {
            association->setTableCellManager(this);
            association->setEditingContextEditable(true);
        }
        tableView->setHeaderView({});
        // Files dropped on this table end up in concludeDragOperationTableView, which puts them
        // into a new folder.
        tableView->setDropHandler(this);

        if (_bookmarkDisplayGroup)
            panelore::bindToDisplayGroupEditable(*containerView, _bookmarkDisplayGroup, false);
        // Stored objects dropped on the pane arrive in concludeDragOperationContainerView and
        // become bookmarks.
        containerView->setDropHandler(this);
        containerView->setBackgroundColor(colorField->backgroundColor());
        containerView->setTarget(core::Id(this));
        containerView->setDoubleAction(core::Selector("bookmarkDoubleClicked"));
        containerView->setConfirmDeletion(false);

        if (_categoryDisplayGroup)
            panelore::bindToDisplayGroupEditable(*categoryTableView, _categoryDisplayGroup, false);
        categoryTableView->setHeaderView({});
        categoryTableView->setTarget(this);
        categoryTableView->setDoubleAction(core::Selector("categoryDoubleClicked"));
        // The search field has a delegate instead of the fetch action used for the controls below:
        // typing only adjusts the switches, and the fetch follows when editing ends.
        searchField->setDelegate(this);
        // The fetch pane's controls fetch anew as they change.
        for (ui::Control *control :
             {static_cast<ui::Control *>(switchMatrix.get()),
              static_cast<ui::Control *>(radioMatrix.get()),
              static_cast<ui::Control *>(includeBookDocumentsButton.get())}) {
            // These controls call the variant with a sender, so every change also reads the
            // category selection again.
            control->setTarget(this);
            control->setAction(core::Selector("fetchItems:"));
        }
    }
    // Ordering front waits for a later turn of the run loop, so the current event is finished
    // first. This is done on every call, also when the window already exists.
    core::performSelectorWithObjectAfterDelay(core::Id(this), core::Selector("orderMainWinFront:"),
                                              core::Id(this), 0.0);
}

void SessionController::orderMainWinFront(const core::Id &)
{
    // Checked again, because the call arrives delayed and the window may be gone by then.
    if (_mainWin)
        _mainWin->makeKeyAndOrderFront(nullptr);
}

void SessionController::showFetchPane(const core::Id &)
{
    if (!drawer)
        return;
    // Only a fully closed drawer is opened. In any other state, for example while it is still
    // sliding, the command closes it.
    if (drawer->state() == ui::DrawerClosedState)
        drawer->open();
    else
        drawer->close();
}

// Called before a row is drawn, to give it the small image of its object's kind. The image is
// asked of the object's class, not of the object, so all rows of one class show the same picture.
void SessionController::tableViewWillDisplayCellForTableColumnObject(ui::TableView *,
                                                                     ui::Cell *cell,
                                                                     ui::TableColumn *,
                                                                     const core::Id &object)
{
    if (!cell || !object)
        return;
    core::Class *objectClass = object->classObject();
    const core::Selector smallImage("smallImage");
    const core::Id image = objectClass->respondsToSelector(smallImage)
                               ? objectClass->perform(smallImage).object()
                               : core::Id();
    // Set even when there is no image. The column draws its rows with one shared cell, which would
    // otherwise keep the picture of the row drawn before.
    cell->setImage(core::cast<ui::Image>(image));
}

// The bookmark pane is reloaded so that its contents follow the new size.
void SessionController::windowDidResize(const core::Ref<core::Notification> &)
{
    if (containerView)
        containerView->reloadData();
}

// Categories are fetched again whenever the window comes forward, which picks up changes made in
// another window meanwhile. The selection is cleared afterwards, but the object list keeps its
// rows and the stored qualifiers until the next fetch from the pane.
void SessionController::windowDidBecomeKey(const core::Ref<core::Notification> &notification)
{
    if (_categoryDisplayGroup) {
        _categoryDisplayGroup->fetch();
        _categoryDisplayGroup->clearSelection();
    }
    activateInspector();
    FBConnectionController::windowDidBecomeKey(notification);
    // A pending import of an opened archive starts in the session the user brings forward.
    core::NotificationCenter::defaultCenter()->postNotificationNameObject(activatedNotification,
                                                                          core::Id(this));
}

// The inspector is given an empty client before the base class handles the closing, so it does not
// go on showing an object of this session.
void SessionController::windowWillClose(const core::Ref<core::Notification> &notification)
{
    panelore::InspectorController::controller()->activateClient({});
    FBConnectionController::windowWillClose(notification);
}

// The object the inspector should show for the current selection. A search lists sections, and for
// a plain section its document is returned; a section that is itself a Document is returned
// unchanged, like books and folders.
core::Id SessionController::inspectorObject() const
{
    if (!_displayGroup)
        return {};
    const core::Id selected = _displayGroup->selectedObject();
    if (const auto section = core::cast<tessaline::Section>(selected);
        section && !section->isKindOfClass(core::Class::named(QStringLiteral("Document"))))
        return section->valueForKey(QStringLiteral("document"));
    return selected;
}

void SessionController::displayGroupDidChangeSelection(const core::Ref<core::Notification> &)
{
    activateInspector();
}

// Applies to the selected bookmarks only; the objects in the list are not touched by this command.
void SessionController::delete_(const core::Id &)
{
    if (_bookmarkDisplayGroup)
        _bookmarkDisplayGroup->delete_();
}

} // namespace quillary
