/*
 * Zooms a document view by giving the clip view bounds of its frame size divided by the factor,
 * and keeps that factor in _scaleFactor. The pop-up menu, the titles and the zoom steps all end in
 * setScaleFactor, which changes the bounds, then tells the document view, then posts the
 * notification. One table supplies titles, factors and menu items, so their positions agree.
 * setScaleFactor also accepts factors outside the table, but from such a factor zoomIn and zoomOut
 * only beep.
 */
#include "ScalingScrollView.h"

#include <platform/ui/app/Application.h>
#include <platform/ui/app/MenuItem.h>
#include <platform/ui/controls/ClipView.h>
#include <platform/ui/controls/PopUpButton.h>
#include <platform/ui/graphics/Font.h>

#include <platform/core/events/NotificationCenter.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/runtime/Selector.h>
#include <platform/core/values/Number.h>

#include <array>

namespace tessaline {

CORE_DEFINE_CLASS(ScalingScrollView, ui::ScrollView, "ScalingScrollView")
{
    c.method("scalePopUpAction:", [](ScalingScrollView &v, const core::Id &sender) {
        v.scalePopUpAction(sender.get());
    });
    // A nil title becomes an empty text, which matches no step and so sets 100%.
    c.method("setScaleTitle:", [](ScalingScrollView &v, const core::Id &title) {
        v.setScaleTitle(title ? title->description() : QString());
    });
    c.method("zoomIn:", [](ScalingScrollView &v, const core::Id &) { v.zoomIn(); });
    c.method("zoomOut:", [](ScalingScrollView &v, const core::Id &) { v.zoomOut(); });
}

namespace {

// Zooming moves to the neighbouring entry of the table, so the entries must stay in ascending
// order of factor.
struct Step
{
    const char *title;
    float factor;
};

// "160%" is 1.5: the stored titles name the ladder's steps, not their factors.
constexpr std::array<Step, 13> Ladder{{{"50%", 0.5f},
                                       {"75%", 0.75f},
                                       {"100%", 1.0f},
                                       {"110%", 1.1f},
                                       {"115%", 1.15f},
                                       {"128%", 1.28f},
                                       {"140%", 1.4f},
                                       {"160%", 1.5f},
                                       {"200%", 2.0f},
                                       {"400%", 4.0f},
                                       {"600%", 6.0f},
                                       {"800%", 8.0f},
                                       {"1000%", 10.0f}}};

// The step of the factor; -1 off the ladder.
int stepOfFactor(float factor)
{
    // Exact comparison works for factors taken from the table: 1.1f comes back unchanged from a
    // Number holding it as a double. A factor between steps, such as 1.2f, gives -1.
    for (std::size_t i = 0; i < Ladder.size(); ++i)
        if (Ladder[i].factor == factor)
            return int(i);
    return -1;
}

} // namespace

ScalingScrollView::ScalingScrollView() = default;

ScalingScrollView::ScalingScrollView(const core::Rect &frame) : ui::ScrollView(frame) {}

ScalingScrollView::~ScalingScrollView() = default;

QStringList ScalingScrollView::scalePopUpTitles()
{
    QStringList titles;
    for (const Step &step : Ladder)
        titles.append(QString::fromLatin1(step.title));
    return titles;
}

core::Ref<core::Array> ScalingScrollView::scaleFactors()
{
    auto factors = core::MutableArray::with();
    for (const Step &step : Ladder)
        factors->addObject(core::Number::withDouble(step.factor));
    return factors;
}

core::Ref<core::String> ScalingScrollView::scalePopUpTitleForScaleFactor(float factor)
{
    const int step = stepOfFactor(factor);
    return step < 0 ? core::Ref<core::String>()
                    : core::str(QString::fromLatin1(Ladder[step].title));
}

float ScalingScrollView::newScaleFactorForTitle(const QString &title)
{
    for (const Step &step : Ladder)
        if (title == QLatin1String(step.title))
            return step.factor;
    return 1.0f;
}

void ScalingScrollView::setScaleFactor(float factor)
{
    CORE_ASSERT(factor > 0);
    if (factor == _scaleFactor)
        return;
    // Stored before the calls below, so a document view or observer that asks for scaleFactor()
    // gets the new value.
    _scaleFactor = factor;
    if (ui::ClipView *clip = contentView()) {
        // The frame does not change with the zoom, so dividing it, and not the current bounds,
        // keeps successive zooms from multiplying. A frame of 600 by 300 at factor 1.5 gets bounds
        // of 400 by 200.
        const core::Size frame = clip->frame().size;
        clip->setBoundsSize({frame.width / factor, frame.height / factor});
    }
    static const core::Selector resize("resizeToMatchClipView");
    if (ui::View *document = documentView(); document && document->respondsToSelector(resize))
        document->perform(resize);
    core::NotificationCenter::defaultCenter()->postNotificationNameObject(
        ScrollViewScaledNotification, core::Id(this));
}

void ScalingScrollView::setScaleTitle(const QString &title)
{
    // A text off the ladder, such as "120%", sets 1.0; it does not leave the zoom as it was.
    setScaleFactor(newScaleFactorForTitle(title));
}

void ScalingScrollView::zoomIn()
{
    const int step = stepOfFactor(_scaleFactor);
    // At 1000% the step is 12, and 13 reaches the table's size. The -1 of an unknown factor needs
    // its own test, since -1 + 1 would pick 50%.
    if (step < 0 || step + 1 >= int(Ladder.size())) {
        ui::Beep();
        return;
    }
    setScaleFactor(Ladder[step + 1].factor);
}

void ScalingScrollView::zoomOut()
{
    const int step = stepOfFactor(_scaleFactor);
    // Catches both 50% (step 0) and a factor off the ladder (-1); either would index before the
    // table.
    if (step <= 0) {
        ui::Beep();
        return;
    }
    setScaleFactor(Ladder[step - 1].factor);
}

void ScalingScrollView::setHasHorizontalScroller(bool flag)
{
    // At 100% already, this neither resizes the document view nor posts a notification.
    if (!flag)
        setScaleFactor(1.0f);
    ui::ScrollView::setHasHorizontalScroller(flag);
}

ui::PopUpButton *ScalingScrollView::scalePopUpButton()
{
    if (!_scalePopUpButton)
        makeScalePopUpButton();
    return _scalePopUpButton.get();
}

void ScalingScrollView::makeScalePopUpButton()
{
    auto button = core::make<ui::PopUpButton>(core::Rect{0, 0, 1, 1});
    const QStringList titles = scalePopUpTitles();
    // Each item carries its factor, which scalePopUpAction reads in place of the title; "160%"
    // parsed as a number would give 1.6, not 1.5.
    for (qsizetype i = 0; i < titles.size(); ++i) {
        button->addItemWithTitle(titles[i]);
        button->itemAtIndex(long(i))->setRepresentedObject(
            core::Number::withDouble(Ladder[std::size_t(i)].factor));
    }
    button->selectItemAtIndex(2);
    button->setTarget(this);
    button->setAction(core::Selector("scalePopUpAction:"));
    button->setFont(ui::Font::systemFontOfSize(10));
    // Follows the titles and the font because the fitted size depends on both; the 1 by 1 frame is
    // only a start.
    button->sizeToFit();
    button->setRefusesFirstResponder(true);
    _scalePopUpButton = button;
}

void ScalingScrollView::scalePopUpAction(core::Object *sender)
{
    // A sender of another class, a menu without a selection and an item without a number all leave
    // the factor empty, and the zoom stays as it is.
    const auto popUp = core::cast<ui::PopUpButton>(sender);
    ui::MenuItem *item = popUp ? popUp->selectedItem() : nullptr;
    const auto factor = item ? core::cast<core::Number>(item->representedObject()) : nullptr;
    if (!factor) {
        core::Log::warning(QStringLiteral(
            "Scale popup action: setting arbitrary zoom factors is not yet supported."));
        return;
    }
    setScaleFactor(float(factor->doubleValue()));
}

} // namespace tessaline
