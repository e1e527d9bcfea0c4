#pragma once

#include <app/QuillaryAppExport.h>

#include <interfacekit/session/FBWindowController.h>

namespace quillary {

// The base of every window of a session in the application (editors, lists, job windows):
// the window's own editing context on the session's model, the edited mark following that
// context, saving with an alert when the save fails, and every action that the window does
// not take passed on to its session, so that the session's menu actions work from each of
// its windows. Owned by its session, which drops it after the window closed.
class QUILLARYAPP_EXPORT WindowController : public panelore::FBWindowController
{
    CORE_OBJECT(WindowController)
public:
    WindowController();
    ~WindowController() override;

    // The stored object the window presents: nil here.
    [[nodiscard]] virtual core::Id globalID() const;
    [[nodiscard]] virtual bool
    representsPresentableRootObjectWithGlobalID(const core::Id &globalID);
    // Shows the target of a followed link; here only a log line.
    virtual void selectLinkTargetWithGlobalID(const core::Id &globalID);

    void save_(const core::Id &sender);
    void revert(const core::Id &sender);
    // Ends the edit in progress (NO and nothing saved when the window keeps it), then saves
    // the context; a refusal is shown in an alert and answers NO.
    bool save() override;
    void windowWillClose(const core::Ref<core::Notification> &notification) override;
    void setConnectionController(panelore::FBConnectionController *session) override;

    void contextObjectsChanged(const core::Ref<core::Notification> &notification);
    void contextDidSaveChanges(const core::Ref<core::Notification> &notification);
    void contextDidInvalidateChanges(const core::Ref<core::Notification> &notification);
    [[nodiscard]] panelore::FBConnectionController *sessionController() const
    {
        return connectionController();
    }

    // The receiver of an action: the controller when its class implements it, else the
    // session when it answers it, else none.
    [[nodiscard]] core::Object *targetForAction(core::Selector action) const;
    [[nodiscard]] bool respondsToSelector(core::Selector sel) const override;
    [[nodiscard]] QByteArray methodSignatureForSelector(core::Selector sel) const override;
    void forwardInvocation(core::Invocation &invocation) override;

private:
    void observeContext();
};

} // namespace quillary
