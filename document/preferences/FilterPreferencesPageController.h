#pragma once

#include "ListPreferencesPageController.h"

namespace tessaline {

// The page of the setting "filters": the programs that turn a LaTeX tree into PDF (kind 0)
// or PostScript (kind 1). Only programs the user may execute are taken. Its view comes from
// the interface file "FilterPreferencesPage".
class TESSALINE_EXPORT FilterPreferencesPageController : public ListPreferencesPageController
{
    CORE_OBJECT(FilterPreferencesPageController)
public:
    FilterPreferencesPageController();
    ~FilterPreferencesPageController() override;

    // A new page on every call; the caller keeps it.
    static core::Ref<FilterPreferencesPageController> controller();

    // Asks for a program; an executable one becomes the selected entry's "path", another
    // gets an alert and changes nothing.
    void setPath(const core::Id &sender);
    // The entries whose "path" names a program the user may execute, in order.
    [[nodiscard]] static core::Ref<core::Array> checkedFilters(const core::Array &filters);
    void updateInfo() override;

    [[nodiscard]] ui::Matrix *matrix() const { return _matrix.get(); }
    void setMatrix(const core::Ref<ui::Matrix> &matrix) { _matrix = matrix; }
    // The working list.
    [[nodiscard]] core::MutableArray *filters() const { return list(); }

protected:
    [[nodiscard]] QString settingKey() const override;
    [[nodiscard]] QString titleKey() const override;
    [[nodiscard]] core::Ref<core::Array> factoryValue() const override;
    [[nodiscard]] ui::Matrix *kindChoice() const override { return _matrix.get(); }

private:
    core::Ref<ui::Matrix> _matrix;
};

} // namespace tessaline
