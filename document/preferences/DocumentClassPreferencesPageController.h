#pragma once

#include "ListPreferencesPageController.h"

#include <platform/ui/text/TextView.h>
#include <platform/ui/text/TextViewDelegate.h>

namespace tessaline {

// The page of the setting "documentClasses": LaTeX preambles offered for books (kind 0) or
// articles (kind 1), each with an optional directory of files it requires. Edits of the
// preamble and of the directory go into the selected entry at once. Its view comes from the
// interface file "DocumentClassPreferencesPage".
class TESSALINE_EXPORT DocumentClassPreferencesPageController
    : public ListPreferencesPageController,
      public ui::TextViewDelegate
{
    CORE_OBJECT(DocumentClassPreferencesPageController)
public:
    DocumentClassPreferencesPageController();
    ~DocumentClassPreferencesPageController() override;

    // A new page on every call; the caller keeps it.
    static core::Ref<DocumentClassPreferencesPageController> controller();

    // Asks for a directory, shown and stored as the selected entry's "path".
    void setPath(const core::Id &sender);
    // The path field's text becomes the selected entry's "path".
    void controlTextDidChange(const core::Id &notification);
    // The preamble view's text becomes the selected entry's "preamble".
    void textDidChange(const core::Ref<core::Notification> &notification) override;
    void updateInfo() override;

    [[nodiscard]] ui::TextView *textview() const { return _textview.get(); }
    void setTextview(const core::Ref<ui::TextView> &textView);
    [[nodiscard]] ui::Matrix *kindMatrix() const { return _kindMatrix.get(); }
    void setKindMatrix(const core::Ref<ui::Matrix> &matrix) { _kindMatrix = matrix; }
    // The working list.
    [[nodiscard]] core::MutableArray *classes() const { return list(); }

protected:
    [[nodiscard]] QString settingKey() const override;
    [[nodiscard]] QString titleKey() const override;
    [[nodiscard]] core::Ref<core::Array> factoryValue() const override;
    [[nodiscard]] ui::Matrix *kindChoice() const override { return _kindMatrix.get(); }

private:
    core::Ref<ui::TextView> _textview;
    core::Ref<ui::Matrix> _kindMatrix;
};

} // namespace tessaline
