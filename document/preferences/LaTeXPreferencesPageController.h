#pragma once

#include <formula/TessalineExport.h>

#include <interfacekit/panels/PreferencesPageProtocol.h>

#include <platform/core/runtime/Object.h>
#include <platform/ui/app/View.h>
#include <platform/ui/controls/TextField.h>

#include <utility>
#include <vector>

namespace tessaline {

// The LaTeX page of the preferences window: the templates of the LaTeX texts of references
// to sections, formulas and figures ("latex_sectionLabel", "latex_formulaLabel",
// "latex_figureLabel") and the placement and options of a newly dropped figure
// ("latex_figurePlacement", "latex_figureOptions"), one text field each, stored as typed.
// It also registers the two converter paths, which it does not show. Its interface file is
// "LaTeXPreferencesPage".
class TESSALINE_EXPORT LaTeXPreferencesPageController : public core::Object,
                                                        public panelore::PreferencesPageProtocol
{
    CORE_OBJECT(LaTeXPreferencesPageController)
public:
    LaTeXPreferencesPageController();
    ~LaTeXPreferencesPageController() override;

    // A new page with its interface loaded; the caller keeps it.
    static core::Ref<LaTeXPreferencesPageController> controller();

    QString title() override;
    ui::View *pageView() override;
    void preferencesDidBecomeKey() override;
    void preferencesDidResignKey() override;
    void registerDefaults(core::MutableDictionary *defaults) override;

    // The defaults button: the page's factory values, the converter paths included, are
    // written into the settings and shown.
    void setDefaults(const core::Id &sender);

    // Outlets of the interface file.
    [[nodiscard]] ui::View *view() const { return _view.get(); }
    void setView(const core::Ref<ui::View> &view) { _view = view; }
    [[nodiscard]] ui::TextField *sectionLabelField() const { return _sectionLabelField.get(); }
    void setSectionLabelField(const core::Ref<ui::TextField> &f) { _sectionLabelField = f; }
    [[nodiscard]] ui::TextField *formulaLabelField() const { return _formulaLabelField.get(); }
    void setFormulaLabelField(const core::Ref<ui::TextField> &f) { _formulaLabelField = f; }
    [[nodiscard]] ui::TextField *figureLabelField() const { return _figureLabelField.get(); }
    void setFigureLabelField(const core::Ref<ui::TextField> &f) { _figureLabelField = f; }
    [[nodiscard]] ui::TextField *figurePlacementField() const
    {
        return _figurePlacementField.get();
    }
    void setFigurePlacementField(const core::Ref<ui::TextField> &f) { _figurePlacementField = f; }
    [[nodiscard]] ui::TextField *figureOptionsField() const { return _figureOptionsField.get(); }
    void setFigureOptionsField(const core::Ref<ui::TextField> &f) { _figureOptionsField = f; }

private:
    // Each field with the setting it shows.
    [[nodiscard]] std::vector<std::pair<ui::TextField *, QString>> fields() const;

    core::Ref<ui::View> _view;
    core::Ref<ui::TextField> _sectionLabelField;
    core::Ref<ui::TextField> _formulaLabelField;
    core::Ref<ui::TextField> _figureLabelField;
    core::Ref<ui::TextField> _figurePlacementField;
    core::Ref<ui::TextField> _figureOptionsField;
};

} // namespace tessaline
