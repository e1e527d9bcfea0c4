#pragma once

#include <app/QuillaryAppExport.h>

#include "TextViewControllerProtocol.h"

#include <platform/ui/text/TextViewDelegate.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/values/Geometry.h>

namespace quillary {

class BodyTextView;
class QYTextStorage;

// Edits the text of one Body on its own (a footnote, a figure's caption): owns the text
// storage and is its delegate, is the delegate of the body text view showing it, loads the
// body's woken text with the delegate detached, keeps the attributes consistent while the
// user types, and after every edit writes the whole text back into the body. A body the view
// refuses to load is not taken: the controller keeps its previous body and text. Link clicks
// of its view go to the session's "linkClicked:"; without a session they go nowhere.
//
// The creator makes the controller, a scroll view on its storage, sets the view's delegate to
// the controller, then setTextView and setBody.
class QUILLARYAPP_EXPORT BodyController : public core::Object,
                                          public ui::TextViewDelegate,
                                          public TextViewControllerProtocol
{
    CORE_OBJECT(BodyController)
public:
    BodyController();
    ~BodyController() override;
    // The session is not owned; nil for a caption.
    void initWithSessionController(core::Object *sessionController);

    void setTextView(const core::Ref<BodyTextView> &textView);
    [[nodiscard]] const core::Ref<BodyTextView> &textView() const { return _textView; }
    [[nodiscard]] QYTextStorage *textStorage() const { return _textStorage.get(); }
    void setBody(const core::Ref<tessaline::Body> &body);
    // Reads the text again from the current body.
    void refresh();

    core::Ref<core::Dictionary> attributesForFirstCharacter() override;
    core::Ref<tessaline::Body> body() override;
    core::Ref<keelstone::FBEditingContext> editingContext() override;
    core::Object *sessionController() override { return _sessionController; }
    void completeLinkCreationForTargetWithGlobalID(
        const core::Ref<keelstone::FBGlobalID> &globalID) override;
    void selectLinkTargetWithGlobalID(const core::Ref<keelstone::FBGlobalID> &globalID);
    void linkClicked(const core::Ref<core::Notification> &notification);

    // The storage's delegate.
    void textStorageWillReplaceCharacters(const core::Ref<core::Notification> &notification);
    void textStorageWillProcessEditing(const core::Id &storage);
    void textStorageDidProcessEditing(const core::Id &storage);
    void fixAttributesAfterInsertingSingleCharacterInRange(core::Range range);

    // The view's delegate.
    void textViewDidChangeSelection(const core::Ref<core::Notification> &notification) override;

private:
    core::Ref<QYTextStorage> _textStorage;
    core::Ref<BodyTextView> _textView;
    core::Ref<tessaline::Body> _body;
    core::Object *_sessionController = nullptr; // not owned: the session outlives its windows
    // Taken from the body when it is set; the body holds it.
    keelstone::FBEditingContext *_editingContext = nullptr;
};

} // namespace quillary
