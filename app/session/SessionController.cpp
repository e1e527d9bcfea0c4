// The session's login, its object model and schema check, its own editing context with
// the bookmark and category lists, saving and reverting, and the current author.
#include "SessionController.h"

#include <app/application/AppStrings.h>
#include <app/windows/WindowController.h>

#include <document/model/PresentableRootObjectProtocol.h>
#include <document/settings/FBUserDefaults.h>
#include <document/signature/Author.h>

#include <interfacekit/meta/FBMetaController.h>
#include <interfacekit/panels/InfoPanelController.h>
#include <interfacekit/views/FBContainerView.h>
#include <interfacekit/views/FBTableView.h>

#include <objectmodel/model/OBModel.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/model/FBModel.h>
#include <persistence/objects/FBObject.h>
#include <persistence/observation/FBDataSource.h>
#include <persistence/qualifiers/FBKeyValueQualifier.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Drawer.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/TextField.h>
#include <platform/ui/lists/TableView.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/values/String.h>

namespace quillary {

namespace {

// The file type of the object-model resource that readModel looks up under the process name.
const QString objectModelType = QStringLiteral("lumenforms");

// The text of a setting; a null text when unset, empty or not a text.
QString settingText(const char *key)
{
    // A value of another type fails the cast and counts as unset. A text of blanks is not empty
    // and is returned as it stands.
    const auto value = core::cast<core::String>(
        tessaline::FBUserDefaults::standardUserDefaults()->objectForKey(QLatin1String(key)));
    return value && !value->string().isEmpty() ? value->string() : QString();
}

} // namespace

// The strings are the names by which these methods are called at run time. The three context...
// methods must keep the spelling used in observeContext, since the compiler does not compare the
// two.
CORE_DEFINE_CLASS(SessionController, panelore::FBConnectionController, "SessionController")
{
    using S = SessionController;
    c.method("readModel", &S::readModel);
    c.method("shutdown", &S::shutdown);
    c.method("save", &S::save);
    c.method("save:", &S::save_);
    c.method("revert:", &S::revert);
    c.method("setConnectionEdited:", &S::setConnectionEdited);
    c.method("contextObjectsChanged:", &S::contextObjectsChanged);
    c.method("contextDidSaveChanges:", &S::contextDidSaveChanges);
    c.method("contextDidInvalidateChanges:", &S::contextDidInvalidateChanges);
    // The lambdas in this table wrap a result into a core::Id, convert an argument, or pick one
    // overload; fetchItems, for instance, has two, so its plain member pointer would be ambiguous.
    c.method("currentAuthor", [](S &o) { return core::Id(o.currentAuthor()); });
    c.method("mainWin", [](S &o) { return core::Id(o.mainWin()); });
    c.method("showMainWin", &S::showMainWin);
    c.method("showFetchPane:", &S::showFetchPane);
    c.method("windowDidResize:", &S::windowDidResize);
    c.method("windowDidBecomeKey:", &S::windowDidBecomeKey);
    c.method("windowWillClose:", &S::windowWillClose);
    c.method("inspectorObject", &S::inspectorObject);
    c.method("displayGroupDidChangeSelection:", &S::displayGroupDidChangeSelection);
    c.method("delete:", &S::delete_);
    c.method("fetchItems:", [](S &o, const core::Id &sender) { o.fetchItems(sender); });
    c.method("fetchItems", [](S &o) { o.fetchItems(); });
    c.method("fetchBooks", &S::fetchBooks);
    c.method("fetchDocuments", &S::fetchDocuments);
    c.method("fetchFolders", &S::fetchFolders);
    c.method("fetchHidden", &S::fetchHidden);
    c.method("controlTextDidEndEditing:", &S::controlTextDidEndEditing);
    c.method("controlTextDidChange:", &S::controlTextDidChange);
    c.method("objectDoubleClicked", &S::objectDoubleClicked);
    c.method("bookmarkDoubleClicked", &S::bookmarkDoubleClicked);
    c.method("categoryDoubleClicked", &S::categoryDoubleClicked);
    c.method("presentObject:", [](S &o, const core::Id &object) {
        o.presentObject(core::cast<keelstone::FBObject>(object));
    });
    c.method("linkClicked:", &S::linkClicked);
    c.method("listObjectWithGlobalID:", &S::listObjectWithGlobalID);
    c.method("newBook:", &S::newBook);
    c.method("createDocument:", &S::createDocument);
    c.method("newSection:", &S::newSection);
    c.method("newFolder", [](S &o) { return core::Id(o.newFolder()); });
    c.method("newFolder:", &S::newFolder_);
    c.method("showBibliographies:", &S::showBibliographies);
    c.method("bibliographiesController",
             [](S &o) { return core::Id(o.bibliographiesController()); });
    c.method("editCategories:", &S::editCategories);
    c.method("categoryController", [](S &o) { return core::Id(o.categoryController()); });
    c.method("outbringerController", [](S &o) { return core::Id(o.outbringerController()); });
    c.method("outbringer:", &S::outbringer);
    c.method("inbringer:", &S::inbringer);
    c.method("inbringerControllerForPath:", [](S &o, const QString &path) {
        return core::Id(o.inbringerControllerForPath(path));
    });
    c.method("setMarkedTextViewController:", [](S &o, const core::Id &controller) {
        o.setMarkedTextViewController(controller.get());
    });
    c.method("createLinkForTargetWithGlobalID:", &S::createLinkForTargetWithGlobalID);
    c.method("orderMainWinFront:", &S::orderMainWinFront);
    c.method("addFilesLater:", &S::addFilesLater);
}

SessionController::SessionController() = default;

// Cuts the ties that lead back to this object before its members go. The views, the window and the
// object list are reference-counted and may outlive the session, so a target, handler or delegate
// left in them would point to a destroyed object.
SessionController::~SessionController()
{
    // A delayed perform such as orderMainWinFront: would otherwise fire on the destroyed session.
    core::cancelPreviousPerformRequestsWithTarget(this);
    core::NotificationCenter::defaultCenter()->removeObserver(this);
    // The delegate is cleared only while it is still this session, so one set later by someone
    // else stays in place; the window below is treated the same way.
    if (_displayGroup && _displayGroup->delegate().get() == this)
        _displayGroup->setDelegate({});
    if (tableView) {
        tableView->setDropHandler(nullptr);
        tableView->setTarget(nullptr);
    }
    if (containerView) {
        containerView->setDropHandler(nullptr);
        containerView->setTarget({});
    }
    if (categoryTableView)
        categoryTableView->setTarget(nullptr);
    if (searchField)
        searchField->setDelegate(nullptr);
    if (_mainWin) {
        if (_mainWin->delegate() == this)
            _mainWin->setDelegate(nullptr);
        _mainWin->orderOut(nullptr);
    }
    // Comes last, when the observers are already removed, so notifications sent during the
    // context's shutdown no longer reach the session.
    if (_editingContext)
        _editingContext->shutdown();
}

SessionController::WindowClassLookup &SessionController::windowClassLookup()
{
    // Returned by reference, so assigning to the result replaces the look-up for the whole
    // process. When a root is given the name is ignored, and a root that does not implement the
    // protocol gives no class, with no second try by name.
    static WindowClassLookup lookup = [](const QString &name,
                                         keelstone::FBObject *root) -> core::Class * {
        if (root) {
            const auto *presentable =
                dynamic_cast<tessaline::PresentableRootObjectProtocol *>(root);
            return presentable ? presentable->controllerClass() : nullptr;
        }
        return name.isEmpty() ? nullptr : core::Class::named(name);
    };
    return lookup;
}

core::Class *SessionController::windowClassNamed(const QString &name)
{
    return windowClassLookup()(name, nullptr);
}

core::Class *SessionController::windowClassForRoot(keelstone::FBObject *root)
{
    // A null root is stopped here; passed on, it would be taken for a look-up by name with an
    // empty name.
    return root ? windowClassLookup()(QString(), root) : nullptr;
}

bool SessionController::initWithDatabaseController(
    panelore::FBDatabaseController *databaseController)
{
    // The base runs the login, so the object list is made only for a session that got in.
    if (!FBConnectionController::initWithDatabaseController(databaseController))
        return false;
    // The list has its delegate from the start but no data source yet; readModel supplies that
    // once there is a context.
    _displayGroup = core::make<keelstone::FBDisplayGroup>();
    _displayGroup->setDelegate(core::Id(this));
    return true;
}

// Works in a fixed order: read the model, compare it with the stored schema, then build the
// context and the lists. A false result means that the update was declined or that there is no
// model; a failed read or an outdated schema for an ordinary user raises instead.
bool SessionController::readModel()
{
    const QString path = core::Bundle::mainBundle()->pathForResourceOfType(
        core::InstallPaths::processName(), objectModelType);
    // A resource that is not found and one that cannot be read end in the same exception, so the
    // code below can rely on a loaded model.
    if (path.isEmpty() || !readFromFile(path))
        core::Exception::raise(core::InternalInconsistencyException,
                               localizedString(QStringLiteral("ModelCouldNotBeLoadedFromDisk")));
    if (_metaController->requiresModificationsAllowDestruction(_obmodel->propertyList(), false)) {
        // Tested before the question is asked, so an ordinary user is never offered a schema
        // change.
        if (!_metaController->isSystemSession())
            core::Exception::raise(core::InternalInconsistencyException,
                                   localizedString(QStringLiteral("SchemaIsNotUptodate")));
        const int answer = ui::runAlertPanel(core::InstallPaths::processName(),
                                             localizedString(QStringLiteral("SchemaNeedsUpdate")),
                                             localizedString(QStringLiteral("Yes")),
                                             localizedString(QStringLiteral("No")), QString());
        // Only the default button, "Yes", goes on to write the schema. Any other answer leaves
        // before the edited mark, the context or the lists are touched.
        if (answer != ui::AlertDefaultReturn)
            return false;
        // A failed update is shown by the base; the session goes on with the schema it has.
        writeModel();
    }
    setConnectionEdited(false);
    // A repeated call reads and checks the model again but keeps the existing context. Without
    // this return the observers would be registered a second time and the lists replaced.
    if (_editingContext)
        return true;

    const core::Ref<keelstone::FBModel> model = fbmodel();
    if (!model)
        return false;
    // The login's connection data has to be in the model before the context is created from it.
    model->setConnectionDictionary(_metaController->connectionDictionary());
    _editingContext = keelstone::FBEditingContext::createEditingContextForModel(model);
    // Having no context is not a failure here: the session goes on without bookmarks, categories
    // or a data source for its object list, and save() then has nothing to do.
    if (!_editingContext)
        return true;
    // Observing starts before the first fetch, so no notification of the new context is missed.
    observeContext();

    _bookmarkDisplayGroup =
        keelstone::FBDisplayGroup::createDisplayGroupForEntityNamedEditingContext(
            QStringLiteral("Bookmark"), _editingContext);
    if (_bookmarkDisplayGroup) {
        // Only the user's own bookmarks are ever fetched; the name travels as a value.
        _bookmarkDisplayGroup->dataSource()->setAuxiliaryQualifier(
            keelstone::FBKeyValueQualifier::qualifierWithKeyOperatorSelectorValue(
                QStringLiteral("user"), core::Selector("isEqualTo:"),
                core::str(_metaController->currentUser())));
        _bookmarkDisplayGroup->fetch();
        _editingContext->addEditor(core::Id(_bookmarkDisplayGroup));
    }
    // Unlike the bookmarks, the categories are only set up here: they get no qualifier, are not
    // fetched, and are not added to the context as an editor.
    _categoryDisplayGroup =
        keelstone::FBDisplayGroup::createDisplayGroupForEntityNamedEditingContext(
            QStringLiteral("Category"), _editingContext);
    // Gives the list made at login its source; the delegate set there stays. No objects are
    // fetched at this point.
    _displayGroup->createDatabaseDataSourceWithEditingContext(_editingContext);
    return true;
}

// Needs _editingContext to be set, since its pointer is the sender the three registrations are
// bound to.
void SessionController::observeContext()
{
    core::NotificationCenter *center = core::NotificationCenter::defaultCenter();
    // Naming the sender keeps out the changes and saves of other contexts, which would otherwise
    // switch this window's edited mark.
    const core::Object *sender = _editingContext.get();
    center->addObserverSelectorNameObject(this, core::Selector("contextObjectsChanged:"),
                                          QStringLiteral("ModelryChangedInStoreNotification"),
                                          sender);
    center->addObserverSelectorNameObject(
        this, core::Selector("contextDidSaveChanges:"),
        QStringLiteral("FBEditingContextDidSaveChangesNotification"), sender);
    center->addObserverSelectorNameObject(
        this, core::Selector("contextDidInvalidateChanges:"),
        QStringLiteral("FBInvalidatedAllObjectsInStoreNotification"), sender);
}

// True means that nothing stands in the way of going on: the changes were saved or there is no
// context. False means that the save was refused and the user has already seen the reason, so a
// caller need not show it again.
bool SessionController::save()
{
    if (!_editingContext)
        return true;
    try {
        _editingContext->saveChanges();
        return true;
    } catch (const core::Exception &exception) {
        // The description as it stands: it is no format. The server's texts collected for
        // this refusal are cleared too, so that the next failed save of another window does
        // not show them in front of its own.
        ui::runAlertPanel(core::InstallPaths::processName(), exception.description(),
                          localizedString(QStringLiteral("OK")), QString(), QString());
        keelstone::FBErrorManager::clear();
        return false;
    }
}

// The form for menu items and buttons, which pass a sender; the result is dropped because save()
// reports a refusal itself.
void SessionController::save_(const core::Id &)
{
    save();
}

void SessionController::revert(const core::Id &)
{
    if (_editingContext)
        _editingContext->refetch();
    // Runs after the context's refetch, so the object list is filled from the renewed state;
    // without a context it is still called.
    fetchItems();
}

void SessionController::shutdown()
{
    // The base's shutdown can make the database controller give up its reference. This one keeps
    // the session alive until the lines below have used its members.
    const core::Ref<SessionController> self(this);
    FBConnectionController::shutdown();
    // The bookmark pane and the object list hold the session as their target and delegate.
    if (containerView)
        containerView->setTarget({});
    // Cleared without the comparison made in the destructor. The editing context is not shut down
    // here; that is left to the destructor.
    if (_displayGroup)
        _displayGroup->setDelegate({});
    if (_mainWin)
        _mainWin->orderOut(nullptr);
}

// The flag is not remembered: before there is a window the call has no effect, and a window that
// comes later does not learn of it.
void SessionController::setConnectionEdited(bool flag)
{
    if (_mainWin)
        _mainWin->setDocumentEdited(flag);
}

// Any change in the session's context sets the mark; it goes again when the context reports a save
// or an invalidation.
void SessionController::contextObjectsChanged(const core::Ref<core::Notification> &)
{
    setConnectionEdited(true);
}

void SessionController::contextDidSaveChanges(const core::Ref<core::Notification> &)
{
    setConnectionEdited(false);
    // Fetched again under the same user qualifier, so the pane shows the bookmarks as they stand
    // after the save.
    if (_bookmarkDisplayGroup)
        _bookmarkDisplayGroup->fetch();
}

void SessionController::contextDidInvalidateChanges(const core::Ref<core::Notification> &)
{
    setConnectionEdited(false);
    // The inspector may still show an object from before the invalidation, so it is given the
    // current one again.
    activateInspector();
}

void SessionController::activateInspector() const
{
    panelore::InspectorController::controller()->activateClient(inspectorObject());
}

// Builds a new author from the settings at each call, so what the preferences page has stored
// takes effect the next time an author is needed. An author handed out earlier is not updated.
core::Ref<tessaline::Author> SessionController::currentAuthor() const
{
    QString name = settingText("authorName");
    // With "authorName" stored as an empty text and a login as "anna", the name becomes "anna";
    // without a meta controller it stays null.
    if (name.isEmpty() && _metaController)
        name = _metaController->currentUser();
    auto author =
        tessaline::Author::authorWithNameOrganization(name, settingText("authorOrganization"));
    // Thanks and address have no substitute: an unset or empty setting is passed on as a null
    // text.
    author->setThanks(settingText("authorThanks"));
    author->setAddress(settingText("authorAddress"));
    return author;
}

} // namespace quillary
