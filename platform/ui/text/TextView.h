#pragma once

#include <platform/ui/UIExport.h>
#include <platform/ui/app/View.h>

#include <platform/core/runtime/Ref.h>
#include <platform/core/values/Geometry.h>

#include <QString>
#include <QStringList>

#include <memory>

namespace core {
class AttributedString;
class Dictionary;
class String;
} // namespace core

namespace ui {

class DraggingInfo;
class LayoutManager;
class TextContainer;
class TextStorage;
class TextViewDelegate;

// Notifications of a text view (object: the view), beside the delegate's calls
// of the same names.
inline const QString TextDidBeginEditingNotification =
    QStringLiteral("NSTextDidBeginEditingNotification");
inline const QString TextDidEndEditingNotification =
    QStringLiteral("NSTextDidEndEditingNotification");
inline const QString TextDidChangeNotification = QStringLiteral("NSTextDidChangeNotification");
inline const QString TextViewDidChangeSelectionNotification =
    QStringLiteral("NSTextViewDidChangeSelectionNotification");

// A view that shows and edits a text storage through its layout manager and
// text container. It is flipped: the first line at the top, y growing downward;
// sizes are points, and a clip view's scale (its frame size over its bounds
// size) zooms painting and hit-testing alike. The view owns the storage, layout
// manager and container it made itself (initWithFrame), and holds the container
// it was given.
//
// Every change the view makes takes one path:
// shouldChangeTextInRangeReplacementString (which asks the delegate), the
// storage inside one beginEditing/endEditing with the typing attributes on new
// characters, then didChangeText. The selection is kept in the storage's
// indexes. The undo stack is the view's own; a change of the storage the view
// did not make clears it. The delegate is not retained.
class UI_EXPORT TextView : public View
{
    CORE_OBJECT(TextView)
public:
    TextView();
    explicit TextView(const core::Rect &frame);
    // The container's layout manager and storage become the view's; the
    // container's width follows the view's when widthTracksTextView says so.
    TextView(const core::Rect &frame, const core::Ref<TextContainer> &container);
    ~TextView() override;
    static core::Ref<TextView> initWithFrame(const core::Rect &frame);
    static core::Ref<TextView>
    initWithFrameTextContainer(const core::Rect &frame, const core::Ref<TextContainer> &container);

    [[nodiscard]] TextStorage *textStorage() const;
    [[nodiscard]] LayoutManager *layoutManager() const;
    [[nodiscard]] TextContainer *textContainer() const;

    [[nodiscard]] QString string() const;
    // Replaces the whole text (with the typing attributes) without asking the
    // delegate.
    void setString(const QString &string);

    [[nodiscard]] core::Range selectedRange() const;
    // Clamped to the text; tells textViewDidChangeSelection.
    void setSelectedRange(core::Range range);
    void scrollRangeToVisible(core::Range range);

    // What new characters get: the attributes set with setTypingAttributes until
    // the selection moves, else those of the character before the insertion point
    // (or the first character) without the attachment, else "Helvetica" 12.
    [[nodiscard]] virtual core::Ref<core::Dictionary> typingAttributes() const;
    void setTypingAttributes(const core::Ref<core::Dictionary> &attributes);

    [[nodiscard]] bool isEditable() const;
    void setEditable(bool flag);
    [[nodiscard]] bool isSelectable() const;
    void setSelectable(bool flag);
    [[nodiscard]] bool isRichText() const;
    void setRichText(bool flag);
    [[nodiscard]] bool importsGraphics() const;
    void setImportsGraphics(bool flag);
    // Only the flag: no checker runs.
    [[nodiscard]] bool isContinuousSpellCheckingEnabled() const;
    void setContinuousSpellCheckingEnabled(bool flag);
    [[nodiscard]] bool drawsBackground() const;
    void setDrawsBackground(bool flag);

    // A resizable view follows its text's height (and width) between the two sizes; the
    // minimum is the frame's size at init.
    [[nodiscard]] core::Size minSize() const;
    void setMinSize(core::Size size);
    [[nodiscard]] core::Size maxSize() const;
    void setMaxSize(core::Size size);
    [[nodiscard]] bool isVerticallyResizable() const;
    void setVerticallyResizable(bool flag);
    [[nodiscard]] bool isHorizontallyResizable() const;
    void setHorizontallyResizable(bool flag);
    // Fits the frame to the laid-out text within the sizes above.
    void sizeToFit();

    [[nodiscard]] TextViewDelegate *delegate() const;
    void setDelegate(TextViewDelegate *delegate);

    // The edit path.
    virtual bool shouldChangeTextInRangeReplacementString(core::Range range,
                                                          const core::Ref<core::String> &string);
    virtual void didChangeText();

    // The insertion point: drawn while this is YES, the view is first responder
    // and the selection is empty; the update hides or shows it (and restarts its
    // blinking).
    [[nodiscard]] virtual bool shouldDrawInsertionPoint() const;
    void updateInsertionPointStateAndRestartTimer(bool restartFlag);

