// The body text view: construction, typing attributes, the label-space guard, and the menu
// actions that make and remove structure, highlight titles, zoom and find.
#include "BodyTextView.h"

#include "TextViewControllerProtocol.h"

#include <app/application/AppStrings.h>
#include <app/find/TextFinder.h>
#include <app/windows/ScaleController.h>

#include <document/bodytext/NSMutableAttributedStringBodyExtension.h>
#include <document/carriers/EmphasisCarrier.h>
#include <document/carriers/EnumerateCarrier.h>
#include <document/carriers/FormulaCarrier.h>
#include <document/carriers/TheoremCarrier.h>
#include <document/model/Body.h>
#include <document/model/Document.h>
#include <document/model/Link.h>
#include <document/model/Section.h>
#include <document/numbering/CountCenter.h>
#include <document/settings/InfoCenter.h>
#include <document/text/NSAttributedStringTessalineExtension.h>
#include <document/text/NSMutableAttributedStringTessalineNormalisation.h>
#include <document/text/TextAttributeNames.h>
#include <document/views/ScalingScrollView.h>
#include <formula/strokes/QYStrokeManager.h>

#include <persistence/context/FBEditingContext.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/app/Application.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/controls/ClipView.h>
#include <platform/ui/graphics/TextAttributes.h>
#include <platform/ui/text/LayoutManager.h>
#include <platform/ui/text/TextContainer.h>
#include <platform/ui/text/TextStorage.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace quillary {

// Turns the user's selections into document structure and decides which attributes newly typed
// text carries. A structuring action makes a carrier on the body at the selection's start and lets
// it wake over the range, changing the shared text storage directly; theorems and formulas also
// get their labels filled in the same editing pass. Removal looks up the carrier under the
// insertion point and lets it take itself away. The delegate supplies the editing context through
// a cast, while zooming goes to an enclosing scroll view and searching to a shared finder, so the
// view keeps little state beyond its two modes and the formula being edited.
CORE_DEFINE_CLASS(BodyTextView, ui::TextView, "BodyTextView")
{
    // The strings are the names senders use, colon included, and nothing checks them at compile
    // time. validateMenuItem compares against one of them, so a rename has to reach there as well.
    c.method("resizeToMatchClipView", &BodyTextView::resizeToMatchClipView);
    c.method("validateMenuItem:", &BodyTextView::validateMenuItem);
    c.method("createEmphasis:", &BodyTextView::createEmphasis);
    c.method("lexwrite:", &BodyTextView::lexwrite);
    c.method("createTheorem:", &BodyTextView::createTheorem);
    c.method("createEnumerate:", &BodyTextView::createEnumerate);
    c.method("insertFormula:", &BodyTextView::insertFormula);
    c.method("addFormulaNumber:", &BodyTextView::addFormulaNumber);
    c.method("removeProperty:", &BodyTextView::removeProperty);
    c.method("hightlightSectionTitles:", &BodyTextView::hightlightSectionTitles);
    c.method("scale:", &BodyTextView::scale);
    c.method("zoomIn:", &BodyTextView::zoomIn);
    c.method("zoomOut:", &BodyTextView::zoomOut);
    c.method("orderFrontFindPanel:", &BodyTextView::orderFrontFindPanel);
    c.method("findNext:", &BodyTextView::findNext);
    c.method("findPrevious:", &BodyTextView::findPrevious);
    c.method("logDescription:", &BodyTextView::logDescription);
    c.method("upgradePart:", &BodyTextView::upgradePart);
    c.method("downgradePart:", &BodyTextView::downgradePart);
}

// Out of line, so that one translation unit holds the definition of this virtual destructor.
TextViewControllerProtocol::~TextViewControllerProtocol() = default;

BodyTextView::BodyTextView()
{
    initialize();
}

BodyTextView::BodyTextView(const core::Rect &frame) : ui::TextView(frame)
{
    initialize();
}

BodyTextView::BodyTextView(const core::Rect &frame, const core::Ref<ui::TextContainer> &container)
    : ui::TextView(frame, container)
{
    initialize();
}

// A formula may still be open when the view goes away, and its carrier can live on in the text;
// without this it would report to a destroyed observer.
BodyTextView::~BodyTextView()
{
    // The carrier holds the view as its observer without owning it.
    if (tessaline::FormulaCarrier *formula = currentFormula())
        formula->setObserver(nullptr);
}

// Shared by the three constructors, so a view has its own stroke manager whichever way it was
// made.
void BodyTextView::initialize()
{
    _strokeManager = core::make<tessaline::QYStrokeManager>();
}

