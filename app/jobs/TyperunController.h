#pragma once

#include "SubprocessController.h"

namespace ui {
class PopUpButton;
}

namespace quillary {

// The job window of a LaTeX filter run over one ".tex" file (tool "Typerun"): the filter to
// run and whether to make the index. It belongs to no session and has no editing context;
// it keeps itself while its window is open and lets itself go after the window closed.
class QUILLARYAPP_EXPORT TyperunController : public SubprocessController
{
    CORE_OBJECT(TyperunController)
public:
    TyperunController();
    ~TyperunController() override;

    // Loads "Typerun", titles the window with the file and fills the filter pop-up with the
    // names of the "filters" setting, sorted; NO without a window.
    bool initWithPath(const QString &path);
    // "userDefaults", "processResource", "makeIndex", "filter" (left out without filters),
    // "path".
    [[nodiscard]] core::Ref<core::Dictionary> userInfo() override;
    // Lets the controller go after the current event, and nothing else.
    void windowWillClose(const core::Ref<core::Notification> &notification) override;

    [[nodiscard]] const QString &path() const { return _path; }
    [[nodiscard]] ui::PopUpButton *filterPopUp() const { return _filterPopUp.get(); }
    void setFilterPopUp(const core::Ref<ui::PopUpButton> &popUp);
    [[nodiscard]] ui::Button *makeIndexButton() const { return _makeIndexButton.get(); }
    void setMakeIndexButton(const core::Ref<ui::Button> &button);

private:
    QString _path;
    core::Ref<ui::PopUpButton> _filterPopUp;
    core::Ref<ui::Button> _makeIndexButton;
    // The controller itself while its window is open; nothing else holds it.
    core::Ref<TyperunController> _openWindow;
};

} // namespace quillary
