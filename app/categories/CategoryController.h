#pragma once

#include <app/QuillaryAppExport.h>
#include <app/windows/WindowController.h>

#include <interfacekit/views/FBTableViewProtocols.h>

namespace keelstone {
class FBDisplayGroup;
}

namespace panelore {
class FBTableView;
}

namespace quillary {

// The category window of a session: the database's categories in a table whose names are
// edited in place, made, deleted and dragged out from there. A drag of categories not yet
// saved asks to save first, since a drop target finds only saved categories. One per
// session, made by the session on first use ("init") and held by its registry.
class QUILLARYAPP_EXPORT CategoryController : public WindowController,
                                              public panelore::FBTableViewDragHandlerProtocol
{
    CORE_OBJECT(CategoryController)
public:
    CategoryController();
    ~CategoryController() override;

    // Loads the interface file "Category"; NO when it gives no window.
    bool init();
    // With a session: the list of every category, bound editable; with nil: the list is
    // let go.
    void setConnectionController(panelore::FBConnectionController *session) override;

    void insert(const core::Id &sender);
    void delete_(const core::Id &sender);
    [[nodiscard]] bool beginDragOperationInTableView(panelore::FBTableView *tableView) override;

    [[nodiscard]] panelore::FBTableView *tableView() const { return _tableView.get(); }
    void setTableView(const core::Ref<panelore::FBTableView> &tableView);
    [[nodiscard]] const core::Ref<keelstone::FBDisplayGroup> &displayGroup() const
    {
        return _displayGroup;
    }

private:
    core::Ref<panelore::FBTableView> _tableView;
    core::Ref<keelstone::FBDisplayGroup> _displayGroup;
};

} // namespace quillary
