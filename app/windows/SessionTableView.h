#pragma once

#include <app/QuillaryAppExport.h>

#include <interfacekit/views/FBTableView.h>

namespace quillary {

// The object list of a session window: it takes only files dropped from the file manager
// (the session's drop handler makes them objects), and asks before it deletes the selected
// objects.
class QUILLARYAPP_EXPORT SessionTableView : public panelore::FBTableView
{
    CORE_OBJECT(SessionTableView)
public:
    SessionTableView();
    explicit SessionTableView(const core::Rect &frame);
    ~SessionTableView() override;

    [[nodiscard]] QStringList acceptedPboardTypes() const override;
    // Asks "ReallyDeleteItems" with the number of selected rows; "Yes" deletes them as the
    // kit's table does.
    void delete_(const core::Id &sender);
};

} // namespace quillary