// Builds the chain storage, layout manager, container, view, scroll view from the inside out. With
// a content area of 400 by 300, the container starts 400 wide and the view 400 by 300; the view
// then grows downwards with its text but not below 300 high.
core::Ref<tessaline::ScalingScrollView>
BodyTextView::scrollViewWithRectTextStorage(const core::Rect &frame, ui::TextStorage *textStorage,
                                            const Factory &factory)
{
    auto scrollView = core::make<tessaline::ScalingScrollView>(frame);
    scrollView->setBorderType(ui::BorderType::NoBorder);
    scrollView->setHasVerticalScroller(true);
    scrollView->setHasHorizontalScroller(false);
    scrollView->setHasHorizontalRuler(true);
    scrollView->setRulersVisible(false);
    scrollView->setAutoresizingMask(ui::ViewWidthSizable | ui::ViewHeightSizable);

    // Tiling comes after the scroller and ruler settings and before contentSize, so that the
    // measured area already allows for them. Measured earlier, the container could start with the
    // wrong width.
    scrollView->tile();
    const core::Size content = scrollView->contentSize();
    auto layoutManager = core::make<ui::LayoutManager>();
    layoutManager->setDefaultAttachmentScaling(ui::ImageScaling::ProportionallyDown);
    textStorage->addLayoutManager(layoutManager);
    // The huge height stands for no limit: text wraps at the width and runs on downwards instead
    // of being cut off at the visible area.
    auto container = core::make<ui::TextContainer>(core::Size(content.width, 10000000));
    layoutManager->addTextContainer(container);

    const core::Rect viewFrame(0, 0, content.width, content.height);
    core::Ref<BodyTextView> view =
        factory ? factory(viewFrame, container) : core::make<BodyTextView>(viewFrame, container);
    // The minimum height keeps a short or empty text filling the visible area, so the space below
    // the last line still belongs to the view.
    view->setMinSize({0, content.height});
    view->setMaxSize({10000000, 10000000});
    view->setVerticallyResizable(true);
    // The width follows the clip view (and the container the width), never the text: a view
    // fitting its width to the text would narrow the container to the text it already holds.
    view->setHorizontallyResizable(false);
    view->setAutoresizingMask(ui::ViewWidthSizable);
    container->setWidthTracksTextView(true);
    scrollView->setDocumentView(view);
    return scrollView;
}

// A sideways cast: the delegate interface and the controller protocol are separate bases of the
// same object, so a static cast can't connect them. Without a delegate, or with one of another
// kind, the result is null and callers must check it.
TextViewControllerProtocol *BodyTextView::textViewController() const
{
    return dynamic_cast<TextViewControllerProtocol *>(delegate());
}

core::Object *BodyTextView::delegateObject() const
{
    return dynamic_cast<core::Object *>(delegate());
}

core::Ref<keelstone::FBEditingContext> BodyTextView::editingContext() const
{
    TextViewControllerProtocol *controller = textViewController();
    return controller ? controller->editingContext() : nullptr;
}

// Climbs the whole chain of superviews because the clip view, and possibly others, lie between
// this view and the scroll view.
tessaline::ScalingScrollView *BodyTextView::scalingScrollView() const
{
    for (ui::View *v = superview(); v; v = v->superview())
        if (auto *scrollView = dynamic_cast<tessaline::ScalingScrollView *>(v))
            return scrollView;
    return nullptr;
}

// The click that brings an inactive window forward also acts in the text, so the user needn't
// click twice to place the insertion point.
bool BodyTextView::acceptsFirstMouse(const core::Ref<ui::Event> &)
{
    return true;
}

// Takes the clip view's bounds rather than its frame because bounds are in the zoomed coordinates
// the text is laid out in. If the bounds are 300 wide, the view becomes 300 wide and a container
// tracking it rewraps the text there; the height is left to the layout.
void BodyTextView::resizeToMatchClipView()
{
    ui::View *clip = superview();
    if (!clip)
        return;
    setFrameSize({clip->bounds().size.width, frame().size.height});
}

