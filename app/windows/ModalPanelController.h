#pragma once

#include <app/QuillaryAppExport.h>

#include <platform/ui/app/Panel.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <QString>

namespace quillary {

// The base of the application's shared modal prompts: an interface file with the prompt as
// owner gives the panel (outlet "panel"), whose OK button sends stopModal: and whose Cancel
// button sends abortModal:. Each orders the button's window out and ends the modal run;
// the prompt answers only when the run ended with stop.
class QUILLARYAPP_EXPORT ModalPanelController : public core::Object
{
    CORE_OBJECT(ModalPanelController)
public:
    ModalPanelController();
    ~ModalPanelController() override;

    [[nodiscard]] ui::Panel *panel() const { return _panel.get(); }
    void setPanel(const core::Ref<ui::Panel> &panel) { _panel = panel; }

    void stopModal(const core::Id &sender);
    void abortModal(const core::Id &sender);

protected:
    // The one instance of a prompt class, made and loaded (its init) on first use; never
    // freed, as its panel must not outlive the application object.
    template <class Prompt> static Prompt *sharedPrompt()
    {
        static auto *shared = [] {
            auto *made = new core::Ref<Prompt>(core::make<Prompt>());
            (*made)->init();
            return made;
        }();
        return shared->get();
    }
    // Builds the interface file with this prompt as owner; NO when it has no builder.
    bool loadInterface(const QString &name);
    // Runs the panel modally; YES when the run ended with stop. No panel runs nothing (NO).
    bool runPanel();

private:
    void orderOutWindowOf(const core::Id &sender);

    core::Ref<ui::Panel> _panel;
};

} // namespace quillary
