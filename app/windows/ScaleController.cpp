#include "ScaleController.h"

#include "ui_Scale.h"

#include <platform/ui/app/NibLoading.h>
#include <platform/ui/controls/PopUpButton.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

#include <array>
#include <utility>

namespace quillary {

CORE_DEFINE_CLASS(ScaleController, ModalPanelController, "ScaleController")
{
    c.method("setPopup:", [](ScaleController &o, const core::Id &v) {
        o.setPopup(core::cast<ui::PopUpButton>(v));
    });
    c.method("runWithScaleFactor:", &ScaleController::runWithScaleFactor);
}

namespace {

const ui::NibRegistrar scaleFile("Scale", "ScaleController", &ui::designerWidgets<Ui::Scale>);

// TODO: the zoom scroll view's scalePopUpTitles and scalePopUpTitleForScaleFactor replace
// this ladder once the document model has the view.
constexpr std::array<std::pair<const char *, float>, 13> ladder = {{
    {"50%", 0.5f},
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
    {"1000%", 10.0f},
}};

QStringList scalePopUpTitles()
{
    QStringList titles;
    for (const auto &[title, factor] : ladder)
        titles << QString::fromLatin1(title);
    return titles;
}

QString scalePopUpTitleForScaleFactor(double factor)
{
    for (const auto &[title, step] : ladder)
        if (step == float(factor))
            return QString::fromLatin1(title);
    return {};
}

} // namespace

ScaleController::ScaleController() = default;

ScaleController::~ScaleController() = default;

QString &ScaleController::interfaceName()
{
    static QString name = QStringLiteral("Scale");
    return name;
}

ScaleController *ScaleController::controller()
{
    // Never freed: its panel must not outlive the application object.
    static auto *shared = [] {
        auto *made = new core::Ref<ScaleController>(core::make<ScaleController>());
        (*made)->init();
        return made;
    }();
    return shared->get();
}

void ScaleController::init()
{
    loadInterface(interfaceName());
    if (!_popup)
        return;
    _popup->removeAllItems();
    _popup->addItemsWithTitles(scalePopUpTitles());
}

core::Ref<core::String> ScaleController::runWithScaleFactor(double factor)
{
    if (!_popup)
        return {};
    const QString title = scalePopUpTitleForScaleFactor(factor);
    if (!title.isEmpty())
        _popup->selectItemWithTitle(title);
    if (!runPanel())
        return {};
    return core::str(_popup->titleOfSelectedItem());
}

} // namespace quillary
