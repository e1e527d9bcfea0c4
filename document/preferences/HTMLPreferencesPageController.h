#pragma once

#include <formula/TessalineExport.h>

#include <interfacekit/panels/PreferencesPageProtocol.h>

#include <platform/core/runtime/Object.h>
#include <platform/ui/app/View.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/TextField.h>

namespace tessaline {

// The HTML page of the preferences window: the image type of the figures of the HTML export,
// "html_fileType", chosen in a radio matrix whose cells tagged 0, 1 and 2 stand for the stored
// 4 (PNG), 3 (JPEG) and 2 (GIF). A stored value of another type leaves the selection alone;
// a selected cell of another tag stores nothing. The fields weakField and strongField belong
// to the interface only. Its interface file is "HTMLPreferencesPage".
class TESSALINE_EXPORT HTMLPreferencesPageController : public core::Object,
                                                       public panelore::PreferencesPageProtocol
{
    CORE_OBJECT(HTMLPreferencesPageController)
public:
    HTMLPreferencesPageController();
    ~HTMLPreferencesPageController() override;

    // A new page with its interface loaded; the caller keeps it.
    static core::Ref<HTMLPreferencesPageController> controller();

    QString title() override;
    ui::View *pageView() override;
    void preferencesDidBecomeKey() override;
    void preferencesDidResignKey() override;
    void registerDefaults(core::MutableDictionary *defaults) override;

    // Outlets of the interface file.
    [[nodiscard]] ui::View *view() const { return _view.get(); }
    void setView(const core::Ref<ui::View> &view) { _view = view; }
    [[nodiscard]] ui::TextField *weakField() const { return _weakField.get(); }
    void setWeakField(const core::Ref<ui::TextField> &field) { _weakField = field; }
    [[nodiscard]] ui::TextField *strongField() const { return _strongField.get(); }
    void setStrongField(const core::Ref<ui::TextField> &field) { _strongField = field; }
    [[nodiscard]] ui::Matrix *fileTypeMatrix() const { return _fileTypeMatrix.get(); }
    void setFileTypeMatrix(const core::Ref<ui::Matrix> &matrix);

private:
    core::Ref<ui::View> _view;
    core::Ref<ui::TextField> _weakField;
    core::Ref<ui::TextField> _strongField;
    core::Ref<ui::Matrix> _fileTypeMatrix;
};

} // namespace tessaline
