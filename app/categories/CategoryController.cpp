/*
 * Runs a window listing the categories of one editing context. The table arrives through its
 * setter; setting a session then creates a display group, binds it to the table and fetches, while
 * clearing the session undoes the binding and releases the group. Inserting and deleting go
 * through the display group, and a drag out of the table is checked against the editing context
 * first.
 */
#include "CategoryController.h"

#include <app/application/AppStrings.h>

#include <interfacekit/associations/AssociationExtensions.h>
#include <interfacekit/associations/FBTableViewAssociation.h>
#include <interfacekit/views/FBTableView.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/objects/FBObject.h>
#include <persistence/observation/FBDisplayGroup.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/NibLoading.h>
#include <platform/ui/app/View.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/lists/TableColumn.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

namespace quillary {

CORE_DEFINE_CLASS(CategoryController, WindowController, "CategoryController")
{
    // Turns the bool into the object itself or nil, so a caller by name can tell that loading
    // failed.
    c.method("init", [](CategoryController &o) { return o.init() ? core::Id(&o) : core::Id(); });
    c.method("insert:", &CategoryController::insert);
    c.method("delete:", &CategoryController::delete_);
    c.method("setTableView:", [](CategoryController &o, const core::Id &view) {
        o.setTableView(core::cast<panelore::FBTableView>(view));
    });
}

namespace {

// One editable column, the category's name.
void buildCategory(ui::NibLoader &loader)
{
    auto window = core::make<ui::Window>(core::Rect(200, 300, 300, 320), ui::StandardWindowMask);
    window->setTitle(localizedString(QStringLiteral("Categories")));
    auto table = core::make<panelore::FBTableView>(core::Rect(0, 0, 300, 320));
    table->setAutoresizingMask(ui::ViewWidthSizable | ui::ViewHeightSizable);
    auto names = core::make<ui::TableColumn>(core::str(QStringLiteral("denotation")));
    names->setWidth(280);
    table->addTableColumn(names);
    table->setAllowsMultipleSelection(true);
    window->contentView()->addSubview(table);
    window->setDelegate(loader.owner());
    loader.addObject(window, QStringLiteral("mainWin"));
    loader.addObject(table, QStringLiteral("tableView"));
}

// Constructed during static initialization, which puts the builder in place before init() asks for
// "Category".
const ui::NibRegistrar categoryInterface("Category", "CategoryController", &buildCategory);

} // namespace

CategoryController::CategoryController() = default;

CategoryController::~CategoryController()
{
    // The table is reference counted and may outlive this controller, so it must not keep the
    // controller as its drag handler.
    if (_tableView) {
        _tableView->setDragHandler(nullptr);
        panelore::destroyAssociations(*_tableView);
    }
}

void CategoryController::setTableView(const core::Ref<panelore::FBTableView> &tableView)
{
    _tableView = tableView;
}

bool CategoryController::init()
{
    return initWithNibNamed(QStringLiteral("Category"));
}

void CategoryController::setConnectionController(panelore::FBConnectionController *session)
{
    // The base class goes first, because its _editingContext is read right after.
    WindowController::setConnectionController(session);
    if (!session || !_editingContext) {
        // The associations are taken down before the group they are bound to is let go. A session
        // without an editing context ends here too.
        if (_tableView)
            panelore::destroyAssociations(*_tableView);
        _displayGroup = nullptr;
        return;
    }
    _displayGroup = keelstone::FBDisplayGroup::createDisplayGroupForEntityNamedEditingContext(
        QStringLiteral("Category"), _editingContext);
    if (!_displayGroup || !_tableView)
        return;
    // The table is bound before the fetch, so it is already connected when the categories arrive.
    panelore::bindToDisplayGroupEditable(*_tableView, _displayGroup, true);
    _tableView->setDragHandler(this);
    _displayGroup->fetch();
}

void CategoryController::insert(const core::Id &)
{
    if (!_displayGroup)
        return;
    // Asked for before the insertion, because the insertion itself changes the selection. Without
    // a table, or with another kind of delegate, the category is inserted all the same.
    if (auto *association =
            _tableView ? dynamic_cast<panelore::FBTableViewAssociation *>(_tableView->delegate())
                       : nullptr)
        association->enterCellWhenChangingSelection();
    _displayGroup->insert();
}

void CategoryController::delete_(const core::Id &)
{
    if (_displayGroup)
        _displayGroup->delete_();
}

bool CategoryController::beginDragOperationInTableView(panelore::FBTableView *)
{
    if (!_displayGroup || !_editingContext)
        return false;
    const core::Ref<core::Array> selected = _displayGroup->selectedObjects();
    for (const core::Id &item : *selected) {
        const auto category = core::cast<keelstone::FBObject>(item);
        // Objects that are not newly inserted do not hold up the drag; a selection without new
        // ones, or an empty one, reaches the true below.
        if (!category || !_editingContext->isInsertedObject(*category))
            continue;
        // Only saved categories can be found by a drop target: ask once, at the first.
        const int answer = ui::runAlertPanel(
            core::InstallPaths::processName(), localizedString(QStringLiteral("NotSavedMessage")),
            localizedString(QStringLiteral("Save")), localizedString(QStringLiteral("NoSave")),
            localizedString(QStringLiteral("Cancel")));
        // One answer covers the whole selection, as the loop ends here. The drag begins only after
        // Save and a save that succeeds; the other two buttons both refuse it.
        return answer == ui::AlertDefaultReturn && save();
    }
    return true;
}

} // namespace quillary
