/*
 * Carries text both ways between a text view and one key of a display group's selected object.
 * From group to view, subjectChanged reads the value and chooses how to show it by its class. From
 * view to group, populateToDisplayGroup checks that view and attribute fit, then writes; the two
 * text callbacks lead to it, and shouldDisplayGroupChangeSelection reaches it by ending the edit.
 * The view's delegate is set on connecting and cleared on disconnecting, so edits arrive here only
 * in between.
 */
#include "FBTextViewAssociation.h"

#include "AssociationValues_p.h"

#include <persistence/context/FBEditingContext.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/observation/FBDataSource.h>
#include <persistence/observation/FBDisplayGroup.h>

#include <platform/ui/text/RTF.h>
#include <platform/ui/text/TextStorage.h>
#include <platform/ui/text/TextView.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/String.h>

namespace panelore {

CORE_DEFINE_CLASS(FBTextViewAssociation, FBAssociation, "FBTextViewAssociation")
{
    c.classMethod("aspects", [] { return core::Id(FBTextViewAssociation::aspects()); });
    c.method("populateToDisplayGroup", &FBTextViewAssociation::populateToDisplayGroup);
}

using keelstone::FBDisplayGroup;

FBTextViewAssociation::~FBTextViewAssociation()
{
    // The view may have been given another delegate since; only a pointer to this object is
    // cleared, which would otherwise dangle.
    if (ui::TextView *view = textView(); view && view->delegate() == this)
        view->setDelegate(nullptr);
}

core::Ref<core::Array> FBTextViewAssociation::aspects()
{
    static const core::Ref<core::Array> list = core::Array::with({core::str(detail::ValueAspect)});
    return list;
}

core::Ref<core::Array> FBTextViewAssociation::classAspects() const
{
    return aspects();
}

ui::TextView *FBTextViewAssociation::textView() const
{
    return dynamic_cast<ui::TextView *>(_displayObject.get());
}

void FBTextViewAssociation::establishConnection()
{
    FBAssociation::establishConnection();
    if (ui::TextView *view = textView())
        view->setDelegate(this);
}

void FBTextViewAssociation::breakConnection()
{
    keepUntilEndOfEvent();
    if (ui::TextView *view = textView()) {
        // The delegate goes before the text does: whatever the view reports while it is emptied
        // can then no longer reach textDidChange and overwrite the selected object's value.
        view->setDelegate(nullptr);
        view->setString(QString());
    }
    FBAssociation::breakConnection();
}

void FBTextViewAssociation::subjectChanged()
{
    ui::TextView *view = textView();
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::ValueAspect);
    if (!view || !group || !isConnected())
        return;
    // Taken before setString or the storage replaces the text, and put back at the end if it still
    // fits.
    const core::Range remembered = view->selectedRange();
    const core::Id selected = group->selectedObject();
    const QString key = displayGroupKeyForAspect(detail::ValueAspect);
    // No selected object or no key gives nil, which ends in the last branch and empties the view.
    const core::Id value = selected && !key.isNull() ? selected->valueForKey(key) : core::Id();
    if (auto text = core::cast<core::String>(value)) {
        view->setString(text->string());
    } else if (auto data = core::cast<core::Data>(value)) {
        // Stored by other users: read only through the bounded readers.
        core::Ref<core::AttributedString> rich = ui::initWithRTFDDocumentAttributes(data);
        if (!rich)
            rich = ui::initWithRTFDocumentAttributes(data);
        if (rich) {
            ui::TextStorage *storage = view->textStorage();
            storage->beginEditing();
            storage->setAttributedString(rich);
            storage->endEditing();
        } else {
            view->setString(QString());
        }
    } else {
        view->setString(QString());
    }
    // The old range must end before the last position of the new text. A range at 3 of length 2
    // ends at 5: it is restored in a text of 6 characters, but not in one of 5.
    if (remembered.location + remembered.length < qsizetype(view->string().size()))
        view->setSelectedRange(remembered);
    // Depends on the object and not on its value, so an attribute that is still nil can be filled
    // in.
    view->setEditable(bool(selected));
}

void FBTextViewAssociation::textDidChange(const core::Ref<core::Notification> &)
{
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::ValueAspect);
    const keelstone::FBDataSource *source = group ? group->dataSource().get() : nullptr;
    const keelstone::FBEditingContext *context = source ? source->editingContext().get() : nullptr;
    // A group without a data source or context counts as unchanged, so there each change of the
    // text is written at once. With a context that already has changes, even the first keystroke
    // waits for the end of editing.
    if (!context || !context->hasChanges())
        populateToDisplayGroup();
}

void FBTextViewAssociation::textDidEndEditing(const core::Ref<core::Notification> &)
{
    populateToDisplayGroup();
}

void FBTextViewAssociation::populateToDisplayGroup()
{
    ui::TextView *view = textView();
    const core::Ref<FBDisplayGroup> group = displayGroupForAspect(detail::ValueAspect);
    const QString key = displayGroupKeyForAspect(detail::ValueAspect);
    if (!view || !group || key.isNull())
        return;
    const keelstone::FBDataSource *source = group->dataSource().get();
    const core::Ref<keelstone::FBEntity> entity = source ? source->entity() : nullptr;
    const core::Ref<keelstone::FBAttribute> attribute =
        entity ? entity->findAttributeNamed(key, true) : nullptr;
    // Without a data source, entity or attribute the name stays null, matches neither pair below
    // and ends in the logged mismatch.
    const QString valueClass = attribute ? attribute->valueClassName() : QString();
    const bool rich = view->isRichText();
    if (!(rich && valueClass == QStringLiteral("NSData")) &&
        !(!rich && valueClass == QStringLiteral("NSString"))) {
        core::Log::error(QStringLiteral("isRichText/valueClass mismatch!"));
        return;
    }
    const ui::TextStorage &storage = *view->textStorage();
    const core::Range whole{0, storage.length()};
    core::Id value;
    // An emptied view stores nil rather than an empty string or an empty rich text document.
    if (storage.length() == 0)
        value = nullptr;
    else if (!rich)
        value = core::str(view->string());
    else if (view->importsGraphics())
        value = ui::RTFDFromRangeDocumentAttributes(storage, whole);
    else
        value = ui::RTFFromRangeDocumentAttributes(storage, whole);
    // Holds this association until the write is over, in case something the write sets off
    // releases it.
    const core::Ref<FBTextViewAssociation> keep(this);
    // If this write came back as a refresh, subjectChanged would replace the text while the user
    // is typing. With no object selected, nothing is written.
    writeSilencedFor(group.get(), [&] {
        if (const core::Id selected = group->selectedObject())
            selected->takeValueForKey(value, key);
    });
}

std::optional<bool> FBTextViewAssociation::shouldDisplayGroupChangeSelection(FBDisplayGroup &)
{
    return firstResponderEndsEditing(textView());
}

} // namespace panelore