// Starts from a copy of the platform's attributes and corrects it in order: title, section, body,
// link, emphasis. The order matters at the end, since an emphasis case returns the corrected copy
// itself and not the dictionary the link produced.
core::Ref<core::Dictionary> BodyTextView::typingAttributes() const
{
    const core::Ref<core::Dictionary> platform = ui::TextView::typingAttributes();
    auto a = core::cast<core::MutableDictionary>(platform->mutableCopy());
    const core::Range selection = selectedRange();
    if (selection.location == core::Range::notFound().location)
        return a;
    const qsizetype p = selection.location;
    const ui::TextStorage &text = *textStorage();

    // The title attribute stays if the character on either side of the insertion point is a title.
    // For a title at 0 to 4, typing at 5 still extends it because 4 is checked; at 6, with no
    // title at 5 or 6, it is dropped.
    if (!tessaline::sectionTitleAtIndex(text, p) &&
        !(p > 0 && tessaline::sectionTitleAtIndex(text, p - 1)))
        a->removeObjectForKey(tessaline::QYSectionTitleAttributeName);

    // Replaces a section that differs from the one at the insertion point, so text typed at a
    // boundary joins the section it is inserted into. Nothing is added if the attribute was
    // absent, and nothing changes if no section is found there. The body below follows the same
    // rule.
    if (const core::Id section = a->objectForKey(tessaline::QYSectionAttributeName)) {
        const core::Ref<tessaline::Section> here = tessaline::sectionAtIndex(text, p);
        if (here && here.get() != section.get())
            a->setObjectForKey(here, tessaline::QYSectionAttributeName);
    }
    if (const core::Id body = a->objectForKey(tessaline::QYBodyAttributeName)) {
        const core::Ref<tessaline::Body> here = tessaline::bodyAtIndex(text, p);
        if (here && here.get() != body.get())
            a->setObjectForKey(here, tessaline::QYBodyAttributeName);
    }

    // The link is looked up at the character before the insertion point, so typing right after a
    // link lets that link decide what carries over. At position 0 there is no such character and
    // the lookup is skipped.
    core::Ref<core::Dictionary> r = a;
    core::Range linkRange;
    if (const core::Ref<tessaline::Link> link =
            p > 0 ? tessaline::linkAtIndexLongestEffectiveRange(text, p - 1, &linkRange) : nullptr)
        r = link->typingAttributesAtIndexTextStorageRangeTypingAttributes(p, text, linkRange, a);

    const auto e =
        core::cast<tessaline::EmphasisCarrier>(a->objectForKey(tessaline::QYEmphasisAttributeName));
    const core::Ref<tessaline::PropertyCarrier> c = tessaline::emphasisCarrierAtIndex(text, p);
    // The typing attributes have no emphasis but the text at the insertion point does: with an
    // emphasis at 5 to 8, this can happen at 5. New text then joins the emphasis and takes its
    // colour too, so it doesn't stand out from the rest.
    if (!e && c) {
        a->setObjectForKey(c, tessaline::QYEmphasisAttributeName);
        if (const core::Ref<core::Dictionary> here = tessaline::attributesAtIndex(text, p))
            if (const core::Id colour = here->objectForKey(ui::ForegroundColorAttributeName))
                a->setObjectForKey(colour, ui::ForegroundColorAttributeName);
        return a;
    }
    // Outside LaTeX mode, typing past the end of a LaTeX emphasis leaves it: with one at 5 to 8
    // and plain text after it, position 9 finds no carrier and both emphasis and colour go. At the
    // end of the text no character follows, so that position counts as past the end whatever the
    // lookup returned.
    if (e && e->isLatexEmphasis() && !_latexMode && (!c || p == text.length())) {
        a->removeObjectForKey(tessaline::QYEmphasisAttributeName);
        a->removeObjectForKey(ui::ForegroundColorAttributeName);
        return a;
    }
    return r;
}

bool BodyTextView::shouldChangeTextInRangeReplacementString(core::Range range,
                                                            const core::Ref<core::String> &string)
{
    const ui::TextStorage &text = *textStorage();
    // The first character of the range decides. The bounds test comes first because an insertion
    // at the end of the text has no character to ask for attributes; it goes straight to the base
    // class.
    if (range.location >= 0 && range.location < text.length() &&
        text.attributeAtIndex(tessaline::QYLabelSpaceAttributeName, range.location))
        return false;
    return ui::TextView::shouldChangeTextInRangeReplacementString(range, string);
}

// Also sets the item's check mark, which addFormulaNumber later reads to decide which way to
// switch. Items with other actions are enabled without further checks.
bool BodyTextView::validateMenuItem(const core::Id &item)
{
    const auto menuItem = core::cast<ui::MenuItem>(item);
    if (!menuItem || menuItem->action() != core::Selector("addFormulaNumber:"))
        return true;
    tessaline::FormulaCarrier *formula = currentFormula();
    menuItem->setState(formula && formula->isNumbered() ? ui::OnState : ui::OffState);
    return formula != nullptr;
}

