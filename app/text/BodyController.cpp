/*
 * Keeps an editable text and a document body in step. Setting a body loads its text into the
 * storage with the storage's delegate calls turned off; after that, edits come back through those
 * calls. Objects in a range are taken out of their body before its characters are replaced,
 * attributes are repaired while the edit is processed, and the whole text is then written to the
 * body. The text view is asked before a body is swapped and supplies the selection and the typing
 * mode. Clicked links go on to the session controller, and chosen link targets to the view.
 */
#include "BodyController.h"

#include "BodyTextView.h"
#include "QYTextStorage.h"

#include <document/carriers/EmphasisCarrier.h>
#include <document/carriers/FormulaCarrier.h>
#include <document/model/Body.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/NSMutableAttributedStringTessalineNormalisation.h>
#include <document/text/TextAttributeNames.h>
#include <interfacekit/associations/FBTableViewAssociation.h>

#include <persistence/context/FBEditingContext.h>
#include <persistence/objects/FBGlobalID.h>

#include <platform/ui/pasteboard/Pasteboard.h>
#include <platform/ui/text/ParagraphStyle.h>
#include <platform/ui/text/TextAttachment.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>
#include <platform/core/values/Value.h>

namespace quillary {

// The text storage and the notification centre reach these methods by selector, so the strings
// must match the names they send. The two link methods take a plain object there and cast it to a
// global ID first.
CORE_DEFINE_CLASS(BodyController, core::Object, "BodyController")
{
    c.method("textStorageWillReplaceCharacters:",
             &BodyController::textStorageWillReplaceCharacters);
    c.method("textStorageWillProcessEditing:", &BodyController::textStorageWillProcessEditing);
    c.method("textStorageDidProcessEditing:", &BodyController::textStorageDidProcessEditing);
    c.method("linkClicked:", &BodyController::linkClicked);
    c.method("completeLinkCreationForTargetWithGlobalID:",
             [](BodyController &o, const core::Id &id) {
                 o.completeLinkCreationForTargetWithGlobalID(core::cast<keelstone::FBGlobalID>(id));
             });
    c.method("selectLinkTargetWithGlobalID:", [](BodyController &o, const core::Id &id) {
        o.selectLinkTargetWithGlobalID(core::cast<keelstone::FBGlobalID>(id));
    });
    c.method("refresh", &BodyController::refresh);
}

// The storage exists from the start and reports to this object at once, so edits may arrive before
// a view or a body has been set.
BodyController::BodyController() : _textStorage(core::make<QYTextStorage>())
{
    _textStorage->setDelegate(this);
}

// Undoes each connection that points back here, since the storage and the view can outlive this
// object if others hold them. The view's delegate is cleared only when it is still this object, as
// another one may have taken over.
BodyController::~BodyController()
{
    _textStorage->setDelegate(nullptr);
    if (_textView && _textView->delegate() == this)
        _textView->setDelegate(nullptr);
    core::NotificationCenter::defaultCenter()->removeObserver(this);
}

void BodyController::initWithSessionController(core::Object *sessionController)
{
    _sessionController = sessionController;
}

// Moves the link observation from the old view to the new one. The old one is removed first, or
// clicks in a view no longer shown here would still be passed on. Null is allowed and leaves the
// controller without a view.
void BodyController::setTextView(const core::Ref<BodyTextView> &textView)
{
    core::NotificationCenter *center = core::NotificationCenter::defaultCenter();
    if (_textView)
        center->removeObserverNameObject(this, QYLinkClickedNotification, _textView.get());
    _textView = textView;
    if (!_textView)
        return;
    // Bound to this one view as the sender, so clicks in other text views do not arrive here.
    center->addObserverSelectorNameObject(this, core::Selector("linkClicked:"),
                                          QYLinkClickedNotification, _textView.get());
    _textView->registerForDraggedTypes({ui::FilenamesPboardType, panelore::FBObjectIDPboardType});
}

void BodyController::setBody(const core::Ref<tessaline::Body> &body)
{
    // Without a view to ask, or when it refuses, nothing changes: typing then still goes to
    // the body the text came from, never the old text into the new body.
    if (!_textView)
        return;
    // A null body is shown as an empty text, which clears the view.
    const core::Ref<core::MutableAttributedString> s =
        body ? body->attributedString() : core::MutableAttributedString::with();
    // The view is asked about the whole text before anything has changed, so a refusal can simply
    // return.
    const core::Range all(0, _textStorage->length());
    if (!_textView->shouldChangeTextInRangeReplacementString(all, core::str(s->string())))
        return;
    // The formula being edited leaves the old text, writing its last change into the old body.
    _textView->leaveCurrentAttachment();
    // The body changes after the old formula has been left and before the new text goes in.
    // Earlier, the formula's last change would land in the wrong body.
    _body = body;
    _editingContext = body ? body->editingContext().get() : nullptr;
    // The length is read again, because leaving the formula may have changed the old text and made
    // the range above out of date. The delegate calls are off, as loading a text is not an edit to
    // be written back to the body.
    _textStorage->replaceCharactersInRangeWithAttributedStringDisableDelegate(
        core::Range(0, _textStorage->length()), s, true);
    _textView->setSelectedRange({0, 0});
    _textView->didChangeText();
}

// Loads the text anew from the same body. It takes the same path as a change of body, so the view
// may refuse it and the selection returns to the start.
void BodyController::refresh()
{
    setBody(_body);
}

core::Ref<core::Dictionary> BodyController::attributesForFirstCharacter()
{
    if (!_body)
        return core::Dictionary::with({});
    return core::Dictionary::with({{tessaline::QYBodyAttributeName, _body}});
}

core::Ref<tessaline::Body> BodyController::body()
{
    return _body;
}

core::Ref<keelstone::FBEditingContext> BodyController::editingContext()
{
    return core::Ref<keelstone::FBEditingContext>(_editingContext);
}

// Hands the chosen target on to the view by selector; without a view the call has no effect.
void BodyController::completeLinkCreationForTargetWithGlobalID(
    const core::Ref<keelstone::FBGlobalID> &globalID)
{
    if (_textView)
        _textView->perform("completeLinkCreationForTargetWithGlobalID:", {core::Id(globalID)});
}

void BodyController::selectLinkTargetWithGlobalID(const core::Ref<keelstone::FBGlobalID> &globalID)
{
    if (_textView)
        _textView->perform("selectLinkTargetWithGlobalID:", {core::Id(globalID)});
}

// Passes the notification on unchanged. The session controller is asked first whether it knows the
// selector, so one that does not handle links just ignores the click.
void BodyController::linkClicked(const core::Ref<core::Notification> &notification)
{
    static const core::Selector selector("linkClicked:");
    if (_sessionController && _sessionController->respondsToSelector(selector))
        _sessionController->perform("linkClicked:", {core::Id(notification)});
}

// Runs before the characters go, while the objects in the range can still be found through the
// text's attributes. A notification without a range is ignored.
void BodyController::textStorageWillReplaceCharacters(
    const core::Ref<core::Notification> &notification)
{
    const auto value =
        core::cast<core::Value>(notification->userInfo()->objectForKey(QStringLiteral("range")));
    if (!value)
        return;
    const core::Range range = value->rangeValue();
    core::Range bodyRange;
    // The body is looked up at the start of the range and asked to remove its objects from the
    // whole range. The last argument, false, does not hold back their deletion.
    if (const core::Ref<tessaline::Body> body =
            tessaline::bodyAtIndexLongestEffectiveRange(*_textStorage, range.location, &bodyRange))
        body->removeObjectsInAttributedStringRangePreventDeletion(*_textStorage, range, false);
}

void BodyController::textStorageWillProcessEditing(const core::Id &)
{
    QYTextStorage &t = *_textStorage;
    core::Range r = t.editedRange();
    // True when a single character was put at the very end. In a text that is now 10 long, the
    // range starts at 9 with length 1, and its end, 10, equals the length.
    if (r.length == 1 && r.max() == t.length()) {
        const core::Ref<ui::TextAttachment> attachment =
            tessaline::textAttachementAtIndex(t, r.location);
        // A formula never stays the last character of a body text.
        if (dynamic_cast<tessaline::FormulaCarrier *>(attachment.get())) {
            t.replaceCharactersInRange(core::Range(t.length(), 0), QStringLiteral("\n"));
            // The appended line break belongs to the same edit, so the range is read again for the
            // repairs below to cover it too.
            r = t.editedRange();
        }
    }
    tessaline::fixTextAttributesInRange(t, r);
    tessaline::fixPropertyAttributesInRange(t, r);
}

// The order counts: attributes are corrected and added first, and the body is given the text last,
// so that what it writes includes them all.
void BodyController::textStorageDidProcessEditing(const core::Id &)
{
    QYTextStorage &t = *_textStorage;
    const core::Range r = t.editedRange();
    if (r.length == 1)
        fixAttributesAfterInsertingSingleCharacterInRange(r);
    // Typed characters only: a formula laid out again is no text to wrap.
    if (_textView && _textView->latexMode() && r.length > 0 &&
        (t.editedMask() & ui::TextStorageEditedCharacters) &&
        !tessaline::emphasisCarrierAtIndex(t, r.location)) {
        // In LaTeX mode, characters typed outside an existing emphasis get a carrier of their own
        // over the edited range. Further typing that falls inside that emphasis is stopped by the
        // check above and makes no second one.
        auto carrier = core::make<tessaline::EmphasisCarrier>();
        carrier->initWithBody(_body);
        carrier->setKind(2);
        static_cast<void>(
            carrier->awakeInRangeAttributedStringTextViewLength(r, t, _textView.get(), nullptr));
    }
    if (!_body)
        return;
    // A pure deletion leaves an empty range with nothing to mark, but the shortened text must
    // still be written to the body below.
    if (r.length > 0)
        t.addAttribute(tessaline::QYBodyAttributeName, _body, r);
    // The body writes a copy of the whole text back as tags.
    _body->setAttributedString(t);
}

// Expects a range of exactly one character that is already in the text, since it reads the
// character at its start.
void BodyController::fixAttributesAfterInsertingSingleCharacterInRange(core::Range range)
{
    QYTextStorage &t = *_textStorage;
    if (t.string().at(range.location) == u'\n') {
        // A typed line break splits a paragraph, and the character after it now starts a new one,
        // which must not keep the style and numbering it had. With the break at index 4, that is
        // the character at 5; at the end of the text there is none.
        if (range.max() < t.length()) {
            const core::Range next(range.max(), 1);
            t.removeAttribute(ui::ParagraphStyleAttributeName, next);
            t.removeAttribute(tessaline::QYEnumerateAttributeName, next);
        }
        // The line break may have picked up the attachment attribute from the character next to
        // it, and is no attachment itself.
        t.removeAttribute(tessaline::QYAttachmentAttributeName, range);
    }
    // Typing at the end of a link source does not lengthen the source.
    if (tessaline::lastCharacterInRangeAttributeNameAttribute(
            t, range, tessaline::QYMarkAttributeName, nullptr))
        t.removeAttribute(tessaline::QYMarkAttributeName, range);
}

// Keeps the insertion point in sight as it moves.
void BodyController::textViewDidChangeSelection(const core::Ref<core::Notification> &)
{
    if (_textView)
        _textView->scrollRangeToVisible(_textView->selectedRange());
}

} // namespace quillary
