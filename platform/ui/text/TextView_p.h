#pragma once

#include "TextView.h"

#include <platform/core/runtime/Ref.h>
#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Geometry.h>

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPointer>

#include <functional>
#include <vector>

namespace ui {

class Event;
class LayoutManager;
class Pasteboard;
class TextContainer;
class TextStorage;

namespace detail {

// The widget of a text view: a scroll area whose viewport paints through the
// view's drawRect and leaves mouse and keys to the layer's routing;
// input-method events and the blinking of the insertion point arrive here
// natively.
class TextViewWidget final : public QAbstractScrollArea
{
public:
    TextViewWidget();
    void attach(TextView *view) { _view = view; }
    void detach() { _view = nullptr; }
    void restartBlinking(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void timerEvent(QTimerEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    TextView *_view = nullptr; // not owned: the view owns this widget
    QBasicTimer _blink;
};

} // namespace detail

// One undoable change: the text that stood in the range before, and the range
// the new text covers now.
struct TextUndoStep
{
    core::Range range; // of `after` in the text after the change
    core::Ref<core::AttributedString> before;
    core::Ref<core::AttributedString> after;
    bool typing = false;
};

struct TextView::Impl
{
    TextView *self = nullptr;                // not owned: the view this is part of
    QPointer<detail::TextViewWidget> widget; // owned by the view (through View)
    core::Ref<TextStorage> storage;
    core::Ref<LayoutManager> layoutManager;
    core::Ref<TextContainer> container;
    TextViewDelegate *delegate = nullptr; // not owned: the delegate outlives its use

    core::Range selection{0, 0};
    qsizetype anchor = 0;                         // the fixed end of an extended selection
    core::Ref<core::Dictionary> typingAttributes; // nil: from the text
    bool editable = true;
    bool selectable = true;
    bool richText = true;
    bool importsGraphics = false;
    bool spellChecking = false;
    bool drawsBackground = true;
    core::Size minSize{0, 0};
    core::Size maxSize{10000000, 10000000};
    bool verticallyResizable = true;
    bool horizontallyResizable = false;
    bool firstResponder = false;
    bool beganEditing = false;
    bool insertionPointOn = true; // the blink phase
    double goalX = -1;            // kept by up and down moves

    // Input methods and dead keys.
    QString preedit;
    char16_t pendingMark = 0;

    // Undo.
    std::vector<TextUndoStep> undoSteps;
    std::vector<TextUndoStep> redoSteps;
    bool typingOpen = false;
    int ownEdits = 0; // > 0 while the view changes its storage
    bool refitPending = false;

    // The one way the view changes its text: asks, edits inside one bracket,
    // records the undo step and tells of the change. The new text takes the
    // typing attributes when given as a plain string. Answers whether the change
    // was made.
    bool replace(core::Range range, const core::Ref<core::AttributedString> &text, bool typing);
    bool replaceWithString(core::Range range, const QString &text, bool typing = false);
    // Applies an undo or redo step through the edit path; the opposite step goes
    // to `to`.
    bool apply(const TextUndoStep &step, std::vector<TextUndoStep> &to);
    void storageProcessed();

    // The selection. `byUser`: typing attributes reset and typing no longer
    // coalesces.
    void select(core::Range range, bool byUser = true);
    // A move by a key or an action: the moving end is then scrolled into view.
    void moveTo(qsizetype index, bool extend);
    // Page Up and Page Down: the caret and the visible area move by the visible height less
    // one line.
    void pageMove(double direction, bool extend);
    [[nodiscard]] qsizetype length() const;
    [[nodiscard]] QString text() const;
    [[nodiscard]] qsizetype previousGrapheme(qsizetype index) const;
    [[nodiscard]] qsizetype nextGrapheme(qsizetype index) const;
    [[nodiscard]] qsizetype previousWord(qsizetype index) const;
    [[nodiscard]] qsizetype nextWord(qsizetype index) const;
    [[nodiscard]] core::Range wordAt(qsizetype index) const;
    [[nodiscard]] core::Range paragraphAt(qsizetype index) const;
    [[nodiscard]] core::Range lineAt(qsizetype index) const;
    [[nodiscard]] qsizetype verticalMove(qsizetype index, double dy) const;
    [[nodiscard]] core::Rect insertionRect(qsizetype index) const;

    // Keys.
    void interpretKey(const core::Ref<Event> &event);
    void perform(const QString &action);

    // Pasteboard.
    bool writeSelectionTo(const core::Ref<Pasteboard> &pasteboard);
    // What the pasteboard offers that this view reads, as text to insert; nil when none.
    core::Ref<core::AttributedString> readFrom(const core::Ref<Pasteboard> &pasteboard);
    void dragSelection(const core::Ref<Event> &event);

    // Layout follows the view.
    [[nodiscard]] core::Range glyphRangeForRect(const core::Rect &rect) const;
    void containerFollowsView();
    void fitToText();
    void changed();
};

} // namespace ui