// Making structure.

void BodyTextView::wakeCarrier(const core::Ref<tessaline::PropertyCarrier> &carrier,
                               core::Range range, qsizetype *length)
{
    static_cast<void>(
        carrier->awakeInRangeAttributedStringTextViewLength(range, *textStorage(), this, length));
}

// The length goes to the carrier by pointer because waking can change how much text the structure
// covers; labels are then filled over the length it reports, not over the original selection.
void BodyTextView::wakeLabelledCarrier(const core::Ref<tessaline::PropertyCarrier> &carrier,
                                       core::Range range)
{
    ui::TextStorage &text = *textStorage();
    qsizetype n = range.length;
    // One processing pass for the structure and its label.
    text.beginEditing();
    // endEditing has to match beginEditing on the failure path too, or the storage would stay in
    // its open editing pass and hold back processing of later edits.
    try {
        wakeCarrier(carrier, range, &n);
        fillLabelsFrom(range.location, n);
    } catch (...) {
        text.endEditing();
        throw;
    }
    text.endEditing();
}

// The numbering comes from the document of the section at the location. Text without a section, or
// whose section has no document, passes a null count center.
void BodyTextView::fillLabelsFrom(qsizetype location, qsizetype length)
{
    ui::TextStorage &text = *textStorage();
    core::Ref<tessaline::CountCenter> countCenter;
    if (const core::Ref<tessaline::Section> section = tessaline::sectionAtIndex(text, location))
        if (const core::Ref<tessaline::Document> document = section->document())
            countCenter = document->countCenter();
    tessaline::fillLabelsInRangeCountCenter(text, core::Range(location, length), countCenter.get());
}

void BodyTextView::createEmphasis(const core::Id &)
{
    const core::Range s = selectedRange();
    if (s.length == 0) {
        ui::Beep();
        return;
    }
    auto carrier = core::make<tessaline::EmphasisCarrier>();
    carrier->initWithBody(tessaline::bodyAtIndex(*textStorage(), s.location));
    wakeCarrier(carrier, s, nullptr);
}

// With a selection, makes an emphasis of it and ends LaTeX mode; without one, switches the mode,
// which typingAttributes consults for the text typed next.
void BodyTextView::lexwrite(const core::Id &)
{
    const core::Range s = selectedRange();
    if (s.length == 0) {
        _latexMode = !_latexMode;
        return;
    }
    auto carrier = core::make<tessaline::EmphasisCarrier>();
    carrier->initWithBody(tessaline::bodyAtIndex(*textStorage(), s.location));
    carrier->setKind(2);
    wakeCarrier(carrier, s, nullptr);
    _latexMode = false;
}

void BodyTextView::createTheorem(const core::Id &)
{
    const core::Range s = selectedRange();
    if (s.length == 0) {
        ui::Beep();
        return;
    }
    auto carrier = core::make<tessaline::TheoremCarrier>();
    carrier->initWithBody(tessaline::bodyAtIndex(*textStorage(), s.location));
    wakeLabelledCarrier(carrier, s);
}

void BodyTextView::createEnumerate(const core::Id &)
{
    const core::Range s = selectedRange();
    if (s.length == 0) {
        ui::Beep();
        return;
    }
    auto carrier = core::make<tessaline::EnumerateCarrier>();
    carrier->initWithBody(tessaline::bodyAtIndex(*textStorage(), s.location));
    // Calls the carrier directly instead of through wakeCarrier, which drops the result: a list
    // can refuse the selected text, and the user has to be told.
    if (!carrier->awakeInRangeAttributedStringTextViewLength(s, *textStorage(), this, nullptr))
        ui::runAlertPanel(core::InstallPaths::processName(),
                          localizedString(QStringLiteral("ListFormatError")),
                          localizedString(QStringLiteral("OK")), {}, {});
}

// Unlike the other structures, a formula accepts an empty selection, so one can be started at the
// bare insertion point.
void BodyTextView::insertFormula(const core::Id &)
{
    const core::Range s = selectedRange();
    auto carrier = core::make<tessaline::FormulaCarrier>();
    carrier->initWithBody(tessaline::bodyAtIndex(*textStorage(), s.location));
    wakeLabelledCarrier(carrier, s);
    // Before the new formula, where leaving it measures from.
    setSelectedRange({s.location, 0});
    enterFormulaFromLeft(carrier.get(), true);
}

