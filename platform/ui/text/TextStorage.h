#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/text/AttributedString.h>

#include <vector>

namespace ui {

class LayoutManager;

// What edited:range:changeInLength: reports, OR-ed.
enum TextStorageEditedMask : unsigned
{
    TextStorageEditedAttributes = 1,
    TextStorageEditedCharacters = 2
};

// Posted around the delegate's calls of every processing pass (object: the storage).
inline const QString TextStorageWillProcessEditingNotification =
    QStringLiteral("NSTextStorageWillProcessEditingNotification");
inline const QString TextStorageDidProcessEditingNotification =
    QStringLiteral("NSTextStorageDidProcessEditingNotification");

// The text model: a mutable attributed string that collects its changes into passes and
// tells its layout managers of each. Every change reaches edited:range:changeInLength:
// (the primitives call it; a subclass keeping its own backing text calls it from its
// own), which unites the edited ranges, moving earlier ones by later changes, ORs the
// masks and adds the changes in length. A pass is processed at the outermost endEditing,
// or at once for a change outside a bracket: the delegate's textStorageWillProcessEditing:
// (changes it makes join the pass), the will-notification, fixAttributesInRange: over the
// edited paragraphs, the delegate's textStorageDidProcessEditing:, the did-notification,
// then every layout manager. The storage owns its layout managers, not its delegate.
class UI_EXPORT TextStorage : public core::MutableAttributedString
{
    CORE_OBJECT(TextStorage)
public:
    // One primitive change of the pass, in the order made: the range it replaced (in the
    // text as it was then) and the length of what replaced it.
    struct Change
    {
        core::Range range;
        qsizetype replacementLength = 0;
        unsigned mask = 0;
    };

    TextStorage();
    explicit TextStorage(QString string, const core::Ref<core::Dictionary> &attributes = {});
    ~TextStorage() override;
    static core::Ref<TextStorage> with(QString string = {},
                                       const core::Ref<core::Dictionary> &attributes = {});

    void replaceCharactersInRange(core::Range range, const QString &string) override;
    void setAttributes(const core::Ref<core::Dictionary> &attributes, core::Range range) override;
    void beginEditing() override;
    void endEditing() override;

    // range: what changed, in the text before the change.
    void editedRangeChangeInLength(unsigned mask, core::Range range, qsizetype delta);
    virtual void processEditing();
    // Readable during a pass: the OR-ed mask, the united range in the text as it is now
    // (empty at the place of a deletion), the sum of the changes in length.
    [[nodiscard]] unsigned editedMask() const { return _editedMask; }
    [[nodiscard]] core::Range editedRange() const { return _editedRange; }
    [[nodiscard]] qsizetype changeInLength() const { return _changeInLength; }
    // The primitive changes of the pass, for layout managers that replay them.
    [[nodiscard]] const std::vector<Change> &changeLog() const { return _log; }

    virtual void fixAttributesInRange(core::Range range);
    // Fixes the range and has it laid out again.
    void invalidateAttributesInRange(core::Range range);

    [[nodiscard]] const std::vector<core::Ref<LayoutManager>> &layoutManagers() const
    {
        return _layoutManagers;
    }
    void addLayoutManager(const core::Ref<LayoutManager> &layoutManager);
    void removeLayoutManager(const core::Ref<LayoutManager> &layoutManager);

    [[nodiscard]] core::Object *delegate() const { return _delegate; }
    // Virtual so that a storage registering its delegate for more is reached through a
    // TextStorage pointer.
    virtual void setDelegate(core::Object *delegate) { _delegate = delegate; }

private:
    void tellDelegate(const char *selector);

    unsigned _editedMask = 0;
    core::Range _editedRange = core::Range::notFound();
    qsizetype _changeInLength = 0;
    int _nesting = 0;
    bool _processing = false;
    std::vector<Change> _log;
    std::vector<core::Ref<LayoutManager>> _layoutManagers;
    core::Object *_delegate = nullptr; // not owned: whoever sets it clears it
};

// The platform's attribute fixing over the paragraphs meeting the range: every character of
// a paragraph takes the paragraph style of its first character, and the attachment
// attribute stays only on the attachment character. Fonts are left as they are.
UI_EXPORT void fixAttributesInRange(core::MutableAttributedString &string, core::Range range);
// The range of whole paragraphs meeting the range, each with its separator ("\n", "\r",
// "\r\n" or U+2029).
[[nodiscard]] UI_EXPORT core::Range paragraphRangeForRange(const QString &string,
                                                           core::Range range);

} // namespace ui
