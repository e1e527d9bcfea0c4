/*
 * Keeps text and attributes in a separate mutable attributed string and reports each change to the
 * base text storage. Reads go straight to that string; writes change it first and then call
 * editedRangeChangeInLength, so the base can notify its layout. A character replacement is posted
 * as a notification beforehand, and setDelegate subscribes delegates that can receive it. The two
 * DisableDelegate operations share detached, which takes the delegate off around a change.
 */
#include "QYTextStorage.h"

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Value.h>

namespace quillary {

CORE_DEFINE_CLASS(QYTextStorage, ui::TextStorage, "QYTextStorage") {}

namespace {

// Built on first use, so it does not depend on the order in which static objects are initialized.
const core::Selector &willReplaceSelector()
{
    static const core::Selector selector("textStorageWillReplaceCharacters:");
    return selector;
}

} // namespace

QYTextStorage::QYTextStorage() : _realStore(core::MutableAttributedString::with()) {}

QYTextStorage::~QYTextStorage()
{
    // Ends the subscription that setDelegate made, since the notification center would otherwise
    // keep an entry for a storage that is gone.
    if (core::Object *current = delegate())
        core::NotificationCenter::defaultCenter()->removeObserverNameObject(
            current, QYTextStorageWillReplaceCharactersNotification, this);
}

const QString &QYTextStorage::string() const
{
    return _realStore->string();
}

core::Ref<core::Dictionary> QYTextStorage::attributesAtIndex(qsizetype index,
                                                             core::Range *effectiveRange) const
{
    return _realStore->attributesAtIndex(index, effectiveRange);
}

void QYTextStorage::replaceCharactersInRange(core::Range range, const QString &string)
{
    if (!_suppressWillReplaceNotification)
        core::NotificationCenter::defaultCenter()->postNotificationNameObjectUserInfo(
            QYTextStorageWillReplaceCharactersNotification, core::Id(this),
            core::Dictionary::with(
                {{QStringLiteral("range"), core::Value::valueWithRange(range)}}));
    _realStore->replaceCharactersInRange(range, string);
    // The range is in the old text and the last argument is the growth: five characters put over
    // three report +2.
    editedRangeChangeInLength(ui::TextStorageEditedCharacters, range, string.size() - range.length);
}

void QYTextStorage::setAttributes(const core::Ref<core::Dictionary> &attributes, core::Range range)
{
    _realStore->setAttributes(attributes, range);
    editedRangeChangeInLength(ui::TextStorageEditedAttributes, range, 0);
}

void QYTextStorage::setDelegate(core::Object *newDelegate)
{
    core::NotificationCenter *center = core::NotificationCenter::defaultCenter();
    if (newDelegate) {
        // Only a delegate that answers the selector is subscribed, as the center will send it that
        // message.
        if (newDelegate->respondsToSelector(willReplaceSelector()))
            center->addObserverSelectorNameObject(newDelegate, willReplaceSelector(),
                                                  QYTextStorageWillReplaceCharactersNotification,
                                                  this);
    } else if (core::Object *current = delegate()) {
        center->removeObserverNameObject(current, QYTextStorageWillReplaceCharactersNotification,
                                         this);
    }
    // Must come last: the branch above still needs delegate() to return the old one in order to
    // unsubscribe it.
    ui::TextStorage::setDelegate(newDelegate);
}

template <class F> void QYTextStorage::detached(bool disableDelegate, F &&change)
{
    if (!disableDelegate) {
        change();
        return;
    }
    // This pointer does not own the delegate, which must still exist when the change has finished.
    core::Object *remembered = delegate();
    setDelegate(nullptr);
    try {
        change();
    } catch (...) {
        // A failed change must not leave the storage without its delegate, so it is put back
        // before the exception goes on.
        setDelegate(remembered);
        throw;
    }
    setDelegate(remembered);
}

void QYTextStorage::replaceCharactersInRangeWithAttributedStringDisableDelegate(
    core::Range range, const core::Ref<core::AttributedString> &string, bool disableDelegate)
{
    detached(disableDelegate, [&] { replaceCharactersInRangeWithAttributedString(range, string); });
}

void QYTextStorage::setAttributedStringDisableDelegate(
    const core::Ref<core::AttributedString> &string, bool disableDelegate)
{
    detached(disableDelegate, [&] {
        // Opened and closed while the delegate is off, so the processing at endEditing does not
        // reach it either.
        beginEditing();
        try {
            setAttributedString(string);
        } catch (...) {
            // Keeps the bracket balanced when the content cannot be set; an open one would hold
            // back later processing.
            endEditing();
            throw;
        }
        endEditing();
    });
}

} // namespace quillary
