#pragma once

#include <app/QuillaryAppExport.h>

#include <document/carriers/FormulaRelayoutProtocol.h>

#include <platform/ui/text/TextView.h>

#include <functional>

namespace keelstone {
class FBEditingContext;
}

namespace ui {
class TextAttachment;
}

namespace tessaline {
class FormulaCarrier;
class PropertyCarrier;
class QYStroke;
class QYStrokeManager;
class ScalingScrollView;
} // namespace tessaline

namespace quillary {

class TextViewControllerProtocol;

// Posted by the view when a reference is clicked (user info "targetID": the target's global
// ID); its controller passes it on to the session.
inline const QString QYLinkClickedNotification = QStringLiteral("QYLinkClickedNotification");

// The rich text view of every body-text editor (footnotes, captions, and the base of the
// section editor's view). Typing attributes follow the section, body, link and emphasis
// structure of the text; menu actions turn the selection into emphases, raw-LaTeX emphases,
// theorems, lists and formulas, or take such structure away; the spaces before a label
// refuse every change. Keys go through the view's own keystroke translator: the arrows enter
// and leave the formulas beside the insertion point, every key goes to a formula while it is
// edited (the insertion point hidden), and outside formulas the macro keystroke inserts a
// keyboard macro of the setting "latex_macros".
//
// The delegate (not retained) is the text view controller, a TextViewControllerProtocol.
class QUILLARYAPP_EXPORT BodyTextView : public ui::TextView,
                                        public tessaline::FormulaRelayoutProtocol
{
    CORE_OBJECT(BodyTextView)
public:
    BodyTextView();
    explicit BodyTextView(const core::Rect &frame);
    BodyTextView(const core::Rect &frame, const core::Ref<ui::TextContainer> &container);
    ~BodyTextView() override;

    // Makes the view a subclass wants on the container (the section editor's view).
    using Factory = std::function<core::Ref<BodyTextView>(const core::Rect &frame,
                                                          const core::Ref<ui::TextContainer> &)>;
    // A zooming scroll view showing a new view on the storage, through a new layout manager
    // and a container of the content width that tracks the view's width. The caller sets the
    // view's delegate.
    static core::Ref<tessaline::ScalingScrollView>
    scrollViewWithRectTextStorage(const core::Rect &frame, ui::TextStorage *textStorage,
                                  const Factory &factory = {});

    // The delegate as controller; nullptr when it is none.
    [[nodiscard]] TextViewControllerProtocol *textViewController() const;
    [[nodiscard]] core::Ref<keelstone::FBEditingContext> editingContext() const;
    [[nodiscard]] bool latexMode() const { return _latexMode; }
    [[nodiscard]] bool sectionTitlesHighlighted() const { return _sectionTitlesHighlighted; }
    // The zooming scroll view around the view; nullptr when there is none.
    [[nodiscard]] tessaline::ScalingScrollView *scalingScrollView() const;

    [[nodiscard]] bool acceptsFirstMouse(const core::Ref<ui::Event> &event) override;
    // Sent by the scroll view when its zoom changes: the width of the clip view's bounds.
    void resizeToMatchClipView();
    [[nodiscard]] core::Ref<core::Dictionary> typingAttributes() const override;
    // NO for a range starting at a label space of the text.
    bool shouldChangeTextInRangeReplacementString(core::Range range,
                                                  const core::Ref<core::String> &string) override;
    // Only addFormulaNumber: depends on anything: on while a numbered formula is edited.
    [[nodiscard]] bool validateMenuItem(const core::Id &item);

    // Menu actions.
    void createEmphasis(const core::Id &sender);
    void lexwrite(const core::Id &sender);
    void createTheorem(const core::Id &sender);
    void createEnumerate(const core::Id &sender);
    void insertFormula(const core::Id &sender);
    void addFormulaNumber(const core::Id &sender);
    void removeProperty(const core::Id &sender);
    void hightlightSectionTitles(const core::Id &sender);
    void scale(const core::Id &sender);
    void zoomIn(const core::Id &sender);
    void zoomOut(const core::Id &sender);
    void orderFrontFindPanel(const core::Id &sender);
    void findNext(const core::Id &sender);
    void findPrevious(const core::Id &sender);
    void logDescription(const core::Id &sender);

    // Formula keys and macros.
    void keyDown(const core::Ref<ui::Event> &event) override;
    // YES when the key was used up here.
    bool handleKeyDown(const QString &characters);
    [[nodiscard]] tessaline::FormulaCarrier *currentFormula() const;
    bool enterAttachmentFromLeft(ui::TextAttachment *attachment, bool fromLeft);
    void leaveAttachment(ui::TextAttachment *attachment);
    void leaveCurrentAttachment();
    void enterFormulaFromLeft(tessaline::FormulaCarrier *carrier, bool fromLeft);
    void leaveFormula(tessaline::FormulaCarrier *carrier);
    void activateCursor(bool flag);
    [[nodiscard]] bool shouldDrawInsertionPoint() const override;
    void upgradePart(const core::Id &sender);
    void downgradePart(const core::Id &sender);
    void relayoutFormulaEdited(tessaline::FormulaCarrier *carrier, bool edited) override;
    void relayoutFormula(tessaline::FormulaCarrier *carrier);

private:
    void initialize();
    // The delegate as a runtime object, for what it answers by name.
    [[nodiscard]] core::Object *delegateObject() const;
    void wakeCarrier(const core::Ref<tessaline::PropertyCarrier> &carrier, core::Range range,
                     qsizetype *length);
    // Wakes a theorem or formula over the range and fills its label, in one processing pass.
    void wakeLabelledCarrier(const core::Ref<tessaline::PropertyCarrier> &carrier,
                             core::Range range);
    void fillLabelsFrom(qsizetype location, qsizetype length);
    bool insertMacro(const core::Ref<tessaline::QYStroke> &stroke);
    // Replaces the selection by the text through the storage, as a macro does.
    bool replaceSelectionWithMacroText(core::Range selection, const QString &text);
    void sendStrokeToFormula(char16_t code);
    // Has the formula's character laid out and normalised again (size, label) in one
    // processing pass, so that the controller writes the formula's new form back.
    void invalidateFormulaAttributes(core::Range range);

    // The formula being edited; nil in plain text. Held so that a formula deleted while it
    // is edited cannot leave the view pointing at nothing.
    core::Ref<ui::TextAttachment> _currentAttachment;
    bool _hideCursor = false;
    bool _handledBySuper = false;
    core::Ref<tessaline::QYStrokeManager> _strokeManager;
    bool _sectionTitlesHighlighted = false;
    bool _latexMode = false;
};

} // namespace quillary
