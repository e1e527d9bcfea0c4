#pragma once

#include <app/QuillaryAppExport.h>

#include <platform/ui/controls/Button.h>
#include <platform/ui/controls/Matrix.h>
#include <platform/ui/controls/TextField.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <QString>

namespace core {
class Notification;
}

namespace ui {
class TextView;
class Window;
} // namespace ui

namespace quillary {

// The find and replace panel of the whole application. It searches the text view that is
// the first responder of the main window, forwards or backwards, with or without regard to
// case, always wrapping; it replaces the selection, every match of the text or of the
// selection. Its search string is exchanged with the find pasteboard when the application
// is activated and deactivated. The panel is loaded on first use.
class QUILLARYAPP_EXPORT TextFinder : public core::Object
{
    CORE_OBJECT(TextFinder)
public:
    TextFinder();
    ~TextFinder() override;
    static TextFinder *sharedInstance();
    // The interface file of the panel, "Find".
    static QString &interfaceName();

    // Observes the application's activation and takes the find pasteboard's string.
    void init();

    [[nodiscard]] ui::Window *findPanel();
    void loadUI();
    [[nodiscard]] const QString &findString() const { return _findString; }
    void setFindString(const QString &string);

    void orderFrontFindPanel(const core::Id &sender);
    void findNext(const core::Id &sender);
    void findPrevious(const core::Id &sender);
    void findNextAndOrderFindPanelOut(const core::Id &sender);
    void replace(const core::Id &sender);
    void replaceAndFind(const core::Id &sender);
    void replaceAll(const core::Id &sender);
    // Whether a match was found (and selected).
    bool find(bool forwards);
    [[nodiscard]] ui::TextView *textObjectToSearchIn() const;

    void loadFindStringFromPasteboard();
    void loadFindStringToPasteboard();
    void appDidActivate(const core::Ref<core::Notification> &notification);
    void appWillDeactivate(const core::Ref<core::Notification> &notification);

    [[nodiscard]] bool lastFindWasSuccessful() const { return _lastFindWasSuccessful; }
    [[nodiscard]] ui::TextField *findTextField() const { return _findTextField.get(); }
    void setFindTextField(const core::Ref<ui::TextField> &field) { _findTextField = field; }
    [[nodiscard]] ui::TextField *replaceTextField() const { return _replaceTextField.get(); }
    void setReplaceTextField(const core::Ref<ui::TextField> &field) { _replaceTextField = field; }
    [[nodiscard]] ui::Button *ignoreCaseButton() const { return _ignoreCaseButton.get(); }
    void setIgnoreCaseButton(const core::Ref<ui::Button> &button) { _ignoreCaseButton = button; }
    [[nodiscard]] ui::Button *findNextButton() const { return _findNextButton.get(); }
    void setFindNextButton(const core::Ref<ui::Button> &button) { _findNextButton = button; }
    [[nodiscard]] ui::Matrix *replaceAllScopeMatrix() const { return _replaceAllScopeMatrix.get(); }
    void setReplaceAllScopeMatrix(const core::Ref<ui::Matrix> &matrix);
    [[nodiscard]] ui::TextField *statusField() const { return _statusField.get(); }
    void setStatusField(const core::Ref<ui::TextField> &field) { _statusField = field; }

private:
    [[nodiscard]] unsigned searchOptions(bool forwards) const;
    void takeFindFieldString();
    void setStatus(const QString &text);

    QString _findString;
    core::Ref<ui::TextField> _findTextField;
    core::Ref<ui::TextField> _replaceTextField;
    core::Ref<ui::Button> _ignoreCaseButton;
    core::Ref<ui::Button> _findNextButton;
    core::Ref<ui::Matrix> _replaceAllScopeMatrix;
    core::Ref<ui::TextField> _statusField;
    bool _findStringChangedSinceLastPasteboardUpdate = false;
    bool _lastFindWasSuccessful = false;
};

} // namespace quillary