void BodyTextView::addFormulaNumber(const core::Id &sender)
{
    tessaline::FormulaCarrier *formula = currentFormula();
    if (!formula)
        return;
    const auto item = core::cast<ui::MenuItem>(sender);
    // A checked item means the formula is numbered now, so choosing it turns numbering off. An
    // unchecked item, or a sender that isn't a menu item, turns it on.
    const bool numbered = !(item && item->state() == ui::OnState);
    tessaline::InfoCenter::sharedCenter()->setConstructive(numbered);
    formula->setNumbered(numbered);
    // The carrier can outlast its character if the formula was deleted while being edited; then
    // there is no range to lay out again.
    const core::Range range = tessaline::rangeOfTextAttachment(*textStorage(), formula);
    if (range.location != core::Range::notFound().location && range.length > 0)
        invalidateFormulaAttributes(range);
}

// Takes away one layer per call, trying emphasis, theorem, list and then link. For an emphasis
// inside a theorem, the first call addresses the emphasis and, once that is gone, the next the
// theorem. The lookups share one range, so each runs only if those before it found nothing;
// otherwise the range would no longer match the carrier.
void BodyTextView::removeProperty(const core::Id &)
{
    ui::TextStorage &text = *textStorage();
    const qsizetype p = selectedRange().location;
    core::Range range;
    core::Ref<tessaline::PropertyCarrier> carrier =
        tessaline::emphasisCarrierAtIndexLongestEffectiveRange(text, p, &range);
    if (!carrier)
        carrier = tessaline::theoremCarrierAtIndexLongestEffectiveRange(text, p, &range);
    if (!carrier)
        carrier = tessaline::enumerateCarrierAtIndexLongestEffectiveRange(text, p, &range);
    if (carrier) {
        if (!carrier->removeInRangeAttributedStringTextView(range, text, this))
            ui::Beep();
        return;
    }
    if (const core::Ref<tessaline::Link> link =
            tessaline::linkAtIndexLongestEffectiveRange(text, p, &range))
        if (!link->removeInRangeAttributedStringTextView(range, text, this))
            ui::Beep();
}

void BodyTextView::hightlightSectionTitles(const core::Id &sender)
{
    if (const auto item = core::cast<ui::MenuItem>(sender))
        item->setState(item->state() == ui::OnState ? ui::OffState : ui::OnState);
    _sectionTitlesHighlighted = !_sectionTitlesHighlighted;
    // Only shown, never stored: the controller neither writes it back nor normalises it
    // away (the font fixing takes colours off).
    ui::TextStorage &text = *textStorage();
    // The delegate is kept aside and put back on both paths; losing it after an exception would
    // cut the controller off from all later edits.
    core::Object *controller = text.delegate();
    text.setDelegate(nullptr);
    try {
        if (_sectionTitlesHighlighted)
            tessaline::highlightSectionTitles(text);
        else
            tessaline::dehighlightSectionTitles(text);
    } catch (...) {
        text.setDelegate(controller);
        throw;
    }
    text.setDelegate(controller);
}

void BodyTextView::scale(const core::Id &)
{
    tessaline::ScalingScrollView *scrollView = scalingScrollView();
    if (!scrollView)
        return;
    // The panel starts from the current factor; a null title leaves the zoom as it is.
    if (const core::Ref<core::String> title =
            ScaleController::controller()->runWithScaleFactor(scrollView->scaleFactor()))
        scrollView->setScaleTitle(title->string());
}

void BodyTextView::zoomIn(const core::Id &)
{
    if (tessaline::ScalingScrollView *scrollView = scalingScrollView())
        scrollView->zoomIn();
}

void BodyTextView::zoomOut(const core::Id &)
{
    if (tessaline::ScalingScrollView *scrollView = scalingScrollView())
        scrollView->zoomOut();
}

// One finder serves the whole application, so the find actions pass on the sender and not this
// view.
void BodyTextView::orderFrontFindPanel(const core::Id &sender)
{
    TextFinder::sharedInstance()->orderFrontFindPanel(sender);
}

void BodyTextView::findNext(const core::Id &sender)
{
    TextFinder::sharedInstance()->findNext(sender);
}

void BodyTextView::findPrevious(const core::Id &sender)
{
    TextFinder::sharedInstance()->findPrevious(sender);
}

void BodyTextView::logDescription(const core::Id &)
{
    core::Log::info(textStorage()->description());
}

} // namespace quillary