    // Geometry in the view's coordinates.
    [[nodiscard]] core::Point textContainerOrigin() const;
    // The character under the point; NotFound when none is.
    [[nodiscard]] qsizetype characterIndexForPoint(core::Point point) const;
    // Where a click at the point puts the insertion point.
    [[nodiscard]] qsizetype insertionIndexForPoint(core::Point point) const;
    [[nodiscard]] core::Rect rectForCharacterRange(core::Range range) const;
    // The frames of an attachment's cell at the character index; an empty rect
    // when none.
    [[nodiscard]] core::Rect cellFrameAtIndex(qsizetype index) const;
    // The zoom: base pixels per point, from the views around this one.
    [[nodiscard]] double scale() const;

    // Actions; each is also reachable by name ("insertText:", "moveLeft:" ...).
    void insertText(const core::Id &string);
    void insertNewline(const core::Id &sender);
    void insertTab(const core::Id &sender);
    void deleteBackward(const core::Id &sender);
    void deleteForward(const core::Id &sender);
    void deleteWordBackward(const core::Id &sender);
    void deleteWordForward(const core::Id &sender);
    void moveLeft(const core::Id &sender);
    void moveRight(const core::Id &sender);
    void moveUp(const core::Id &sender);
    void moveDown(const core::Id &sender);
    void moveWordLeft(const core::Id &sender);
    void moveWordRight(const core::Id &sender);
    void moveToBeginningOfLine(const core::Id &sender);
    void moveToEndOfLine(const core::Id &sender);
    void moveToBeginningOfParagraph(const core::Id &sender);
    void moveToEndOfParagraph(const core::Id &sender);
    void moveToBeginningOfDocument(const core::Id &sender);
    void moveToEndOfDocument(const core::Id &sender);
    void pageUp(const core::Id &sender);
    void pageDown(const core::Id &sender);
    void moveLeftAndModifySelection(const core::Id &sender);
    void moveRightAndModifySelection(const core::Id &sender);
    void moveUpAndModifySelection(const core::Id &sender);
    void moveDownAndModifySelection(const core::Id &sender);
    void moveWordLeftAndModifySelection(const core::Id &sender);
    void moveWordRightAndModifySelection(const core::Id &sender);
    void moveToBeginningOfLineAndModifySelection(const core::Id &sender);
    void moveToEndOfLineAndModifySelection(const core::Id &sender);
    void moveToBeginningOfParagraphAndModifySelection(const core::Id &sender);
    void moveToEndOfParagraphAndModifySelection(const core::Id &sender);
    void moveToBeginningOfDocumentAndModifySelection(const core::Id &sender);
    void moveToEndOfDocumentAndModifySelection(const core::Id &sender);
    void pageUpAndModifySelection(const core::Id &sender);
    void pageDownAndModifySelection(const core::Id &sender);
    void selectAll(const core::Id &sender);
    // `copy` is every object's copying operation; by name the action is still
    // "copy:".
    void copy_(const core::Id &sender);
    void cut(const core::Id &sender);
    void paste(const core::Id &sender);
    void delete_(const core::Id &sender);
    void undo(const core::Id &sender);
    void redo(const core::Id &sender);
    [[nodiscard]] bool canUndo() const;
    [[nodiscard]] bool canRedo() const;

    // Input methods: the preedit shows in the layout, never in the text; a
    // preedit over a selection first deletes the selection through the edit path.
    // The commit goes through insertText.
    void setMarkedText(const QString &text);
    void unmarkText();
    [[nodiscard]] bool hasMarkedText() const;

    // Pasteboard reads and writes: copy: declares the string and RTF types and
    // writes both; a rich-text view reads RTF when offered, else the string.
    [[nodiscard]] QStringList writablePasteboardTypes() const;
    [[nodiscard]] QStringList readablePasteboardTypes() const;

    // Drops: a view registered for dragged types takes plain text at the drop point
    // through the edit path and refuses the rest.
    unsigned draggingEntered(DraggingInfo *sender) override;
    unsigned draggingUpdated(DraggingInfo *sender) override;
    bool performDragOperation(DraggingInfo *sender) override;

    // Events.
    [[nodiscard]] bool isFlipped() const override;
    [[nodiscard]] bool acceptsFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    [[nodiscard]] bool acceptsFirstMouse(const core::Ref<Event> &event) override;
    void keyDown(const core::Ref<Event> &event) override;
    void mouseDown(const core::Ref<Event> &event) override;
    void setFrameSize(core::Size size) override;
    void drawRect(const core::Rect &rect) override;
    // From an interface file: the frame the file gives is the minimum size.
    void awakeFromNib() override;

    struct Impl;
    [[nodiscard]] Impl &textImpl() const { return *t; }

private:
    void setUp(const core::Ref<TextContainer> &container, bool ownSystem);
    std::unique_ptr<Impl> t;
};

} // namespace ui
