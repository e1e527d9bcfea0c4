#include "TextView.h"

#include "LayoutManager.h"
#include "TextAttachment.h"
#include "TextContainer.h"
#include "TextStorage.h"
#include "TextViewDelegate.h"
#include "TextView_p.h"

#include <platform/ui/app/Conforming_p.h>
#include <platform/ui/app/Guard_p.h>
#include <platform/ui/app/Window.h>
#include <platform/ui/controls/ClipView.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/GraphicsContext.h>
#include <platform/ui/graphics/PainterCanvas.h>
#include <platform/ui/graphics/TextAttributes.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/String.h>

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace ui {

// The delegate's defaults.

TextViewDelegate::~TextViewDelegate() = default;

bool TextViewDelegate::textViewShouldChangeTextInRangeReplacementString(
    TextView *, core::Range, const core::Ref<core::String> &)
{
    return true;
}

void TextViewDelegate::textDidBeginEditing(const core::Ref<core::Notification> &) {}
void TextViewDelegate::textDidChange(const core::Ref<core::Notification> &) {}
void TextViewDelegate::textDidEndEditing(const core::Ref<core::Notification> &) {}
void TextViewDelegate::textViewDidChangeSelection(const core::Ref<core::Notification> &) {}
void TextViewDelegate::textViewClickedOnCellInRect(TextView *, TextAttachmentCell *, core::Rect) {}
void TextViewDelegate::textViewDoubleClickedOnCellInRect(TextView *, TextAttachmentCell *,
                                                         core::Rect)
{
}
void TextViewDelegate::textViewDraggedCellInRectEvent(TextView *, TextAttachmentCell *, core::Rect,
                                                      const core::Ref<Event> &)
{
}

namespace detail {

TextViewWidget::TextViewWidget()
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
}

void TextViewWidget::restartBlinking(bool on)
{
    const int interval = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (on && interval > 0)
        _blink.start(interval, this);
    else
        _blink.stop();
}

void TextViewWidget::paintEvent(QPaintEvent *event)
{
    TextView *view = _view;
    if (!view)
        return;
    guarded([&] {
        core::Ref<TextView> keep(view);
        QPainter painter(viewport());
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        const double s = view->scale();
        painter.scale(s, s);
        PainterCanvas canvas(painter, true);
        GraphicsContext context(canvas);
        GraphicsContext::Scope current(context);
        const QRectF dirty = event->rect();
        view->drawRect(core::Rect(dirty.x() / s, dirty.y() / s, (dirty.width() + 1) / s,
                                  (dirty.height() + 1) / s));
    });
}

void TextViewWidget::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _blink.timerId() || !_view)
        return QAbstractScrollArea::timerEvent(event);
    TextView::Impl &t = _view->textImpl();
    t.insertionPointOn = !t.insertionPointOn;
    if (t.selection.length == 0)
        _view->setNeedsDisplayInRect(t.insertionRect(t.selection.location));
}

bool TextViewWidget::viewportEvent(QEvent *event)
{
    // The layer routes the mouse, the wheel and keys to the view; the scroll area must not
    // scroll on its own.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return false;
    default:
        return QAbstractScrollArea::viewportEvent(event);
    }
}

void TextViewWidget::inputMethodEvent(QInputMethodEvent *event)
{
    TextView *view = _view;
    if (!view)
        return;
    guarded([&] {
        core::Ref<TextView> keep(view);
        if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
            view->unmarkText();
            if (event->replacementLength() > 0) {
                const core::Range sel = view->selectedRange();
                const qsizetype from =
                    std::max<qsizetype>(0, sel.location + event->replacementStart());
                view->setSelectedRange({from, event->replacementLength()});
            }
            view->insertText(core::str(event->commitString()));
        }
        if (!event->preeditString().isEmpty())
            view->setMarkedText(event->preeditString());
        else if (view->hasMarkedText())
            view->unmarkText();
    });
    event->accept();
}

