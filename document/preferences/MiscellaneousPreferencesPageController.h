#pragma once

#include <formula/TessalineExport.h>

#include <interfacekit/panels/PreferencesPageProtocol.h>

#include <platform/core/runtime/Object.h>
#include <platform/ui/app/View.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/PopUpButton.h>

namespace tessaline {

// The Miscellaneous page of the preferences window: how attached movies are presented,
// "moviePresentation" (the tag of a radio cell: 0 in place in the text, 1 as file icons), and
// the first zoom of section windows, "documentScale", one of the zoom titles offered in a
// pop-up. Leaving stores what the controls show, so a stored zoom the pop-up does not offer
// gives way to the title shown. Its interface file is "MiscellaneousPreferencesPage".
class TESSALINE_EXPORT MiscellaneousPreferencesPageController
    : public core::Object,
      public panelore::PreferencesPageProtocol
{
    CORE_OBJECT(MiscellaneousPreferencesPageController)
public:
    MiscellaneousPreferencesPageController();
    ~MiscellaneousPreferencesPageController() override;

    // A new page with its interface loaded and the zoom titles in its pop-up; the caller
    // keeps it.
    static core::Ref<MiscellaneousPreferencesPageController> controller();

    QString title() override;
    ui::View *pageView() override;
    void preferencesDidBecomeKey() override;
    void preferencesDidResignKey() override;
    void registerDefaults(core::MutableDictionary *defaults) override;

    // Outlets of the interface file.
    [[nodiscard]] ui::View *view() const { return _view.get(); }
    void setView(const core::Ref<ui::View> &view) { _view = view; }
    [[nodiscard]] ui::Matrix *moviePresentationMatrix() const
    {
        return _moviePresentationMatrix.get();
    }
    void setMoviePresentationMatrix(const core::Ref<ui::Matrix> &matrix);
    [[nodiscard]] ui::PopUpButton *scalePopUp() const { return _scalePopUp.get(); }
    void setScalePopUp(const core::Ref<ui::PopUpButton> &popUp) { _scalePopUp = popUp; }

private:
    core::Ref<ui::View> _view;
    core::Ref<ui::Matrix> _moviePresentationMatrix;
    core::Ref<ui::PopUpButton> _scalePopUp;
};

} // namespace tessaline
