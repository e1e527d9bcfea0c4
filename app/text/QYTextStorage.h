#pragma once

#include <app/QuillaryAppExport.h>

#include <platform/ui/text/TextStorage.h>

namespace quillary {

// Posted before every replacement of characters, while the old characters are still in
// place; object: the storage, user info {"range": the range about to be replaced, as a
// core::Value, in the text before the change (empty at the insertion point)}.
inline const QString QYTextStorageWillReplaceCharactersNotification =
    QStringLiteral("QYTextStorageWillReplaceCharactersNotification");

// The text storage under every editable body text. Its characters and attributes live in a
// mutable attributed string of its own (_realStore); each character replacement is announced
// before it happens. A delegate whose class registers "textStorageWillReplaceCharacters:"
// is registered for that notification of this storage when set; setting nil ends the current
// delegate's registration, so users set nil before another delegate and before the delegate
// goes. The two detaching operations put text in without the delegate hearing of it.
class QUILLARYAPP_EXPORT QYTextStorage : public ui::TextStorage
{
    CORE_OBJECT(QYTextStorage)
public:
    QYTextStorage();
    ~QYTextStorage() override;

    [[nodiscard]] const QString &string() const override;
    [[nodiscard]] core::Ref<core::Dictionary>
    attributesAtIndex(qsizetype index, core::Range *effectiveRange = nullptr) const override;
    void replaceCharactersInRange(core::Range range, const QString &string) override;
    void setAttributes(const core::Ref<core::Dictionary> &attributes, core::Range range) override;

    void setDelegate(core::Object *delegate) override;

    [[nodiscard]] bool suppressWillReplaceNotification() const
    {
        return _suppressWillReplaceNotification;
    }
    void setSuppressWillReplaceNotification(bool flag) { _suppressWillReplaceNotification = flag; }

    // With `disableDelegate` the delegate is off for the replacement and set again after it;
    // a bracket the caller opened still gets the processing calls at its endEditing.
    void replaceCharactersInRangeWithAttributedStringDisableDelegate(
        core::Range range, const core::Ref<core::AttributedString> &string, bool disableDelegate);
    // The same for the whole content, in one processing pass inside the detached span.
    void setAttributedStringDisableDelegate(const core::Ref<core::AttributedString> &string,
                                            bool disableDelegate);

private:
    template <class F> void detached(bool disableDelegate, F &&change);

    core::Ref<core::MutableAttributedString> _realStore;
    bool _suppressWillReplaceNotification = false;
};

} // namespace quillary