QVariant TextViewWidget::inputMethodQuery(Qt::InputMethodQuery query) const
{
    TextView *view = _view;
    if (!view)
        return QAbstractScrollArea::inputMethodQuery(query);
    const TextView::Impl &t = view->textImpl();
    switch (query) {
    case Qt::ImEnabled:
        return view->isEditable();
    case Qt::ImCursorRectangle: {
        const core::Rect r = t.insertionRect(t.selection.location);
        const double s = view->scale();
        return QRectF(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
    }
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return int(t.selection.location - t.paragraphAt(t.selection.location).location);
    case Qt::ImSurroundingText: {
        const core::Range p = t.paragraphAt(t.selection.location);
        return t.text().mid(p.location, p.length);
    }
    case Qt::ImCurrentSelection:
        return t.text().mid(t.selection.location, t.selection.length);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

} // namespace detail

CORE_DEFINE_CLASS(TextView, View, "TextView")
{
    c.alias(QStringLiteral("NSTextView"));
    c.method("insertText:", &TextView::insertText);
    c.method("insertNewline:", &TextView::insertNewline);
    c.method("insertTab:", &TextView::insertTab);
    c.method("deleteBackward:", &TextView::deleteBackward);
    c.method("deleteForward:", &TextView::deleteForward);
    c.method("deleteWordBackward:", &TextView::deleteWordBackward);
    c.method("deleteWordForward:", &TextView::deleteWordForward);
    c.method("moveLeft:", &TextView::moveLeft);
    c.method("moveRight:", &TextView::moveRight);
    c.method("moveUp:", &TextView::moveUp);
    c.method("moveDown:", &TextView::moveDown);
    c.method("moveWordLeft:", &TextView::moveWordLeft);
    c.method("moveWordRight:", &TextView::moveWordRight);
    c.method("moveToBeginningOfLine:", &TextView::moveToBeginningOfLine);
    c.method("moveToEndOfLine:", &TextView::moveToEndOfLine);
    c.method("moveToBeginningOfParagraph:", &TextView::moveToBeginningOfParagraph);
    c.method("moveToEndOfParagraph:", &TextView::moveToEndOfParagraph);
    c.method("moveToBeginningOfDocument:", &TextView::moveToBeginningOfDocument);
    c.method("moveToEndOfDocument:", &TextView::moveToEndOfDocument);
    c.method("pageUp:", &TextView::pageUp);
    c.method("pageDown:", &TextView::pageDown);
    c.method("moveLeftAndModifySelection:", &TextView::moveLeftAndModifySelection);
    c.method("moveRightAndModifySelection:", &TextView::moveRightAndModifySelection);
    c.method("moveUpAndModifySelection:", &TextView::moveUpAndModifySelection);
    c.method("moveDownAndModifySelection:", &TextView::moveDownAndModifySelection);
    c.method("moveWordLeftAndModifySelection:", &TextView::moveWordLeftAndModifySelection);
    c.method("moveWordRightAndModifySelection:", &TextView::moveWordRightAndModifySelection);
    c.method("moveToBeginningOfLineAndModifySelection:",
             &TextView::moveToBeginningOfLineAndModifySelection);
    c.method("moveToEndOfLineAndModifySelection:", &TextView::moveToEndOfLineAndModifySelection);
    c.method("moveToBeginningOfParagraphAndModifySelection:",
             &TextView::moveToBeginningOfParagraphAndModifySelection);
    c.method("moveToEndOfParagraphAndModifySelection:",
             &TextView::moveToEndOfParagraphAndModifySelection);
    c.method("moveToBeginningOfDocumentAndModifySelection:",
             &TextView::moveToBeginningOfDocumentAndModifySelection);
    c.method("moveToEndOfDocumentAndModifySelection:",
             &TextView::moveToEndOfDocumentAndModifySelection);
    c.method("pageUpAndModifySelection:", &TextView::pageUpAndModifySelection);
    c.method("pageDownAndModifySelection:", &TextView::pageDownAndModifySelection);
    c.method("selectAll:", &TextView::selectAll);
    c.method("copy:", &TextView::copy_);
    c.method("cut:", &TextView::cut);
    c.method("paste:", &TextView::paste);
    c.method("delete:", &TextView::delete_);
    c.method("undo:", &TextView::undo);
    c.method("redo:", &TextView::redo);
    c.method("string", [](TextView &v) { return core::Id(core::str(v.string())); });
    c.method("setString:", [](TextView &v, const core::Id &s) {
        auto *string = dynamic_cast<core::String *>(s.get());
        v.setString(string ? string->string() : QString());
    });
    c.method("isEditable", &TextView::isEditable);
    c.method("setEditable:", &TextView::setEditable);
    c.method("isSelectable", &TextView::isSelectable);
    c.method("setSelectable:", &TextView::setSelectable);
    c.method("isRichText", &TextView::isRichText);
    c.method("setRichText:", &TextView::setRichText);
    c.method("importsGraphics", &TextView::importsGraphics);
    c.method("setImportsGraphics:", &TextView::setImportsGraphics);
    c.method("didChangeText", &TextView::didChangeText);
    c.method("setDelegate:", [](TextView &v, const core::Id &object) {
        v.setDelegate(detail::conforming<TextViewDelegate>(object, "text view delegate"));
    });
}

// Construction.

TextView::TextView() : TextView(core::Rect(0, 0, 100, 100)) {}

TextView::TextView(const core::Rect &frame)
    : View(new detail::TextViewWidget), t(std::make_unique<Impl>())
{
    auto container = core::make<TextContainer>(core::Size(frame.size.width, 10000000));
    setUp(container, true);
    t->minSize = frame.size;
    setFrame(frame);
}

TextView::TextView(const core::Rect &frame, const core::Ref<TextContainer> &container)
    : View(new detail::TextViewWidget), t(std::make_unique<Impl>())
{
    CORE_ASSERT(container);
    setUp(container, false);
    t->minSize = frame.size;
    setFrame(frame);
}

core::Ref<TextView> TextView::initWithFrame(const core::Rect &frame)
{
    return core::make<TextView>(frame);
}

core::Ref<TextView> TextView::initWithFrameTextContainer(const core::Rect &frame,
                                                         const core::Ref<TextContainer> &container)
{
    return core::make<TextView>(frame, container);
}

void TextView::setUp(const core::Ref<TextContainer> &container, bool ownSystem)
{
    t->self = this;
    t->widget = static_cast<detail::TextViewWidget *>(widget());
    t->widget->attach(this);
    t->container = container;
    if (ownSystem) {
        container->setWidthTracksTextView(true);
        t->storage = core::make<TextStorage>();
        t->layoutManager = core::make<LayoutManager>();
        t->storage->addLayoutManager(t->layoutManager);
        t->layoutManager->addTextContainer(container);
    } else {
        t->layoutManager = container->layoutManager();
        CORE_ASSERT(t->layoutManager && t->layoutManager->textStorage());
        t->storage = t->layoutManager->textStorage();
    }
    container->setTextView(this);
    // A change the view did not make leaves no undo step that could meet other
    // text.
    core::NotificationCenter::defaultCenter()->addObserver(
        this, TextStorageDidProcessEditingNotification, t->storage.get(),
        [this](const core::Ref<core::Notification> &) { t->storageProcessed(); });
}

TextView::~TextView()
{
    core::NotificationCenter::defaultCenter()->removeObserver(this);
    if (t->container && t->container->textView() == this)
        t->container->setTextView(nullptr);
    if (t->widget)
        t->widget->detach();
}

// The text system.

TextStorage *TextView::textStorage() const
{
    return t->storage.get();
}

LayoutManager *TextView::layoutManager() const
{
    return t->layoutManager.get();
}

TextContainer *TextView::textContainer() const
{
    return t->container.get();
}

QString TextView::string() const
{
    return t->text();
}

void TextView::setString(const QString &string)
{
    auto text = core::AttributedString::with(string, typingAttributes());
    t->ownEdits++;
    t->storage->beginEditing();
    t->storage->replaceCharactersInRangeWithAttributedString({0, t->length()}, text);
    t->storage->endEditing();
    t->ownEdits--;
    t->undoSteps.clear();
    t->redoSteps.clear();
    t->typingOpen = false;
    t->select({0, 0}, false);
    t->changed();
}

qsizetype TextView::Impl::length() const
{
    return storage ? storage->length() : 0;
}

QString TextView::Impl::text() const
{
    return storage ? storage->string() : QString();
}

// Properties.

core::Ref<core::Dictionary> TextView::typingAttributes() const
{
    if (t->typingAttributes)
        return t->typingAttributes;
    const qsizetype n = t->length();
    core::Ref<core::Dictionary> found;
    if (n > 0) {
        const qsizetype at = std::clamp<qsizetype>(t->selection.location - 1, 0, n - 1);
        found = t->storage->attributesAtIndex(at);
    }
    auto attributes = found ? core::cast<core::MutableDictionary>(found->mutableCopy())
                            : core::make<core::MutableDictionary>();
    attributes->removeObjectForKey(AttachmentAttributeName);
    // Next to an attachment (whose character carries no font) new text takes the
    // default.
    if (!attributes->objectForKey(FontAttributeName))
        attributes->setObjectForKey(Font::fontWithNameSize(QStringLiteral("Helvetica"), 12),
                                    FontAttributeName);
    return attributes;
}

void TextView::setTypingAttributes(const core::Ref<core::Dictionary> &attributes)
{
    t->typingAttributes = attributes;
}

bool TextView::isEditable() const
{
    return t->editable;
}

void TextView::setEditable(bool flag)
{
    t->editable = flag;
    if (flag)
        t->selectable = true;
}

bool TextView::isSelectable() const
{
    return t->selectable;
}

void TextView::setSelectable(bool flag)
{
    t->selectable = flag;
    if (!flag)
        t->editable = false;
}

bool TextView::isRichText() const
{
    return t->richText;
}

void TextView::setRichText(bool flag)
{
    t->richText = flag;
    if (!flag)
        t->importsGraphics = false;
}

bool TextView::importsGraphics() const
{
    return t->importsGraphics;
}

void TextView::setImportsGraphics(bool flag)
{
    t->importsGraphics = flag;
    if (flag)
        t->richText = true;
}

bool TextView::isContinuousSpellCheckingEnabled() const
{
    return t->spellChecking;
}

void TextView::setContinuousSpellCheckingEnabled(bool flag)
{
    t->spellChecking = flag;
}

bool TextView::drawsBackground() const
{
    return t->drawsBackground;
}

void TextView::setDrawsBackground(bool flag)
{
    t->drawsBackground = flag;
    setNeedsDisplay(true);
}

core::Size TextView::minSize() const
{
    return t->minSize;
}

void TextView::setMinSize(core::Size size)
{
    t->minSize = size;
}

core::Size TextView::maxSize() const
{
    return t->maxSize;
}

void TextView::setMaxSize(core::Size size)
{
    t->maxSize = size;
}

bool TextView::isVerticallyResizable() const
{
    return t->verticallyResizable;
}

void TextView::setVerticallyResizable(bool flag)
{
    t->verticallyResizable = flag;
}

bool TextView::isHorizontallyResizable() const
{
    return t->horizontallyResizable;
}

void TextView::setHorizontallyResizable(bool flag)
{
    t->horizontallyResizable = flag;
}

TextViewDelegate *TextView::delegate() const
{
    return t->delegate;
}

void TextView::setDelegate(TextViewDelegate *delegate)
{
    t->delegate = delegate;
}

// Geometry.

bool TextView::isFlipped() const
{
    return true;
}

double TextView::scale() const
{
    // Whatever the views around this one scale by (a clip view's zoom) scales the
    // widget.
    const core::Rect b = bounds();
    if (b.size.width <= 0)
        return 1.0;
    const core::Rect base = convertRectToView(b, nullptr);
    const double s = base.size.width / b.size.width;
    return s > 0 ? s : 1.0;
}

core::Point TextView::textContainerOrigin() const
{
    return {0, 0};
}

void TextView::awakeFromNib()
{
    t->minSize = frame().size;
}

void TextView::setFrameSize(core::Size size)
{
    View::setFrameSize(size);
    t->containerFollowsView();
}

void TextView::Impl::containerFollowsView()
{
    if (!container || !container->widthTracksTextView())
        return;
    const double width = self->bounds().size.width;
    const core::Size size = container->containerSize();
    if (size.width != width)
        container->setContainerSize({width, size.height});
}

void TextView::sizeToFit()
{
    t->fitToText();
}

void TextView::Impl::fitToText()
{
    if (!layoutManager || (!verticallyResizable && !horizontallyResizable))
        return;
    const core::Rect used = layoutManager->usedRectForTextContainer(container.get());
    core::Size size = self->frame().size;
    if (verticallyResizable) {
        double height = std::max(used.maxY(), minSize.height);
        // A view in a clip view fills at least its visible height.
        if (auto *clip = dynamic_cast<ClipView *>(self->superview()))
            height = std::max(height, clip->bounds().size.height);
        size.height = std::min(height, maxSize.height);
    }
    if (horizontallyResizable)
        size.width = std::clamp(used.maxX(), minSize.width, maxSize.width);
    if (size != self->frame().size)
        self->setFrameSize(size);
}

core::Rect TextView::rectForCharacterRange(core::Range range) const
{
    const core::Point origin = textContainerOrigin();
    core::Rect r = t->layoutManager->boundingRectForGlyphRangeInTextContainer(
        t->layoutManager->glyphRangeForCharacterRange(range, nullptr), t->container.get());
    r.origin.x += origin.x;
    r.origin.y += origin.y;
    return r;
}

qsizetype TextView::characterIndexForPoint(core::Point point) const
{
    const core::Point origin = textContainerOrigin();
    const core::Point p{point.x - origin.x, point.y - origin.y};
    const qsizetype n = t->length();
    if (n == 0)
        return core::Range::NotFound;
    const qsizetype glyph =
        t->layoutManager->glyphIndexForPointInTextContainer(p, t->container.get());
    const qsizetype index = t->layoutManager->characterIndexForGlyphAtIndex(glyph);
    if (index < 0 || index >= n)
        return core::Range::NotFound;
    const core::Rect r = rectForCharacterRange({index, 1});
    if (!r.containsPoint(point))
        return core::Range::NotFound;
    return index;
}

qsizetype TextView::insertionIndexForPoint(core::Point point) const
{
    if (!t->layoutManager || t->length() == 0)
        return 0;
    const core::Point origin = textContainerOrigin();
    const qsizetype index =
        t->layoutManager->characterIndexForPoint({point.x - origin.x, point.y - origin.y});
    return std::clamp<qsizetype>(index, 0, t->length());
}

core::Rect TextView::Impl::insertionRect(qsizetype index) const
{
    if (!layoutManager)
        return {};
    const qsizetype n = length();
    const core::Point origin = self->textContainerOrigin();
    core::Rect line;
    double x = 0;
    if (n == 0) {
        const auto font =
            core::cast<Font>(self->typingAttributes()->objectForKey(FontAttributeName));
        const double height = font ? font->defaultLineHeightForFont() : 15;
        return {origin.x, origin.y, 1, height};
    }
    if (index < n) {
        const core::Rect r =
            layoutManager->boundingRectForGlyphRangeInTextContainer({index, 1}, container.get());
        line = layoutManager->lineFragmentRectForGlyphAtIndexEffectiveRange(index, nullptr);
        x = r.minX();
    } else {
        const QChar last = text().at(n - 1);
        const core::Rect r =
            layoutManager->boundingRectForGlyphRangeInTextContainer({n - 1, 1}, container.get());
        line = layoutManager->lineFragmentRectForGlyphAtIndexEffectiveRange(n - 1, nullptr);
        if (last == u'\n' || last == u'\r' || last == QChar(0x2029)) {
            // After a final break the insertion point stands on an empty line of its
            // own.
            line.origin.y = line.maxY();
            x = 0;
        } else {
            x = r.maxX();
        }
    }
    return {origin.x + x, origin.y + line.minY(), 1, line.size.height};
}

void TextView::scrollRangeToVisible(core::Range range)
{
    const qsizetype n = t->length();
    range.location = std::clamp<qsizetype>(range.location, 0, n);
    range.length = std::clamp<qsizetype>(range.length, 0, n - range.location);
    // Only a clip view scrolls; a text view elsewhere shows what its frame shows.
    auto *clip = dynamic_cast<ClipView *>(superview());
    if (!clip)
        return;
    const core::Rect visible = visibleRect();
    if (visible.isEmpty())
        return;
    const core::Rect r =
        range.length > 0 ? rectForCharacterRange(range) : t->insertionRect(range.location);
    double dy = 0;
    if (r.minY() < visible.minY())
        dy = r.minY() - visible.minY();
    else if (r.maxY() > visible.maxY())
        dy = std::min(r.maxY() - visible.maxY(), r.minY() - visible.minY());
    double dx = 0;
    if (r.minX() < visible.minX())
        dx = r.minX() - visible.minX();
    else if (r.maxX() > visible.maxX())
        dx = std::min(r.maxX() - visible.maxX(), r.minX() - visible.minX());
    if (dx == 0 && dy == 0)
        return;
    const core::Point origin = clip->bounds().origin;
    clip->scrollToPoint({origin.x + dx, origin.y + dy});
}

// Drawing.

void TextView::drawRect(const core::Rect &rect)
{
    if (t->drawsBackground) {
        Color::whiteColor()->set();
        RectFill(rect);
    }
    if (!t->layoutManager)
        return;
    const core::Point origin = textContainerOrigin();
    const core::Rect inContainer{rect.origin.x - origin.x, rect.origin.y - origin.y,
                                 rect.size.width, rect.size.height};
    const core::Range glyphs = t->glyphRangeForRect(inContainer);
    // The selection's highlight lies under the text.
    if (t->selection.length > 0) {
        Color::colorWithCalibratedRedGreenBlueAlpha(0.71, 0.84, 1.0, 1.0)->set();
        const core::Range shown = t->selection.intersection(glyphs);
        for (qsizetype i = shown.location; i < shown.location + shown.length;) {
            core::Range line;
            static_cast<void>(
                t->layoutManager->lineFragmentRectForGlyphAtIndexEffectiveRange(i, &line));
            const core::Range part =
                core::Range(i, line.location + line.length - i).intersection(shown);
            if (part.length <= 0)
                break;
            RectFill(rectForCharacterRange(part));
            i = part.location + part.length;
        }
    }
    t->layoutManager->drawBackgroundForGlyphRangeAtPoint(glyphs, origin);
    t->layoutManager->drawGlyphsForGlyphRangeAtPoint(glyphs, origin);
    if (t->selection.length == 0 && t->firstResponder && t->insertionPointOn &&
        shouldDrawInsertionPoint() && t->editable) {
        Color::blackColor()->set();
        RectFill(t->insertionRect(t->selection.location));
    }
}

bool TextView::shouldDrawInsertionPoint() const
{
    return true;
}

void TextView::updateInsertionPointStateAndRestartTimer(bool restartFlag)
{
    t->insertionPointOn = true;
    const bool blinking =
        t->firstResponder && t->editable && t->selection.length == 0 && shouldDrawInsertionPoint();
    if (t->widget && (restartFlag || !blinking))
        t->widget->restartBlinking(blinking);
    setNeedsDisplayInRect(t->insertionRect(t->selection.location));
}

// The edit path.

bool TextView::shouldChangeTextInRangeReplacementString(core::Range range,
                                                        const core::Ref<core::String> &string)
{
    if (!t->editable)
        return false;
    if (t->delegate &&
        !t->delegate->textViewShouldChangeTextInRangeReplacementString(this, range, string))
        return false;
    if (!t->beganEditing) {
        t->beganEditing = true;
        auto note = core::Notification::notificationWithNameObjectUserInfo(
            TextDidBeginEditingNotification, core::Id(this));
        if (t->delegate)
            t->delegate->textDidBeginEditing(note);
        core::NotificationCenter::defaultCenter()->postNotification(note);
    }
    return true;
}

void TextView::didChangeText()
{
    auto note = core::Notification::notificationWithNameObjectUserInfo(TextDidChangeNotification,
                                                                       core::Id(this));
    if (t->delegate)
        t->delegate->textDidChange(note);
    core::NotificationCenter::defaultCenter()->postNotification(note);
}

bool TextView::Impl::replaceWithString(core::Range range, const QString &string, bool typing)
{
    return replace(range, core::AttributedString::with(string, self->typingAttributes()), typing);
}

bool TextView::Impl::replace(core::Range range, const core::Ref<core::AttributedString> &text,
                             bool typing)
{
    const qsizetype n = length();
    range.location = std::clamp<qsizetype>(range.location, 0, n);
    range.length = std::clamp<qsizetype>(range.length, 0, n - range.location);
    if (!self->shouldChangeTextInRangeReplacementString(range, core::str(text->string())))
        return false;
    auto before = storage->attributedSubstringFromRange(range);
    ownEdits++;
    try {
        storage->beginEditing();
        storage->replaceCharactersInRangeWithAttributedString(range, text);
        storage->endEditing();
    } catch (...) {
        ownEdits--;
        throw;
    }
    ownEdits--;
    // What stands there now, with whatever the storage's processing added to it.
    const qsizetype now = length();
    const core::Range after{range.location,
                            std::clamp<qsizetype>(range.length + now - n, 0, now - range.location)};
    redoSteps.clear();
    TextUndoStep *last = undoSteps.empty() ? nullptr : &undoSteps.back();
    if (typing && typingOpen && last && last->typing && range.length == 0 &&
        last->range.location + last->range.length == range.location) {
        last->range.length += after.length;
        auto merged = core::make<core::MutableAttributedString>();
        merged->appendAttributedString(last->after);
        merged->appendAttributedString(storage->attributedSubstringFromRange(after));
        last->after = merged;
    } else {
        undoSteps.push_back({after, before, storage->attributedSubstringFromRange(after), typing});
    }
    typingOpen = typing;
    select({std::min(range.location + text->length(), now), 0}, false);
    self->didChangeText();
    changed();
    self->scrollRangeToVisible({selection.max(), 0});
    return true;
}

bool TextView::Impl::apply(const TextUndoStep &step, std::vector<TextUndoStep> &to)
{
    const qsizetype n = length();
    const core::Range range = step.range;
    if (range.location + range.length > n)
        return false;
    if (!self->shouldChangeTextInRangeReplacementString(range, core::str(step.before->string())))
        return false;
    ownEdits++;
    try {
        storage->beginEditing();
        storage->replaceCharactersInRangeWithAttributedString(range, step.before);
        storage->endEditing();
    } catch (...) {
        ownEdits--;
        throw;
    }
    ownEdits--;
    const core::Range back{range.location, step.before->length()};
    to.push_back({back, step.after, step.before, false});
    typingOpen = false;
    select(back, false);
    self->didChangeText();
    changed();
    self->scrollRangeToVisible({selection.max(), 0});
    return true;
}

void TextView::Impl::storageProcessed()
{
    if (ownEdits > 0)
        return;
    // Changed behind the view's back: no recorded step can be trusted to meet its text.
    if (storage->editedMask() & TextStorageEditedCharacters) {
        undoSteps.clear();
        redoSteps.clear();
        typingOpen = false;
    }
    // The layout managers hear of the pass only after this notice: the selection is kept
    // inside the text without asking for geometry, and the frame follows afterwards.
    const qsizetype n = storage->length();
    if (selection.location + selection.length > n) {
        selection = {std::min(selection.location, n), 0};
        anchor = selection.location;
    }
    if (!refitPending) {
        refitPending = true;
        core::RunLoop::currentRunLoop()->performAfterDelay(core::Id(self), 0.0, [this] {
            refitPending = false;
            changed();
        });
    }
    if (widget)
        widget->viewport()->update();
}

core::Range TextView::Impl::glyphRangeForRect(const core::Rect &rect) const
{
    // Whole lines from the one at the top of the rectangle to the one at its bottom.
    const qsizetype n = layoutManager->numberOfGlyphs();
    if (n == 0)
        return {0, 0};
    core::Range first, last;
    const double width = container->containerSize().width;
    static_cast<void>(layoutManager->lineFragmentRectForGlyphAtIndexEffectiveRange(
        layoutManager->glyphIndexForPointInTextContainer({0, std::max(0.0, rect.minY())},
                                                         container.get()),
        &first));
    static_cast<void>(layoutManager->lineFragmentRectForGlyphAtIndexEffectiveRange(
        layoutManager->glyphIndexForPointInTextContainer({width, rect.maxY()}, container.get()),
        &last));
    const qsizetype from = std::clamp<qsizetype>(first.location, 0, n);
    const qsizetype to = std::clamp<qsizetype>(last.location + last.length, from, n);
    return {from, to - from};
}

void TextView::Impl::changed()
{
    fitToText();
    self->setNeedsDisplay(true);
}

void TextView::undo(const core::Id &)
{
    if (t->undoSteps.empty())
        return;
    TextUndoStep step = t->undoSteps.back();
    t->undoSteps.pop_back();
    std::vector<TextUndoStep> redo = std::move(t->redoSteps);
    if (!t->apply(step, redo)) {
        t->undoSteps.push_back(step);
        t->redoSteps = std::move(redo);
        return;
    }
    t->redoSteps = std::move(redo);
}

void TextView::redo(const core::Id &)
{
    if (t->redoSteps.empty())
        return;
    TextUndoStep step = t->redoSteps.back();
    t->redoSteps.pop_back();
    std::vector<TextUndoStep> redo = std::move(t->redoSteps);
    if (!t->apply(step, t->undoSteps))
        redo.push_back(step);
    t->redoSteps = std::move(redo);
}

bool TextView::canUndo() const
{
    return !t->undoSteps.empty();
}

bool TextView::canRedo() const
{
    return !t->redoSteps.empty();
}

// The selection.

core::Range TextView::selectedRange() const
{
    return t->selection;
}

void TextView::setSelectedRange(core::Range range)
{
    t->select(range, true);
}

void TextView::Impl::select(core::Range range, bool byUser)
{
    const qsizetype n = length();
    range.location = std::clamp<qsizetype>(range.location, 0, n);
    range.length = std::clamp<qsizetype>(range.length, 0, n - range.location);
    if (byUser) {
        typingAttributes = nullptr;
        typingOpen = false;
        goalX = -1;
    }
    anchor = range.location;
    if (range == selection)
        return;
    const core::Rect oldRect = selection.length > 0 ? self->rectForCharacterRange(selection)
                                                    : insertionRect(selection.location);
    selection = range;
    self->setNeedsDisplayInRect(oldRect);
    self->setNeedsDisplayInRect(range.length > 0 ? self->rectForCharacterRange(range)
                                                 : insertionRect(range.location));
    if (selection.length > 0)
        self->setNeedsDisplay(true);
    insertionPointOn = true;
    auto note = core::Notification::notificationWithNameObjectUserInfo(
        TextViewDidChangeSelectionNotification, core::Id(self));
    if (delegate)
        delegate->textViewDidChangeSelection(note);
    core::NotificationCenter::defaultCenter()->postNotification(note);
}

void TextView::Impl::moveTo(qsizetype index, bool extend)
{
    const qsizetype n = length();
    index = std::clamp<qsizetype>(index, 0, n);
    if (!extend) {
        select({index, 0});
    } else {
        const qsizetype fixed = anchor;
        select({std::min(fixed, index), std::abs(index - fixed)});
        anchor = fixed;
    }
    self->scrollRangeToVisible({index, 0});
}

// First responder.

bool TextView::acceptsFirstResponder() const
{
    return t->selectable;
}

bool TextView::becomeFirstResponder()
{
    t->firstResponder = true;
    t->beganEditing = false;
    updateInsertionPointStateAndRestartTimer(true);
    return true;
}

bool TextView::resignFirstResponder()
{
    unmarkText();
    t->firstResponder = false;
    updateInsertionPointStateAndRestartTimer(false);
    if (t->beganEditing) {
        t->beganEditing = false;
        auto note = core::Notification::notificationWithNameObjectUserInfo(
            TextDidEndEditingNotification, core::Id(this));
        if (t->delegate)
            t->delegate->textDidEndEditing(note);
        core::NotificationCenter::defaultCenter()->postNotification(note);
    }
    return true;
}

bool TextView::acceptsFirstMouse(const core::Ref<Event> &)
{
    return true;
}

} // namespace ui
