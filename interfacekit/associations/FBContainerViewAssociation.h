#pragma once

#include "FBAssociation.h"

#include <interfacekit/views/FBContainerViewDataSourceProtocol.h>
#include <interfacekit/views/FBContainerViewDelegate.h>

namespace panelore {

class FBContainerView;

// Shows the displayed objects of a display group ("source", bound without key) in an icon
// grid and keeps the two selections in step; deletes and drags the selection as the table
// association does. The view retains its delegate, this association, until
// breakConnection clears it.
class PANELORE_EXPORT FBContainerViewAssociation : public FBAssociation,
                                                   public FBContainerViewDataSourceProtocol,
                                                   public FBContainerViewDelegate
{
    CORE_OBJECT(FBContainerViewAssociation)
public:
    explicit FBContainerViewAssociation(const core::Id &containerView);
    ~FBContainerViewAssociation() override;

    [[nodiscard]] static core::Ref<core::Array> aspects();
    [[nodiscard]] core::Ref<core::Array> classAspects() const override;

    void establishConnection() override;
    void breakConnection() override;
    void subjectChanged() override;
    // A view without empty selection selects the group's first object of an empty selection.
    void checkSelection();
    void setEditingContextEditable(bool flag) { _editingContextEditable = flag; }

    bool isDeleteEnabled() override;
    void delete_(const core::Id &sender);
    QStringList pboardTypes() override;
    void pasteboardProvideDataForType(ui::Pasteboard *pasteboard, const QString &type) override;
    void containerViewSelectionDidChange(core::Notification *notification) override;
    core::Ref<core::Array> containerItems() override;

    [[nodiscard]] FBContainerView *containerView() const;

private:
    bool _editingContextEditable = false;
};

// Makes the view's association, binds and connects it; every association bound to the
// group refreshes once at the end of the event. The flag has no effect on a container view.
PANELORE_EXPORT void bindToDisplayGroupEditable(FBContainerView &view,
                                                const core::Ref<keelstone::FBDisplayGroup> &group,
                                                bool editable);
// Disconnects the view's association.
PANELORE_EXPORT void destroyAssociations(FBContainerView &view);

} // namespace panelore
